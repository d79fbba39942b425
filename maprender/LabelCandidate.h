// A label on its way to the map. The map renderer fills a LabelRequest per
// named object; the label queue turns requests of one text and layer into
// one LabelCandidate holding a LabelAnchor per object (each a place the
// label may go); the placer applies anchors until one fits and keeps a copy
// of the candidate while the label stays on the map. This file also holds
// the candidate's screen geometry: the direction of the applied segment,
// the text box with its 2-pixel margin and alignment, the text angle and
// the collision quadrilateral the label grid fills.
//
// Pointers in these records are borrowed: layers, styles, tables and icon
// sources outlive the frame. Plain values, UI thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class CoordinateSystem;
class Geometry;
class IconSource;
class LayerInfo;
class MapLayer;
class PartStyleTable;
struct LabelStyle;

struct LabelPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const LabelPoint&) const = default;
};

// x0, y0, x1, y1.
struct LabelSegment {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const LabelSegment&) const = default;
};

struct LabelRequest {
    std::string text;  // UTF-8; composite labels start with '~'
    const LayerInfo* layerInfo = nullptr;
    const MapLayer* layer = nullptr;  // the queue's group key
    // The layer's place among the map's layers: groups are visited in this
    // order, then by layer address.
    int32_t layerOrder = 0;
    const CoordinateSystem* coordinateSystem = nullptr;
    int32_t priority = 0;  // the object's kind; lower values are placed first
    bool composite = false;
    int32_t styleGroup = 0;  // composite part styles: part code + 100 x group
    int64_t labelId = 0;
    const PartStyleTable* partStyles = nullptr;
    const LabelStyle* style = nullptr;
    int64_t objectId = 0;
    // Which place on the object: 0 its middle segment, 1 its longest
    // straight stretch on the screen, tried where no middle segment fits.
    int32_t part = 0;
    const Geometry* geometry = nullptr;  // in screen pixels
    IconSource* iconSource = nullptr;
    LabelSegment world;  // map units, for re-projection
    // Advance width, ascent and (non-positive) descent in pixels; composite
    // labels: the widest part and the summed part heights.
    int32_t textWidth = 0, textHeight = 0, textDescent = 0;
    // A name that stands under its object's icon: how far it moves down
    // from the object's point (instead of the style's vertical offset),
    // from the icon's size as drawn; 0 keeps the style's offset.
    int32_t belowIcon = 0;
};

struct LabelAnchor {
    int64_t objectId = -1;
    int32_t part = 0;
    int32_t priority = -1;
    int32_t textWidth = 0, textHeight = 0, textDescent = 0;
    int32_t belowIcon = 0;
    const LabelStyle* style = nullptr;
    LabelSegment screen;
    LabelSegment world;
};

// Priority ascending (signed), then the place on the object (every middle
// segment before any longest stretch), then object id ascending as
// unsigned.
bool operator<(const LabelAnchor& a, const LabelAnchor& b);

// The screen segment a request's geometry offers: from point (n - 1) / 2 to
// the next, or a single point twice. False for a geometry without points,
// and for two distinct ends closer than 10 in |dx| + |dy| (too short to
// carry a label).
bool LabelSegmentOf(const Geometry& geometry, LabelSegment& out);

struct LabelCandidate {
    // Box point indexes beyond the closed box p0..p4.
    static constexpr int kBoxCentre = 5;
    static constexpr int kTextOrigin = 6;  // left end of the text's bottom line

    std::string text;
    const LayerInfo* layerInfo = nullptr;
    const MapLayer* layer = nullptr;
    const CoordinateSystem* coordinateSystem = nullptr;
    std::set<LabelAnchor> anchors;  // emptied when placed
    IconSource* iconSource = nullptr;
    // Of the anchor applied last.
    int32_t textWidth = 0, textHeight = 0, textDescent = 0;
    int32_t belowIcon = 0;
    const LabelStyle* style = nullptr;
    const PartStyleTable* partStyles = nullptr;
    bool composite = false;
    int32_t styleGroup = 0;
    int64_t labelId = 0;
    int32_t x = 0, y = 0;              // midpoint of the applied screen segment
    int32_t extentX = 0, extentY = 0;  // |cos|, |sin| of the direction x text width
    bool mirrored = false;             // sine and cosine of opposite signs
    // Set when placed, -1 until then. Map units.
    int32_t worldX0 = -1, worldX1 = -1, worldY0 = -1, worldY1 = -1;
    int32_t worldCentreX = -1, worldCentreY = -1;
    int32_t priority = 0;  // lowest of the merged requests
    uint32_t queueOrder = 0;  // of its first request among the frame's queued texts
    uint32_t cellOrder = 0;   // of its first request among its screen cell's (LabelQueue)
    LabelPoint box[7];     // p0..p4 the closed text box, then centre and text origin
    LabelPoint quad[5];    // collision quadrilateral, closed
    int32_t angle = 0;     // tenths of a degree, counter-clockwise, 0..900 or 2700..3599
    int32_t failCount = 0;

    // Direction of the segment p1 -> p2 of the given length (-1: computed)
    // into the extents and the mirrored flag. Differences, length and text
    // width are taken as 16-bit values, as screen segments are. A zero
    // length counts as horizontal.
    void SetDirection(LabelPoint p1, LabelPoint p2, int32_t length);
    // The box, angle and quad at the current position from the style's
    // anchors, offsets and rotated flag. Rotation turns the box to the
    // segment's direction, never upside down; composite labels are not
    // rotated and their quad is grown by the text size on every side. A
    // missing style counts as the default style.
    void ComputeBox();
    // Moves the quad one pixel outwards on every side.
    void GrowQuad();
};
