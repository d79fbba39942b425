/*
 * Turns a vehicle position into the POIs to warn of, in two ways that share axis_, boxes_, sets_
 * and results_. An update lays a line ahead, puts a box round each stretch of it, has the finder
 * fill one set per box, writes the distances into the items and merges the sets into results_.
 * UpdateFree queries its sets anew and owns them itself, while UpdateOnRoute borrows them from the
 * cache. Either way sets_ holds bare pointers that are good only within the update, so it is
 * emptied before returning.
 */
#include "search/PoiCorridorDetector.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "mapdata/Geodesic.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Needs at least one point, because the first one starts the bounds.
RectD BoxAround(std::initializer_list<PointD> points, double margin) {
    RectD r{points.begin()->x, points.begin()->y, points.begin()->x, points.begin()->y};
    for (const PointD& p : points) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return {r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin};
}

}  // namespace

PoiWarningSet* SegmentResultCache::Get(CorridorSegment& segment, const PointD& start,
                                       const PointD& end, const RectD& box, bool first,
                                       PoiFinder& finder, bool& found) {
    const auto key = std::make_pair(end.x, end.y);
    // Only the end point is compared. A stretch whose start has moved still hits, and segment,
    // start and box then go unused.
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        // With stretches queried as generations 0 to 4 and the vehicle now on the third,
        // oldestKept_ becomes 2 and Prune drops 0 and 1.
        if (first) oldestKept_ = it->second.generation;
        found = true;
        return it->second.set.get();
    }
    Entry& entry = entries_[key];
    entry.generation = nextGeneration_;
    entry.set = std::make_unique<PoiWarningSet>();
    segment.Set(start, end);
    finder.QueryBox(box, segment, *entry.set);
    // This generation is above every cached one, so Prune will drop all that was queried before
    // it; stretches queried later in the same update stay.
    if (first) oldestKept_ = nextGeneration_;
    ++nextGeneration_;
    found = false;
    return entry.set.get();
}

void SegmentResultCache::Prune() {
    std::erase_if(entries_, [&](const auto& e) { return e.second.generation < oldestKept_; });
}

void SegmentResultCache::Clear() {
    entries_.clear();
    oldestKept_ = 0;
    nextGeneration_ = 0;
}

PoiCorridorDetector::PoiCorridorDetector(double width, double length)
    : width_(width), length_(length) {
    disabled_ = true;
}

void PoiCorridorDetector::SetWarnedSubcategories(std::vector<WarnedSubcategory> warned) {
    // The cached sets were filtered by the old list, so they have to go first.
    Reset();
    // Must be read before the list is moved away below.
    disabled_ = warned.empty();
    segment_.SetWarned(std::move(warned));
}

void PoiCorridorDetector::Reset() {
    WarningProvider::Reset();
    sets_.clear();
    cache_.Clear();
    corridor_.SetRoute(nullptr, nullptr);
}

void PoiCorridorDetector::SetRoute(Route* route, RoadAttributeCache* roads) {
    WarningProvider::SetRoute(route, roads);
    corridor_.SetRoute(route, roads);
}

void PoiCorridorDetector::SetSources(MapLayerSet* layers, LabelDatabase* labels) {
    WarningProvider::SetSources(layers, labels);
    finder_.SetSources(layers, labels);
}

void PoiCorridorDetector::UpdateFree(double x, double y, double angle) {
    const double step = length_ / 3;
    const double c = std::cos(angle * kDegreesToRadians);
    const double s = std::sin(angle * kDegreesToRadians);
    axis_.assign(1, {x, y});
    boxes_.clear();
    for (int i = 1; i <= 3; ++i) {
        const PointD& from = axis_.back();
        // Angle 0 points along +x and angles grow towards +y. With length_ 0.03, angle 0 and the
        // vehicle at (0, 0), box 2 spans x 0.01 to 0.02 and y -0.02 to 0.02 before the margin is
        // added.
        const PointD to{from.x + step * c, from.y + step * s};
        // The cone widens by one step to each side per step ahead.
        const double side = i * step;
        boxes_.push_back(BoxAround(
            {from, to, {to.x + side * s, to.y - side * c}, {to.x - side * s, to.y + side * c}},
            2 * width_));
        // Comes after the last use of `from`, a reference into axis_ that growing the vector may
        // invalidate.
        axis_.push_back(to);
    }

    results_.clear();
    std::vector<std::unique_ptr<PoiWarningSet>> owned;
    sets_.clear();
    int total = 0;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        owned.push_back(std::make_unique<PoiWarningSet>());
        PoiWarningSet& set = *owned.back();
        segment_.Set(axis_[i], axis_[i + 1]);
        finder_.QueryBox(boxes_[i], segment_, set);
        for (auto& [id, item] : set) item.distance = HaversineDistance(x, y, item.x, item.y);
        sets_.push_back(&set);
        total += set.Size();
        // Tested after a whole box is in: sets of 30 and 25 items make 55, so the third box is not
        // queried, but no item is cut.
        if (total > kItemLimit) break;
    }
    Merge();
    cache_.Prune();
    // `owned` frees the sets on return, so no pointer to them may remain.
    sets_.clear();
}

void PoiCorridorDetector::UpdateOnRoute(double x, double y, const CursorPosition& position,
                                        int32_t extra) {
    if (disabled_) return;
    position_ = position;
    extra_ = extra;
    results_.clear();

    axis_ = corridor_.BuildAxis(x, y, position, length_);
    boxes_ = RouteCorridor::BuildBoxes(axis_, 2 * width_);
    segmentMetres_.clear();
    for (size_t i = 0; i < boxes_.size(); ++i) {
        segmentMetres_.push_back(
            HaversineDistance(axis_[i].x, axis_[i].y, axis_[i + 1].x, axis_[i + 1].y));
    }

    sets_.clear();
    int total = 0;
    double before = 0;  // metres of the stretches before stretch i
    for (size_t i = 0; i < boxes_.size(); ++i) {
        bool found = false;
        PoiWarningSet* set =
            cache_.Get(segment_, axis_[i], axis_[i + 1], boxes_[i], i == 0, finder_, found);
        // Pushed before the duplicate check, which takes the last set as the new one.
        sets_.push_back(set);
        // A cached set was already compared with the stretches before it when it was queried.
        if (!found) {
            DropDuplicates();
        }
        // Cached sets keep the projections of their query; only the distances
        // along the line follow the vehicle.
        for (auto& [id, item] : *set) {
            // A POI 40 m off the line, projected 200 m into a stretch that begins after 1000 m,
            // gets 1240 m.
            item.distance =
                item.lateralDistance +
                HaversineDistance(axis_[i].x, axis_[i].y, item.projectionX, item.projectionY) +
                before;
        }
        before += segmentMetres_[i];
        total += set->Size();
        if (total > kItemLimit) break;
    }
    // Copies the items out, so results_ does not depend on cached sets that Prune deletes next.
    Merge();
    if (!boxes_.empty()) cache_.Prune();
    // The sets belong to the cache, which may just have deleted some.
    sets_.clear();
}

void PoiCorridorDetector::DropDuplicates() {
    PoiWarningSet& latest = *sets_.back();
    // Ids are collected first because removing from the set while looping over it would break the
    // iteration.
    std::vector<uint64_t> dropped;
    for (auto& [id, item] : latest) {
        for (size_t k = 0; k + 1 < sets_.size(); ++k) {
            PoiWarningItem* earlier = sets_[k]->Find(id);
            if (earlier == nullptr) continue;
            // The stretch whose axis is nearer keeps it; the earlier on a tie.
            if (earlier->lateralDistance > item.lateralDistance) {
                // These are the cached sets themselves, so the removal also holds for later
                // updates. With 30 m here and 20 m in the new set, the new one keeps the POI.
                sets_[k]->Remove(id);
            } else {
                dropped.push_back(id);
            }
            break;
        }
    }
    for (uint64_t id : dropped) latest.Remove(id);
}

void PoiCorridorDetector::Merge() {
    std::unordered_set<uint64_t> ids;
    for (PoiWarningSet* set : sets_) {
        for (const auto& [id, item] : *set) {
            // The distance is tested before the id is noted, so a POI too far away in one set can
            // still enter from a later one. A distance equal to the threshold is kept.
            if (item.distance > item.threshold || !ids.insert(id).second) continue;
            results_.insert(item);
        }
    }
}
