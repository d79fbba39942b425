// How the navigation controller tells others what its navigation does: one
// listener interface and the event codes. The last announced code is also the
// navigation state that others read. The interface lives here, with its
// lowest user (the GPS receiver); the navigation code above implements the
// controller side (Navigator) and calls the listeners.
//
// Listeners are called in registration order on the UI thread; a listener
// must not add or remove listeners from inside a call.
#pragma once

#include <cstdint>

struct MatchRoute;

// Event codes of OnNaviEvent.
enum NaviEvent : int32_t {
    kNaviCalculationStarted = 1,
    kNaviCalculationFailed = 2,
    kNaviNoRoutingGraph = 3,
    // Reserved: no calculation result maps to it, so it is never announced.
    kNaviReserved = 4,
    kNaviRouteReady = 5,
    kNaviRouteShownWithoutGuidance = 6,
    kNaviRouteSimulation = 7,
    kNaviGuidanceWithGps = 8,
    kNaviRecalculationStarted = 9,
    kNaviRouteRemoving = 10,
    kNaviRouteRemoved = 11,
};

// What a listener may ask of the controller that announces an event.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Ends the navigation (announcing 10 and 11).
    virtual void StopNavigation(bool notify, bool removeRoute) = 0;
    // The current route as the map matcher reads it; an empty record when
    // there is none.
    virtual MatchRoute CurrentRoute() = 0;
    // While the fix is lost: the point `metres` along the route from where
    // the guidance placed the vehicle when `start` was last given (the last
    // fix), never past the manoeuvre that was next then, in millionths of a
    // degree, with the route's course there (compass degrees). False when
    // no route is followed.
    virtual bool PointAlongRoute(bool /*start*/, int32_t /*metres*/, int32_t& /*longitude*/,
                                 int32_t& /*latitude*/, int32_t& /*course*/) {
        return false;
    }
    // The fix is back after positions were carried along the route: the
    // guidance looks for the vehicle along the route nearby before it
    // decides whether the vehicle left it.
    virtual void OnFixRegained() {}
};

class NaviListener {
public:
    virtual ~NaviListener() = default;
    // Every event, after the controller's state holds the code.
    virtual void OnNaviEvent(Navigator& controller, int32_t event) = 0;
    // After every change of the route points.
    virtual void OnRoutePointsChanged(Navigator& /*controller*/) {}
};
