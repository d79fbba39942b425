// The manoeuvre page's view of the navigation controller, its
// navigation-information model and the GPS receiver: it registers with both
// while the page listens, passes every fix on, and tells the page when the
// navigator reports the route removed. Road numbers are not known here, so
// the street line shows none. UI thread only.
#pragma once

#include <vector>

#include "gps/NaviListener.h"
#include "mapscreen/GpsListeners.h"
#include "mapscreen/ManeuverPageSource.h"

class GpsReceiver;
class NavigationController;

class GuidancePageFeed : public ManeuverPageSource, public GpsListener, public NaviListener {
public:
    // Both outlive the feed.
    GuidancePageFeed(NavigationController& controller, GpsReceiver& receiver);
    // Unregisters from both when a page still listens.
    ~GuidancePageFeed() override;
    GuidancePageFeed(const GuidancePageFeed&) = delete;
    GuidancePageFeed& operator=(const GuidancePageFeed&) = delete;

    // The first listener registers the feed with the receiver and the
    // controller, the last one removed unregisters it.
    void AddPageListener(ManeuverPageListener* listener) override;
    void RemovePageListener(ManeuverPageListener* listener) override;
    int32_t NaviState() const override;
    // False while the controller has no navigation-information model.
    bool Texts(ManeuverPageTexts& out) const override;
    // The model's large arrow; empty without a model.
    void ManeuverImage(BitmapHandle& out) override;
    ManeuverPageRoad CurrentRoad() const override;
    int32_t SpeedKmh() const override;

    void OnGpsPosition(GpsReceiver& receiver) override;
    void OnNaviEvent(Navigator& controller, int32_t event) override;

private:
    void Register(bool on);

    NavigationController& controller_;
    GpsReceiver& receiver_;
    std::vector<ManeuverPageListener*> listeners_;
};
