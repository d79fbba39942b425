// The map screen's services for its tests: a small fake map set, a fix and
// a guidance record the test sets, an auto-zoomer that answers a set scale,
// and a log of the calls that change something ("StopNavigation",
// "Recalculate 250", ...), one line each.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "mapscreen/GpsSpeedLimitSource.h"
#include "mapscreen/MainViewServices.h"
#include "mapscreen/PoiListServices.h"
#include "mapscreen/VehicleSources.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapscreen/FakeMapSet.h"

// Lets a test run the map screen's code with no receiver, guidance engine or real map behind it.
// The test writes plain public fields, the query methods hand them back, and many of the calls
// that act append a line to one shared log, which the test reads afterwards by prefix. The
// auto-zoomer works alike: it records the distances it is asked about and replies with a preset
// scale. A single object serves the map screen, POI list and road speed interfaces, so all three
// see the same fix. Many of the other methods do nothing or return null, false or -1.
struct FakeAutoZoom : MainViewAutoZoom {
    int32_t ComputeScale(int32_t distance, int32_t) override {
        // The second argument is dropped, so a test can check the distances asked about but
        // nothing else.
        asked.push_back(distance);
        return answer;
    }
    void SetNormalZoom(int32_t scale) override { normal = scale; }
    int32_t NormalZoom() const override { return normal; }
    // Leaves normal, active and asked as they are, so distances recorded before a reset are still
    // listed after it.
    void Reset() override {}
    void SetActive(bool on) override { active = on; }
    bool IsActive() const override { return active; }
    bool IsSuspended() const override { return suspended; }

    int32_t answer = 100;
    int32_t normal = 0;
    bool active = false;
    // No method changes this: it stays as the test sets it, whatever SetActive() does.
    bool suspended = false;
    std::vector<int32_t> asked;
};

// PoiList() and RoadSpeed() return references to this same object, so it must outlive whoever
// keeps them.
class FakeMainViewServices : public MainViewServices,
                             public PoiListServices,
                             public RoadSpeedReader {
public:
    // --- What the test sets -------------------------------------------
    MainViewFix fix{21011580, 52232050, 0, 90, 1, true, false};
    MainViewRoad road;
    MainViewGuidance guidance;
    // Answers HasNaviInfo() and is also the result of UpdateGuidance(), so the two cannot
    // disagree.
    bool hasModel = false;
    int32_t state = 0;
    OffRoadEnd offRoadEnd = kNoOffRoadEnd;
    bool gpsUnavailable = false;
    bool offers3D = true;
    bool logging = false;
    std::string logPath = "\\SDMMC\\Trovika\\logs\\track1.nmea";
    // 10 x 1048576 = 10485760. StartLog() does not lower it; a test for a full card sets a small
    // value itself.
    int64_t logSpace = 10 << 20;
    int32_t exactVia = 0;
    std::vector<Location> via;
    std::vector<RoutePointDegrees> route;
    platform::SystemTime time{2026, 12, 0, 13, 14, 5, 9, 0};
    std::string programFolder = "\\SDMMC\\Trovika";
    // Null until NewAutoZoomer() has run. It does not keep the zoomer alive, so read it only while
    // the owner still exists.
    FakeAutoZoom* zoom = nullptr;  // the last one made, owned by the dialog
    std::vector<std::string> log;
    // Counts calls without regard to which listeners are passed: 0 at the end means as many
    // removals as additions, a negative value means more removals.
    int listeners = 0;

    // --- The map ------------------------------------------------------
    std::unique_ptr<MapLayerSet> layers = MakeLayerSet({{"roads", new fake::Layer()}});
    MapViewServices ViewServices() override {
        MapViewServices s;
        s.programFolder = programFolder;
        return s;
    }
    // The set stays owned by this object, so the pointer ends with it, or when a test replaces
    // layers.
    MapLayerSet* LayerSet() override { return layers.get(); }
    bool MapOffers3D() override { return offers3D; }
    std::string ProgramFolder() override { return programFolder; }
    VehicleSource* Vehicle() override { return nullptr; }
    std::unique_ptr<HeadingFilter> NewHeadingFilter() override {
        return std::make_unique<Heading>();
    }
    PoiListServices& PoiList() override { return *this; }
    PoiWarningSource* PoiWarner() override { return nullptr; }
    ManeuverPageSource* ManeuverPage() override { return nullptr; }
    SubDialogFactory* SubDialogs() override { return nullptr; }
    SpeedCameraStore* SpeedCameras() override { return nullptr; }
    RoadSpeedReader& RoadSpeed() override { return *this; }
    std::unique_ptr<MainViewAutoZoom> NewAutoZoomer(int32_t scale) override {
        auto z = std::make_unique<FakeAutoZoom>();
        z->normal = scale;
        // Must be taken before the return, which moves the zoomer out to the caller and leaves z
        // empty.
        zoom = z.get();
        return z;
    }

    void AddListeners(GpsListener*, GpsStatusListener*, MainViewNaviEvents*) override {
        ++listeners;
    }
    void RemoveListeners(GpsListener*, GpsStatusListener*, MainViewNaviEvents*) override {
        --listeners;
    }
    void AddMapDisplay(MapDisplayApi*) override {}
    void RemoveMapDisplay(MapDisplayApi*) override {}
    void AddLaneDisplay(LaneListener*) override {}
    void RemoveLaneDisplay(LaneListener*) override {}

    MainViewFix Fix() override { return fix; }
    MainViewRoad Road() override { return road; }
    bool IsGpsUnavailable() override { return gpsUnavailable; }
    // The argument is not in the line, so a test can count these calls but not check the value;
    // SetUpdateInterval() does log its value.
    void SetDrawTime(int32_t) override { Note("SetDrawTime"); }
    void SetFullRateNotify(bool) override {}
    void SetUpdateInterval(int32_t ms) override { Note("SetUpdateInterval " + std::to_string(ms)); }
    void StartSimulation() override { Note("StartSimulation"); }
    void ResumeGps(bool) override {}
    void LoadLastPosition() override {}
    void ApplyMatcherSettings() override {}
    platform::SystemTime ZoneTime() override { return time; }

    bool IsLogging() override { return logging; }
    void StopLog() override {
        logging = false;
        Note("StopLog");
    }
    // An empty logPath plays a start that failed: the line is noted all the same, logging ends up
    // false and the caller gets the empty path.
    std::string StartLog() override {
        Note("StartLog");
        logging = !logPath.empty();
        return logPath;
    }
    int64_t LogSpaceFree() override { return logSpace; }

    int32_t NaviState() override { return state; }
    OffRoadEnd OffRoadRoutePoint() override { return offRoadEnd; }
    bool HasNaviInfo() override { return hasModel; }
    bool UpdateGuidance(int32_t, int32_t, int32_t, int32_t, MainViewGuidance& out) override {
        // Filled even when hasModel is false, so a caller that ignores the result still sees the
        // record the test set.
        out = guidance;
        return hasModel;
    }
    void AnnounceProgress() override { Note("AnnounceProgress"); }
    NaviInfoTexts* PanelTexts() override { return nullptr; }
    void ManeuverImage(BitmapHandle&) override {}
    void ClearManeuverImages() override {}
    bool HasRequestedCalculation() override { return false; }
    void RunRequestedCalculation() override {}
    void StopNavigation() override { Note("StopNavigation"); }
    void Recalculate(int32_t r) override { Note("Recalculate " + std::to_string(r)); }
    int32_t CountExactViaPoints() override { return exactVia; }
    void RemoveFirstViaPoint() override { Note("RemoveFirstViaPoint"); }
    std::vector<Location> ViaPoints() override { return via; }
    Location Start() override { return Location::MakePoint(true); }
    Location Destination() override { return Location::MakePoint(true); }
    void SetAvoidBlockade(bool) override {}
    bool NavigateFromGpsPosition(const std::string&) override {
        Note("NavigateFromGpsPosition");
        return true;
    }
    std::vector<RoutePointDegrees> RoutePoints() override { return route; }
    // Metres along the latitude only: one millionth of a degree is 0.1 m.
    int32_t RouteDistance(const RoutePointDegrees& a, const RoutePointDegrees& b) override {
        // The longitude is ignored, so two points on one parallel are 0 m apart. Adding 0.5 before
        // the cast rounds to the nearest metre: latitudes 52.001 and 52.0 differ by slightly less
        // than 0.001 as doubles, which gives 99.99... and would be cut to 99, but comes out as
        // 100.
        return int32_t(std::abs(a.lat - b.lat) * 1e5 + 0.5);
    }
    bool RouteBounds(double&, double&, double&, double&) override { return false; }
    // Draws nothing; it reports success exactly when the test has set some route points.
    bool ShowRoute(MapView&) override { return !route.empty(); }
    bool ShowNaviLayer(MapView&) override { return false; }

    void PlayEventPrompt(int32_t event, int32_t) override {
        // Event 3 is logged as "Prompt 3"; the second argument does not appear.
        Note("Prompt " + std::to_string(event));
    }
    bool TakePromotion(BitmapHandle&, uint32_t&, std::string&) override { return false; }
    void ApplyPoiShowType() override {}
    void MergeCsvFile(const std::string& name) override { Note("Merge " + name); }
    int RunMapPointAction(double, double, double, double, double, double) override { return -1; }
    int RunTrafficEventAction(uint64_t, int32_t, int32_t) override { return -1; }
    void DeviceStep() override {}

    // PoiListServices: no categories, icons or sounds.
    bool FindSubcategory(int32_t, Subcategory&) const override { return false; }
    bool HasIcon(int32_t) const override { return false; }
    void GetIcon(BitmapHandle&, int32_t) override {}
    std::string GetSoundPath(int32_t) const override { return {}; }
    bool HasSpeedLimit(int32_t, int32_t) const override { return false; }
    void PlaySound(const std::string&) override {}
    std::string TrafficEventText(int32_t) const override { return {}; }
    void GetGpsPosition(int32_t& x, int32_t& y) const override {
        x = fix.x;
        y = fix.y;
    }

    // RoadSpeedReader.
    int SpeedKmh() override { return fix.speedKmh; }
    int RoadLimitKmh() override { return 0; }

    // The lines of the log that begin with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : log) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test. It does not stop at word ends: "Stop" finds both "StopLog" and
            // "StopNavigation", and an empty prefix finds every line.
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        }
        return out;
    }

private:
    // Does no smoothing: Get() gives the last course added, or 0 at first and after Reset().
    struct Heading : HeadingFilter {
        void Reset() override { value = 0; }
        void Add(int32_t course) override { value = course; }
        int32_t Get() override { return value; }
        int32_t value = 0;
    };
    // Lines are only appended, so the log keeps the order of the calls across all methods that
    // note one.
    void Note(const std::string& line) { log.push_back(line); }
};
