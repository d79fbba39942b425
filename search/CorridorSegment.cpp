/*
 * Projects a POI onto one stretch of the corridor and keeps it when it lies near enough for its
 * subcategory.
 */
#include "search/CorridorSegment.h"

#include "mapdata/Geodesic.h"
#include "mapdata/PlaneGeometry.h"

void CorridorSegment::Set(const PointD& start, const PointD& end) {
    start_ = start;
    end_ = end;
}

PointD CorridorSegment::Project(double x, double y) const {
    return NearestPointOnSegment(start_, end_, {x, y});
}

bool CorridorSegment::Accept(PoiWarningItem& item) const {
    for (const WarnedSubcategory& w : warned_) {
        // The first matching entry decides, as the loop returns there; the item's measurements are
        // written even when it is then rejected.
        if (w.categoryId != item.categoryId || w.subcategoryId != item.subcategoryId) continue;
        const PointD foot = Project(item.x, item.y);
        item.projectionX = foot.x;
        item.projectionY = foot.y;
        item.lateralDistance = HaversineDistance(item.x, item.y, foot.x, foot.y);
        item.threshold = w.warningMetres;
        return item.lateralDistance < w.corridorMetres;
    }
    return false;
}
