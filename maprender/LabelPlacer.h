// Which labels appear on the map, and where. Labels placed in earlier
// frames stay while the map moves: every frame they are re-projected from
// their map position, re-tested against a fresh grid of 4 x 4-pixel cells
// in text order, and a label is retired only after it collided in 5
// frames running (or at once in a strict pass). The room left is filled
// from the label queue, each candidate trying its anchors in order.
// A label is drawn whole or not at all: its box lies inside the screen, a
// name along its line sliding along it as far as its middle stays on the
// anchor's segment to fit, and a placed label the view moves over the
// screen's edge leaves.
//
// The placed labels are copies keyed by text (one label per text), which
// is also the order they are drawn in. The placer borrows the view and the
// queue; the map renderer owns it and calls it on the UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapdata/Rect.h"
#include "maprender/LabelCandidate.h"
#include "maprender/LabelGrid.h"

class LayerInfo;

class GeometryTransformer;
class LabelQueue;
class ViewTransform;

// The placed labels by text (byte order), at most `limit` of them.
class PlacedLabelSet {
public:
    using Map = std::map<std::string, LabelCandidate>;

    // -1 selects 20.
    explicit PlacedLabelSet(int32_t limit) : limit_(limit == -1 ? 20 : limit) {}

    // A copy of the candidate; nothing when its text is already placed.
    void Insert(const LabelCandidate& candidate) { labels_.try_emplace(candidate.text, candidate); }
    void Erase(const std::string& text) { labels_.erase(text); }
    bool Contains(const std::string& text) const { return labels_.count(text) != 0; }
    int32_t Size() const { return static_cast<int32_t>(labels_.size()); }
    int32_t Limit() const { return limit_; }
    bool Full() const { return Size() >= limit_; }
    void Clear() { labels_.clear(); }

    Map::iterator begin() { return labels_.begin(); }
    Map::iterator end() { return labels_.end(); }
    Map::const_iterator begin() const { return labels_.begin(); }
    Map::const_iterator end() const { return labels_.end(); }

private:
    Map labels_;
    int32_t limit_;
};

// Walks a candidate's anchors: applying one copies its style and text size
// into the candidate, puts the candidate at the midpoint of its screen
// segment and turns it to the segment's direction. An anchor whose midpoint
// lies outside the screen rectangle (edges inside), or above the top limit
// when there is one, is passed over.
class LabelAnchorCursor {
public:
    explicit LabelAnchorCursor(const Rect& screen) : screen_(screen) {}

    // From the first anchor (advance false) or the one after the current;
    // true once an anchor is applied, false when none is left.
    bool Next(LabelCandidate& candidate, bool advance);
    // The anchor applied last; valid after Next answered true.
    const LabelAnchor& Current() const { return *current_; }
    void SetTopLimit(int32_t row) { topLimit_ = row; }
    int32_t TopLimit() const { return topLimit_; }

private:
    bool Apply(LabelCandidate& candidate, const LabelAnchor& anchor);

    const Rect& screen_;
    std::set<LabelAnchor>::const_iterator current_;
    std::set<LabelAnchor>::const_iterator end_;
    LabelPoint ends_[2];
    int32_t topLimit_ = 0;
};

// Moves the placed labels with the view at an unchanged scale and drops
// those that left the screen or rose above the top limit.
class LabelReprojector {
public:
    explicit LabelReprojector(PlacedLabelSet& placed) : placed_(placed) {}

    void SetView(const ViewTransform* view) { view_ = view; }
    // Labels are placed on geometry the transformer prepared: projected as
    // it projects, they stay on their roads. Without one the view projects.
    void SetProjection(const GeometryTransformer* transformer) { transformer_ = transformer; }
    void SetTopLimit(int32_t row) { topLimit_ = row; }
    // Each label's position and direction from its map segment, then the
    // hidden ones erased. Nothing without a view.
    void Update();
    // The label's position and direction from its map segment, as Update
    // sets them; nothing without a view.
    void Reproject(LabelCandidate& label) const;

private:
    void Project(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const;

    PlacedLabelSet& placed_;
    const ViewTransform* view_ = nullptr;
    const GeometryTransformer* transformer_ = nullptr;
    int32_t topLimit_ = 0;
};

// Whether a label's box (p0..p3 with its margin, turned by any angle) and a
// screen rectangle (edges included) share a point.
bool LabelBoxMeets(const LabelCandidate& label, const Rect& r);

// A convex screen shape of up to four corners, in order round it. A band
// along a piece of the route keeps that piece (from, to) and its width.
// Every name keeps clear of a shape for every layer (text written over the
// map, which a name would run through), not only those of the layers kept
// out.
struct KeepOutShape {
    LabelPoint corners[4];
    int count = 0;
    bool route = false;
    LabelPoint from = {}, to = {};
    int32_t width = 0;
    bool everyLayer = false;
};
// ... and a convex shape.
bool LabelBoxMeets(const LabelCandidate& label, const KeepOutShape& shape);
// The band `width` pixels wide along a segment.
KeepOutShape SegmentBand(LabelPoint a, LabelPoint b, int32_t width);
// Whether a label lies along a piece of the route: turned within 30 degrees
// of it with its middle on the band.
bool LabelAlongRoute(const LabelCandidate& label, const KeepOutShape& piece);

class LabelPlacer {
public:
    // Scales at or beyond this show so much map that labels placed at
    // another scale mean nothing there.
    static constexpr int32_t kFarScale = 400;
    static constexpr int32_t kRetireAfterFailures = 5;
    static constexpr int32_t kCellPixels = 4;

    // The first pass is strict. limit: the most labels placed, -1 for 20.
    LabelPlacer(const ViewTransform* view, LabelQueue* queue, int32_t limit);
    LabelPlacer(const LabelPlacer&) = delete;
    LabelPlacer& operator=(const LabelPlacer&) = delete;

    // The renderer switched or changed its view. The same view zoomed out:
    // to a far scale drops every label, else the next pass is strict. The
    // same view zoomed in (or kept): crossing from a far scale to a nearer
    // one drops every label. Another view drops every label.
    void OnViewChanged(const ViewTransform* view);
    // The row above which no label is placed (a third of the screen in the
    // perspective view); 0 for none.
    void SetTopLimit(int32_t row);
    // How placed labels are re-projected at the start of a frame (see
    // LabelReprojector::SetProjection).
    void SetProjection(const GeometryTransformer* transformer) {
        reprojector_.SetProjection(transformer);
    }
    // At the start of a frame: the view's screen rectangle is taken; at an
    // unchanged scale the labels follow the view, else all are dropped.
    void OnFrameStart();
    // Drops every placed label.
    void Reset() { placed_.Clear(); }
    // Screen boxes (edges included) that the labels of one layer keep clear
    // of in the next passes: what is drawn over the labels, such as the
    // POIs' icons over the POIs' names. Other layers' new labels take a
    // place clear of them where one fits, else the first place that fits:
    // there the obstacle gives way to the name (see LabelBoxMeets).
    void ClearObstacles(const LayerInfo* avoiding) {
        obstacles_.clear();
        avoiding_ = avoiding;
    }
    void AddObstacle(const Rect& box) { obstacles_.push_back(box); }
    const LayerInfo* Avoiding() const { return avoiding_; }
    // Shapes that names never cover, where they would hide what matters
    // more than a name: the vehicle and the route. The names of a layer
    // kept out keep clear of every shape (place and area names), or of the
    // route's pieces only where they do not lie along them (a street's name
    // lies on the street the route follows). Placed names that come to
    // cover one leave.
    enum class KeepOutRule { kAll, kBesideRoute };
    void ClearKeepOut() {
        keepOut_.clear();
        keeping_.clear();
    }
    void KeepOut(const LayerInfo* layer, KeepOutRule rule) { keeping_[layer] = rule; }
    void AddKeepOut(const KeepOutShape& shape) { keepOut_.push_back(shape); }
    // The placement pass: re-test the placed labels, then fill from the
    // queue (strict, grown by a pixel) until the set is full or the queue
    // ends. Strict when asked or after a zoom-out.
    void Update(bool strict);

    const PlacedLabelSet& Placed() const { return placed_; }
    PlacedLabelSet& Placed() { return placed_; }
    const LabelGrid& Grid() const { return grid_; }

private:
    void Place(LabelCandidate& candidate);
    // Whether the candidate's text (its box inside the margin) covers an
    // obstacle it keeps clear of.
    bool HitsObstacle(const LabelCandidate& candidate) const;
    // Whether the candidate's box meets any obstacle.
    bool MeetsObstacle(const LabelCandidate& candidate) const;
    // Whether the candidate is of a layer kept out and meets a shape its
    // rule keeps it from.
    bool KeptOut(const LabelCandidate& candidate) const;

    int32_t screenWidth_ = 0, screenHeight_ = 0;
    int32_t scale_ = 0;
    bool forceStrict_ = true;
    LabelQueue* queue_;
    Rect screen_;
    LabelAnchorCursor cursor_{screen_};
    LabelGrid grid_;
    PlacedLabelSet placed_;
    LabelReprojector reprojector_{placed_};
    const ViewTransform* view_;
    std::vector<std::string> removed_;  // kept between passes to spare the heap
    // The names this pass took away at the screen's edge.
    std::vector<std::string> leftEdge_;
    std::vector<Rect> obstacles_;
    const LayerInfo* avoiding_ = nullptr;
    std::vector<KeepOutShape> keepOut_;
    std::map<const LayerInfo*, KeepOutRule> keeping_;
};
