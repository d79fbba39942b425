// The program's POI warner with its place among the services: made over the
// settings and the GPS receiver (both registered with at once), later
// registered with the navigation controller, and unregistered from all of
// them when it goes. The controller is looked up through the function on
// every processed fix, since the warner is made before it. UI thread only.
#pragma once

#include <functional>
#include <memory>

class GpsReceiver;
class NavigationController;
class NavigationWarnerRoute;
class PoiWarner;
class SettingsStore;

class PoiWarnerLink {
public:
    // gps may be null (no receiver: no fixes).
    PoiWarnerLink(SettingsStore& settings, GpsReceiver* gps,
                  std::function<NavigationController*()> controller);
    ~PoiWarnerLink();
    PoiWarnerLink(const PoiWarnerLink&) = delete;
    PoiWarnerLink& operator=(const PoiWarnerLink&) = delete;

    // Registers the warner as the controller's listener (null: nothing).
    void ListenTo(NavigationController* controller);
    PoiWarner& Warner() { return *warner_; }

private:
    SettingsStore& settings_;
    GpsReceiver* gps_;
    NavigationController* controller_ = nullptr;
    std::unique_ptr<NavigationWarnerRoute> route_;
    std::unique_ptr<PoiWarner> warner_;
};
