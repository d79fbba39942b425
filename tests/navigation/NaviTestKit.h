#pragma once

// What the navigation controller's tests share: an environment whose GPS
// state and texts are plain fields, a listener that records the events, and
// a router whose calculations finish when the test says so.

#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "navigation/NaviEnvironment.h"
#include "navigation/NavigationController.h"
#include "routing/RouteCalculation.h"

class ScriptedNaviEnvironment : public NaviEnvironment {
public:
    int32_t GpsLongitude() const override { return longitude; }
    int32_t GpsLatitude() const override { return latitude; }
    int32_t GpsCourse() const override { return course; }
    int32_t GpsSpeedKmh() const override { return speed; }
    bool GpsPortOpen() const override { return portOpen; }
    int32_t GpsFixState() const override { return fixState; }
    bool GpsClockSet() const override { return clockSet; }
    void GpsZoneTime(platform::SystemTime& out) override { out = zoneTime; }
    std::string Text(int32_t id) override { return "T" + std::to_string(id); }
    // A 2 x 1 image whose pixels are the id and id + 1.
    void Image(BitmapHandle& out, int32_t id) override {
        ++imageLoads;
        auto* b = new Bitmap(2, 1);
        b->Pixels()[0] = uint32_t(id);
        b->Pixels()[1] = uint32_t(id) + 1;
        out = BitmapHandle(b, true);
    }
    int ShowMessage(int text, int, int, int caption, int, bool) override {
        messages.push_back({text, caption});
        return 0;
    }

    int32_t longitude = 0;
    int32_t latitude = 0;
    int32_t course = 0;
    int32_t speed = 0;
    bool portOpen = false;
    int32_t fixState = 0;
    bool clockSet = false;
    platform::SystemTime zoneTime;
    std::vector<std::pair<int, int>> messages;  // text, caption
    int imageLoads = 0;
};

class RecordingNaviListener : public NaviListener {
public:
    void OnNaviEvent(Navigator&, int32_t event) override { events.push_back(event); }
    void OnRoutePointsChanged(Navigator&) override { ++pointChanges; }
    // The events so far, forgotten.
    std::vector<int32_t> Take() { return std::exchange(events, {}); }

    std::vector<int32_t> events;
    int pointChanges = 0;
};
