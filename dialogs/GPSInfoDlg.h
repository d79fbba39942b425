// The GPS information page (layout "GPSInfoDlg"): on the pages of one
// paged dialog, the receiver's position in degrees, minutes and seconds,
// its precision, altitude, speed and course, the date and time in the
// user's time zone (once a receiver set the clock, or during a simulated
// drive, which runs on the device's clock) with a button that steps through
// the zones, a compass
// band turning towards the course at 60 degrees a second, sunrise and
// sunset in local time with the lengths of day and night, and the trip
// counters with buttons to reset (after asking) and to pause them.
//
// While it is open the page listens to the receiver's positions and fix
// states and ticks every 500 ms; the trip values are rewritten on every
// tenth tick, counted over all the pages opened in a run, so that the
// figures hold still long enough to be read. Without a fix (or with the
// port lost) the position, precision, altitude and speed show "-" and
// positions are ignored until the fix returns. The receiver, the trip
// computer and the settings outlive the page. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "mapscreen/GpsListeners.h"
#include "ui/PagedDlg.h"

class DirectionButton;
class GpsReceiver;
class Label;
class LabelButton;
class SettingsStore;
class TripComputer;

class GPSInfoDlg : public PagedDlg, public GpsListener, public GpsStatusListener {
public:
    static constexpr int kZoneId = 7;
    static constexpr int kResetId = 11;
    static constexpr int kPauseId = 12;
    static constexpr int kTickMs = 500;
    static constexpr int32_t kTripEveryTicks = 10;
    static constexpr int32_t kCompassDegreesPerSecond = 60;
    static constexpr int32_t kBackgroundImage = 878;
    // UI texts: formats with one "%s", the zone caption, the reset question.
    static constexpr int32_t kCourseFormat = 439;
    static constexpr int32_t kAltitudeFormat = 440;
    static constexpr int32_t kPrecisionFormat = 441;
    static constexpr int32_t kSpeedFormat = 442;
    static constexpr int32_t kZoneCaption = 1236;
    static constexpr int32_t kResetText = 1396;
    static constexpr int32_t kResetCaption = 1397;
    static constexpr int32_t kYesText = 13;
    static constexpr int32_t kNoText = 14;

    // The zone row is the one of the stored ZoneTime offset (UTC when the
    // offset is none of the table's).
    GPSInfoDlg(GpsReceiver& receiver, TripComputer& trip, SettingsStore& settings);
    ~GPSInfoDlg() override;

    // The controls with their first texts, the listeners and the timer.
    int OnCreate() override;
    // The standard layout, then the zone text again.
    void OnLayout() override;
    // The paged bars, then the page's own background picture.
    void UpdateBars() override;
    // Stops the timer and listening (once); answers 1.
    int OnClose() override;
    // The clock, the compass and, every tenth tick, the trip values.
    void OnTimer() override;
    void OnControlEvent(UiElement* sender, int code) override;

    // Position texts and, once the receiver has a date and a fix time,
    // sunrise, sunset and the lengths of day and night.
    void OnGpsPosition(GpsReceiver& receiver) override;
    void OnGpsStatus(GpsReceiver& receiver, bool announce) override;

    int32_t ZoneRow() const { return zoneRow_; }
    // The value label of that name ("SpeedVal", "DistVal", ...); none
    // before OnCreate or for another name.
    Label* Value(const std::string& name) const;
    LabelButton* ZoneButton() const { return zone_; }
    LabelButton* ResetButton() const { return reset_; }
    LabelButton* PauseButton() const { return pause_; }
    DirectionButton* Compass() const { return compass_; }
    // The tick counter shared by every page of the run (tests).
    static int32_t& SharedTicks();

private:
    void WriteZoneText();
    void WriteTripValues();
    void WriteSunTimes(GpsReceiver& receiver);
    void SetValue(const char* name, const std::string& text);
    void StopListening();

    GpsReceiver& receiver_;
    TripComputer& trip_;
    SettingsStore& settings_;
    int32_t zoneRow_ = 0;
    uint32_t lastTick_ = 0;
    bool listening_ = false;
    std::map<std::string, Label*> values_;
    LabelButton* zone_ = nullptr;
    LabelButton* reset_ = nullptr;
    LabelButton* pause_ = nullptr;
    DirectionButton* compass_ = nullptr;
};
