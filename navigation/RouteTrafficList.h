// The traffic events on the road ahead, for the traffic event list dialog:
// the route is walked from the vehicle over at most a limit of segments
// (the dialog passes 100), remembering each graph edge's distance from the
// vehicle; then one query of the traffic layer over the area of those
// segments gives the events, and those whose edge lies on that stretch
// become rows with their category text, distance, number, road names,
// place and road object id. Events on edges further on or off the route are
// left out.
//
// Also the small shared helpers the rows are made with.
//
// All sources are borrowed. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/ObjectCursor.h"
#include "mapdata/Rect.h"
#include "navigation/MapObjectId.h"
#include "navigation/RouteProgress.h"

class AddressDatabase;
class LabelDatabase;
class MapObjectSource;
class NaviEnvironment;

// UI texts of the event categories.
inline constexpr int32_t kUiTextCategory9 = 11423;
inline constexpr int32_t kUiTextCategory10 = 11425;
inline constexpr int32_t kUiTextCategory11 = 11426;
inline constexpr int32_t kUiTextCategory12 = 11427;
inline constexpr int32_t kUiTextCategoryOther = 11448;

// The UI text id of an event category code: 9 to 12 have their own, any
// other code the general one.
int32_t CategoryTextId(int32_t code);
// That text from the environment's language (empty without environment).
void CategoryCodeText(std::string& out, int32_t code, NaviEnvironment* env);
// "999 m" up to 999, "9,9 km" (tenths truncated) up to 9999, then "10 km"
// (whole kilometres truncated).
void FormatRouteDistance(std::string& out, int32_t metres);
// The box of a segment's two nodes, normalised.
void GetMapObjectBounds(const RouteSegment& segment, Rect& out);

struct RouteTrafficEvent {
    int32_t reserved = 0;
    std::string categoryText;
    std::string secondName;  // the first plain label of the road
    std::string streetName;  // the last composite label of the road
    std::string place;       // the map data's description of the road object
    std::string distanceText;
    int32_t number = 0;
    int32_t x = 0;  // the event's point, map units
    int32_t y = 0;
    int64_t roadObjectId = 0;  // 0 when the road object cannot be made
};

class RouteTrafficList {
public:
    static constexpr int32_t kQueryFilterWord = 40;
    static constexpr int32_t kBoxMargin = 100;
    // Event attributes, by column.
    static constexpr int32_t kCategoryColumn = 1;
    static constexpr int32_t kNumberColumn = 2;
    static constexpr int32_t kEdgeColumn = 13;
    static constexpr int32_t kRoadRecordColumn = 15;
    static constexpr int32_t kRoadMapColumn = 16;

    // env (may be null: empty category texts) is borrowed.
    explicit RouteTrafficList(int32_t segmentLimit, NaviEnvironment* env = nullptr);
    ~RouteTrafficList();
    RouteTrafficList(const RouteTrafficList&) = delete;
    RouteTrafficList& operator=(const RouteTrafficList&) = delete;

    // True when all three are given.
    bool SetSources(LabelDatabase* labels, MapObjectSource* traffic, AddressDatabase* mapData);
    // Clears, then puts a cursor over the route (its roads from `roads`) on
    // the vehicle's segment. False when route or roads is null or the
    // position is not on the route.
    bool SetRoute(Route* route, RoadAttributeCache* roads, const RoutePosition& vehicle,
                  double longitude, double latitude);
    // Empties the entries and forgets the route.
    void Clear();
    // Replaces the entries. False (no entries) without sources or route, or
    // while the traffic layer has no data or is suspended; true otherwise,
    // also when the query fails (no entries then).
    bool Build();

    const std::vector<RouteTrafficEvent>& Entries() const { return entries_; }

private:
    void FillRoadNames(int32_t record, int32_t map, RouteTrafficEvent& entry);
    // Metres between the vehicle and a point in map units.
    double FromVehicle(int32_t x, int32_t y) const;
    double Between(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;

    MapObjectSource* traffic_ = nullptr;
    std::unique_ptr<ObjectCursor> cursor_;
    LabelDatabase* labels_ = nullptr;
    AddressDatabase* mapData_ = nullptr;
    NaviEnvironment* env_;
    double longitude_ = 0.0;
    double latitude_ = 0.0;
    RoutePosition vehicle_;
    int32_t segmentLimit_;
    int32_t distance_ = 0;
    int32_t nameColumn_ = -2;  // -2: not looked up yet
    std::vector<RouteTrafficEvent> entries_;
};
