// What the manoeuvre page reads from guidance and positioning, and how it
// hears of each GPS fix and of the route's removal. The navigation and
// positioning code above implement it over the navigation controller, its
// navigation-information model and the GPS receiver; the page only copies
// and shows. UI thread only.
#pragma once

#include <cstdint>
#include <string>

class BitmapHandle;
class PartStyleTable;

// The model's ready texts; the arrival clocks have no unit.
struct ManeuverPageTexts {
    std::string maneuverDistance;
    std::string maneuverUnit;
    std::string viaDistance;
    std::string viaUnit;
    std::string destinationDistance;
    std::string destinationUnit;
    std::string viaTime;
    std::string viaTimeUnit;
    std::string destinationTime;
    std::string destinationTimeUnit;
    std::string viaArrival;
    std::string destinationArrival;
};

// The road under the matched position, as the street line shows it.
struct ManeuverPageRoad {
    std::string streetName;
    std::string areaName;
    std::string roadNumbers;
    uint32_t roadIdLow = 0;
    uint32_t roadIdHigh = 0;
    int32_t kilometrePost = 0;
};

class ManeuverPageListener {
public:
    virtual ~ManeuverPageListener() = default;
    // After every GPS fix.
    virtual void OnGuidanceFix() = 0;
    // The navigator removed the route (its event 11).
    virtual void OnRouteRemoved() = 0;
};

class ManeuverPageSource {
public:
    // Navigation states in which a route is guided: simulation and GPS.
    static constexpr int32_t kStateSimulation = 7;
    static constexpr int32_t kStateGuidance = 8;

    virtual ~ManeuverPageSource() = default;
    // A listener is kept once and not owned; removing an unknown one does
    // nothing.
    virtual void AddPageListener(ManeuverPageListener* listener) = 0;
    virtual void RemovePageListener(ManeuverPageListener* listener) = 0;
    // The navigator's last event code.
    virtual int32_t NaviState() const = 0;
    // False (out unchanged) while no route is guided.
    virtual bool Texts(ManeuverPageTexts& out) const = 0;
    // The large arrow of the next manoeuvre as a borrowed view, valid only
    // until the next call or the end of the route; empty when there is none.
    virtual void ManeuverImage(BitmapHandle& out) = 0;
    virtual ManeuverPageRoad CurrentRoad() const = 0;
    virtual int32_t SpeedKmh() const = 0;
    // The open map set's road-number styles; null for none.
    virtual const PartStyleTable* RoadNumberStyles() const { return nullptr; }
};
