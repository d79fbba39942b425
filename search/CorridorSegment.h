// One stretch of a warning corridor's centre line and the subcategories
// that are warned of: it decides whether a POI found near the stretch is
// kept, and measures it. Degrees in, metres out. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/PointBuffer.h"
#include "mapscreen/PoiWarnings.h"

struct WarnedSubcategory {
    int32_t categoryId = 0;
    int32_t subcategoryId = 0;
    // Metres: reported from this distance on.
    int32_t warningMetres = 1000;
    // Metres: found only this near the corridor's axis.
    int32_t corridorMetres = 800;
};

class CorridorSegment {
public:
    void Set(const PointD& start, const PointD& end);
    void SetWarned(std::vector<WarnedSubcategory> warned) { warned_ = std::move(warned); }
    const std::vector<WarnedSubcategory>& Warned() const { return warned_; }
    const PointD& Start() const { return start_; }
    const PointD& End() const { return end_; }

    // The point of the stretch nearest to (x, y): the foot of the
    // perpendicular when it falls on the stretch (end points included),
    // else the nearer end point (the end rather than the start on a tie).
    PointD Project(double x, double y) const;
    // For an item of a warned subcategory (the first entry that names its
    // category and subcategory): sets its projection, its lateral distance
    // (great-circle metres from the item to the projection) and its
    // threshold (the warning distance); true when the lateral distance is
    // below the corridor distance. False, and the item untouched, for any
    // other subcategory.
    bool Accept(PoiWarningItem& item) const;

private:
    PointD start_;
    PointD end_;
    std::vector<WarnedSubcategory> warned_;
};
