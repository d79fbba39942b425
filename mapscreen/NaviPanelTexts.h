// What the navigation panel reads from guidance: the texts of the
// navigation-information model (distances and times as the model formats
// them, "--" and "--:--" before the first position) and the GPS receiver's
// fix state. The navigation and positioning code above implement the two
// interfaces; the panel only copies and shows. UI thread only.
#pragma once

#include <cstdint>
#include <string>

struct NaviPanelTexts {
    std::string destinationDistance;
    std::string destinationDistanceUnit;
    // "mm:ss" with unit "min" below 1801 s, else "hh:mm" with unit "h".
    std::string destinationTime;
    std::string destinationTimeUnit;
    // "h:mm", or "--:--:--" while the GPS time is unknown.
    std::string destinationArrival;
    std::string viaDistance;
    std::string viaDistanceUnit;
    std::string viaTime;
    std::string viaTimeUnit;
};

class NaviInfoTexts {
public:
    virtual ~NaviInfoTexts() = default;
    // The model's current texts.
    virtual NaviPanelTexts PanelTexts() const = 0;
};

class GpsFixStateSource {
public:
    virtual ~GpsFixStateSource() = default;
    // 0 no fix; other values a fix of some kind or not known yet.
    virtual int32_t FixState() const = 0;
};
