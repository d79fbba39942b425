// What navigation asks of the running program, answered by the program's
// services as they are at the time of the call: the GPS receiver's state
// (nothing while there is no receiver), the skin's texts and images, and the
// program's message box.
//
// UI thread only.
#pragma once

#include "navigation/NaviEnvironment.h"

class ProgramServices;

class ProgramNaviEnvironment : public NaviEnvironment {
public:
    // `services` is borrowed and outlives the environment.
    explicit ProgramNaviEnvironment(ProgramServices& services) : services_(services) {}

    int32_t GpsLongitude() const override;
    int32_t GpsLatitude() const override;
    int32_t GpsCourse() const override;
    int32_t GpsSpeedKmh() const override;
    bool GpsPortOpen() const override;
    int32_t GpsFixState() const override;
    bool GpsClockSet() const override;
    void GpsZoneTime(platform::SystemTime& out) override;
    void SetMatchingMap(bool carMode) override;
    std::string Text(int32_t id) override;
    void Image(BitmapHandle& out, int32_t id) override;
    int ShowMessage(int text, int button1, int button2, int caption, int option,
                    bool icon) override;

private:
    ProgramServices& services_;
};
