// What lies under a tapped map point: town, areas, roads, tourist routes,
// traffic events, map and user POIs and the nearest GPS-log point, each
// category with a small quota, for the point-action dialog. Built by that
// dialog for one point with the map and services of the moment, filled by
// PickAt or PickRoadsAt and read record by record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/Rect.h"

class AddressDatabase;
class GpsLogIndex;
class LabelDatabase;
class MapLayerSet;
class MapObjectSource;
class SettingsStore;

struct MapInfoRecord {
    int32_t category = 0;
    // 0 when the record describes no single object; the block index for a
    // GPS-log point.
    int64_t id = 0;
    std::vector<std::string> texts;
    // Metres, used for ordering.
    int32_t distance = 0;
};

// Record categories.
enum MapInfoCategory : int32_t {
    kInfoTown = 0,
    kInfoArea = 1,
    kInfoRoad = 2,
    kInfoTouristRoute = 3,
    kInfoClass1 = 4,
    kInfoTraffic = 5,
    kInfoMapPoi = 6,
    kInfoUserPoi = 7,
    kInfoGpsLog = 8,
    kInfoClass4 = 9,
    kInfoCategoryCount = 10,
};

// The quota of a category: 2 for areas, roads, class-1 objects and traffic
// events, 3 for map and user POIs, 1 for the others.
int32_t CategoryLimit(int32_t category);

// The seven texts of a GPS-log point (a 21-byte log record): x and y in
// millionths of a degree, date "d-mm-yyyy", time "hh:mm:ss", speed with
// " km/h", altitude with " m", and the course word.
std::vector<std::string> GpsLogRecordTexts(const uint8_t* record);

class MapPicker {
public:
    // Everything may be null but the settings; PoiShowType and MapShowTracks
    // are read here, once.
    MapPicker(MapLayerSet* layers, AddressDatabase* mapData, MapObjectSource* userPoiLayer,
              GpsLogIndex* gpsLog, SettingsStore& settings, LabelDatabase* labels,
              MapObjectSource* trafficLayer);
    ~MapPicker();
    MapPicker(const MapPicker&) = delete;
    MapPicker& operator=(const MapPicker&) = delete;

    // Fills the categories with what lies around (x, y) (degrees) for a
    // view of that rectangle in degrees; whether anything was found.
    int PickAt(const RectD& view, double x, double y);
    // Category 2 lists every road within 50 units of (x, y), nearest first.
    int PickRoadsAt(double x, double y);

    bool HasAny() const;
    bool AllFull() const;
    // Whether a record of the category has text number i equal to text.
    bool HasText(int32_t category, const std::string& text, size_t i) const;
    // Copies record number index of the category, which must exist.
    int GetRecord(int32_t category, int32_t index, MapInfoRecord& out) const;
    // The record at running index n over categories 0..9; n must be below
    // RecordCount().
    void GetRecordAt(int32_t n, MapInfoRecord& out) const;
    int32_t RecordCount() const;
    int32_t CountOf(int32_t category) const;

    // Deletes every record and every category list.
    void Clear();
    // Deletes the records of categories 0..9, leaving their lists empty.
    void ClearRecords();

    // The road object's routing link id ("mescal_id" of "drogi_wszystkie");
    // 0 when there is no such road.
    uint32_t RoadLinkId(uint32_t idLo, uint32_t idHi) const;
    // The point of the road's line nearest to (x, y), all in map units of
    // 100000 per degree; false (outputs untouched) when the road or its line
    // is missing.
    bool ProjectOnRoad(uint32_t idLo, uint32_t idHi, int32_t x, int32_t y, int32_t& px,
                       int32_t& py) const;

    // The GPS log's file name (after the last backslash of its path).
    std::string GpsLogFileName() const;
    // For every record of the GPS log, in order: (speed in km/h, packed
    // time) or (altitude in metres, packed time), the time packed as hour
    // << 16 | minute << 8 | second. Empty without a log.
    std::vector<std::pair<int32_t, int32_t>> LogSpeeds() const;
    std::vector<std::pair<int32_t, int32_t>> LogHeights() const;
    // Eight texts over the whole log: start and end date and time,
    // distance, duration, average speed, average speed while moving, top
    // speed, record count. Empty without a log.
    std::vector<std::string> LogStatistics() const;
    double Tolerance() const { return tolerance_; }

    int32_t poiShowType = 0;
    bool showTouristRoutes = false;

private:
    bool Room(int32_t category) const { return CountOf(category) < CategoryLimit(category); }
    void Add(MapInfoRecord record);
    MapObjectSource* Usable(const char* name) const;

    void PickNamed(const Rect& rect, int32_t category, const char* layerName);
    void PickClassified(const Rect& rect, const char* layerName);
    void PickTouristRoutes(const Rect& rect, const char* layerName);
    void PickPoisAround(const Rect& pickRect, double x, double y);
    template <class Set>
    void PickPois(const Rect& rect, MapObjectSource* layer, int32_t kind, Set& set, double x,
                  double y);
    void PickTraffic(const Rect& rect);
    void PickGpsLog(const RectD& rect);
    std::string PrimaryLabel(int64_t group) const;

    MapLayerSet* layers_;
    AddressDatabase* mapData_;
    MapObjectSource* userPoiLayer_;
    GpsLogIndex* gpsLog_;
    LabelDatabase* labels_;
    MapObjectSource* trafficLayer_;
    double tolerance_ = 0.0;
    std::map<int32_t, std::vector<MapInfoRecord>> records_;
};
