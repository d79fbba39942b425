/*
 * Calculates a car route over a map set and copies it into plain stretches of road, and finds the
 * point of an address through the geocoder. Open has to succeed before Plan: it loads the files,
 * makes the layers from them and sets the router on both. Plan copies points, speeds and road
 * attributes out of the route, so a DrivePath stays usable after the route and the planner are
 * gone. FindAddressPoint scans the folders by itself and shares nothing with a planner.
 */
#include "tools/DrivePlan.h"

#include <memory>

#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/OpenMapSet.h"
#include "mapdata/StyleMappingTable.h"
#include "routing/GraphRouter.h"
#include "routing/LayerRoadAttributeCache.h"
#include "search/FileGeocoder.h"
#include "search/GeosetLayerSource.h"
#include "tools/GeocoderWalk.h"

namespace {

constexpr double kUnitsPerDegree = 100000.0;

// Map units are whole numbers: an x of 1234567 is 12.34567 degrees.
DrivePoint PointAt(int32_t x, int32_t y) { return {x / kUnitsPerDegree, y / kUnitsPerDegree}; }

// The points a segment runs along in travel order: its own piece of road
// when the route cut one, else its road's shape turned to run from the
// segment's first node; the two nodes alone when the road cannot be read.
std::vector<DrivePoint> SegmentPoints(const RouteSegment& s, const RoadAttributes* road) {
    std::vector<DrivePoint> points;
    // Fewer than two points make no line, so such a geometry falls through to the road's shape.
    if (const Geometry* g = s.GetGeometry(); g != nullptr && g->PointCount() >= 2) {
        for (int32_t k = 0; k < g->PointCount(); ++k) points.push_back(PointAt(g->X(k), g->Y(k)));
        return points;
    }
    if (road != nullptr && road->shape != nullptr && road->shape->PointCount() >= 2) {
        const Geometry& shape = *road->shape;
        const int32_t n = shape.PointCount();
        // Compared exactly, in whole map units. A shape that does not begin at the first node is
        // taken to run the other way and is read from its last point to its first.
        const bool along = shape.X(0) == s.GetFirstX() && shape.Y(0) == s.GetFirstY();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t j = along ? k : n - 1 - k;
            points.push_back(PointAt(shape.X(j), shape.Y(j)));
        }
        return points;
    }
    points.push_back(PointAt(s.GetFirstX(), s.GetFirstY()));
    points.push_back(PointAt(s.GetSecondX(), s.GetSecondY()));
    return points;
}

}  // namespace

// The order of the members matters: the router holds pointers to the map and to the folder set
// inside files. Members are destroyed in reverse order, so the router goes before what it points
// to.
struct DrivePlanner::Set {
    SearchMapSetFiles files;
    std::unique_ptr<MapLayerSet> map;
    std::unique_ptr<GraphRouter> router;
    std::string path;
};

DrivePlanner::DrivePlanner() = default;
// Defined here, where Set is complete, because the unique_ptr needs the whole type to delete it.
DrivePlanner::~DrivePlanner() = default;

bool DrivePlanner::Open(const std::string& mapSetPath, std::string& error) {
    // Replaces a set opened earlier, even if this opening then fails.
    set_ = std::make_unique<Set>();
    set_->path = mapSetPath;
    set_->files.GetFolderSet().Scan(mapSetPath);
    set_->files.SetCacheBudgets(1 << 22, 1 << 22);
    if (set_->files.Load() != 0) {
        error = "cannot open the map set " + mapSetPath;
        // A half-opened set is dropped, so that a later Plan finds null and reports that no set is
        // open.
        set_.reset();
        return false;
    }
    set_->map = OpenMapSet(set_->files, {});
    if (set_->map == nullptr) {
        error = "cannot open the layers of " + mapSetPath;
        set_.reset();
        return false;
    }
    set_->router = std::make_unique<GraphRouter>(set_->map.get(), &set_->files.GetFolderSet(), 0);
    return true;
}

bool DrivePlanner::Plan(const std::vector<DrivePoint>& points, DrivePath& path,
                        std::string& error) {
    // Cleared before any check, so stretches from an earlier call do not survive a failure.
    path = DrivePath();
    if (set_ == nullptr || points.size() < 2) {
        error = set_ == nullptr ? "no map set open" : "a route needs two points";
        return false;
    }
    std::vector<Waypoint> waypoints;
    for (const DrivePoint& p : points) {
        Waypoint w;
        w.longitude = p.lon;
        w.latitude = p.lat;
        waypoints.push_back(w);
    }
    std::unique_ptr<RouteCalculation> calculation =
        set_->router->CreateCalculation(waypoints, CalculationParams(), nullptr);
    if (calculation == nullptr) {
        error = "no routing graph in " + set_->path;
        return false;
    }
    // Waits only when Start returns 1; in either case the result code and the route are checked
    // below.
    if (calculation->Start() == 1) calculation->Wait();
    std::unique_ptr<Route> route = calculation->TakeResult();
    if (calculation->GetResultCode() != kRouteFound || route == nullptr || route->PartCount() == 0) {
        error = "no route found (result " + std::to_string(calculation->GetResultCode()) + ")";
        return false;
    }
    path.lengthM = route->GetLength();
    LayerRoadAttributeCache roads(*set_->map, LayerRoadAttributeCache::kDefaultCapacity);
    for (int32_t p = 0; p < route->PartCount(); ++p) {
        const RoutePart* part = route->PartAt(p);
        for (int32_t l = 0; l < part->LegCount(); ++l) {
            const RouteLeg* leg = part->LegAt(l);
            for (int32_t i = 0; i < leg->GetSegmentCount(); ++i) {
                const RouteSegment* s = leg->GetSegment(i);
                Rect box{s->GetFirstX(), s->GetFirstY(), s->GetSecondX(), s->GetSecondY()};
                // The two nodes can lie in any order, so the corners are put in order before the
                // box is used for the lookup.
                box.Normalize();
                const RoadAttributes* road = roads.Get(s->GetEdgeId(), box);
                DriveStretch stretch;
                stretch.points = SegmentPoints(*s, road);
                stretch.speedKmh = s->GetSpeed();
                // A road that cannot be read still gives a stretch with its points and speed; its
                // class stays 0 and it counts as no tunnel.
                if (road != nullptr) {
                    stretch.roadClass = road->category;
                    stretch.tunnel = road->subtype == kTunnelSubtype;
                }
                path.stretches.push_back(std::move(stretch));
            }
        }
    }
    if (path.stretches.empty()) {
        error = "the route has no segment";
        return false;
    }
    return true;
}

bool PlanDrive(const std::string& mapSetPath, const DrivePoint& from, const DrivePoint& to,
               DrivePath& path, std::string& error) {
    // Cleared here as well, because Plan does not run when Open fails.
    path = DrivePath();
    DrivePlanner planner;
    return planner.Open(mapSetPath, error) && planner.Plan({from, to}, path, error);
}

bool FindAddressPoint(const std::string& mapSetPath, const std::string& town,
                      const std::string& street, const std::string& number, DrivePoint& point,
                      std::string& error) {
    MapFolderSet folders;
    if (folders.Scan(mapSetPath) <= 0) {
        error = "no map folder in " + mapSetPath;
        return false;
    }
    LabelDatabase labels(mapSetPath, folders.Folders());
    labels.Load();
    FileGeocoder geocoder(folders, &labels);
    if (geocoder.IndexMapFolders() != 0) {
        error = "no geocoder files in " + mapSetPath;
        return false;
    }
    std::vector<std::string> names{town, street};
    // The number of names sets how deep the walk goes: two end at the street, three at the house
    // number.
    if (!number.empty()) names.push_back(number);
    bool found = false;
    WalkAddresses(geocoder, names, [&](const GeocoderRecord& r) {
        // The search may also hand over records with other names, so only an exact match of the
        // last name counts. The first match wins; the walk cannot be stopped, so later records are
        // passed over.
        if (found || r.name != names.back()) return;
        point = PointAt(r.x, r.y);
        found = true;
    });
    if (!found) error = "no address \"" + town + ", " + street + " " + number + "\"";
    return found;
}
