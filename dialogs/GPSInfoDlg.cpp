/*
 * Shows live receiver data, sun times and trip counters on paged controls. OnCreate builds the
 * controls from a table and keeps the labels in a map by name, through which the later writers set
 * their texts. Three sources then drive the page: the timer brings the clock, the compass and the
 * trip values, the position listener the fix and sun times, and the status listener the dashes
 * when the fix is lost. The chosen time zone row is shared by the zone button and the sun times.
 * StopListening detaches all three sources before the page goes.
 */
#include "dialogs/GPSInfoDlg.h"

#include <cstdio>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/SunTimes.h"
#include "dialogs/GpsInfoTexts.h"
#include "ui/SkinTexts.h"
#include "gps/GpsReceiver.h"
#include "navigation/TripComputer.h"
#include "platform/clock.h"
#include "ui/Button.h"
#include "ui/DirectionButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

namespace {

// What each control is and what it shows first; the order is the order of
// creation.
enum class Kind { Label, MultiLabel, Button, Compass };
// One row of the table below: the name is both the control's own name and its key in the maps, and
// an id of -1 marks a control that reports no clicks to the dialog.
struct ControlSpec {
    const char* name;
    Kind kind;
    int id;
    const char* text;
};
constexpr ControlSpec kControls[] = {
    {"Pos", Kind::MultiLabel, -1, ""},
    {"PosVal", Kind::MultiLabel, -1, "-"},
    {"PosVal2", Kind::MultiLabel, -1, "-"},
    {"Prec", Kind::Label, -1, ""},
    {"PrecVal", Kind::Label, -1, "-"},
    {"Height", Kind::Label, -1, ""},
    {"HeightVal", Kind::MultiLabel, -1, "-"},
    {"Speed", Kind::MultiLabel, -1, ""},
    {"SpeedVal", Kind::Label, -1, "-"},
    {"Heading", Kind::MultiLabel, -1, ""},
    {"HeadingVal", Kind::Label, -1, "-"},
    {"Date", Kind::MultiLabel, -1, ""},
    {"DateVal", Kind::MultiLabel, -1, "-"},
    {"TimeZone", Kind::MultiLabel, -1, ""},
    {"Zone", Kind::Button, GPSInfoDlg::kZoneId, ""},
    {"Compass", Kind::Compass, -1, ""},
    {"Sunrise", Kind::MultiLabel, -1, ""},
    {"SunriseVal", Kind::Label, -1, "-"},
    {"Sunset", Kind::MultiLabel, -1, ""},
    {"SunsetVal", Kind::Label, -1, "-"},
    {"DayLenght", Kind::MultiLabel, -1, ""},
    {"DayLenghtVal", Kind::Label, -1, "-"},
    {"NightLenght", Kind::MultiLabel, -1, ""},
    {"NightLenghtVal", Kind::Label, -1, "-"},
    {"ValFrameBg", Kind::Button, -1, ""},
    {"ValFrameLeft", Kind::Button, -1, ""},
    {"ValFrameRight", Kind::Button, -1, ""},
    {"ValFrameBottom", Kind::Button, -1, ""},
    {"SpeedAvg", Kind::MultiLabel, -1, ""},
    {"SpeedAvgVal", Kind::Label, -1, ""},
    {"SpeedMax", Kind::MultiLabel, -1, ""},
    {"SpeedMaxVal", Kind::Label, -1, ""},
    {"Dist", Kind::Label, -1, ""},
    {"DistVal", Kind::Label, -1, ""},
    {"Time", Kind::MultiLabel, -1, ""},
    {"TimeVal", Kind::Label, -1, ""},
    {"HeightDiff", Kind::MultiLabel, -1, ""},
    {"HeightDiffVal", Kind::Label, -1, ""},
    {"CounterReset", Kind::Button, GPSInfoDlg::kResetId, ""},
    {"CounterPause", Kind::Button, GPSInfoDlg::kPauseId, ""},
};

// The page items in the order the pages take them; the frames stay direct
// children of the dialog.
constexpr const char* kPageOrder[] = {
    "Pos",        "PosVal",       "PosVal2",     "Date",           "DateVal",    "TimeZone",
    "Zone",       "Height",       "Prec",        "Speed",          "HeadingVal", "HeightVal",
    "PrecVal",    "SpeedVal",     "Heading",     "Compass",        "Sunrise",    "SunriseVal",
    "Sunset",     "SunsetVal",    "DayLenght",   "DayLenghtVal",   "NightLenght", "NightLenghtVal",
    "SpeedAvg",   "SpeedAvgVal",  "SpeedMax",    "SpeedMaxVal",    "Dist",       "DistVal",
    "Time",       "TimeVal",      "HeightDiff",  "HeightDiffVal",  "CounterReset", "CounterPause",
};

// True for a name that begins with "ValFrame": rfind with position 0 can match at the start only,
// so "PosVal" fails.
bool IsFrame(const std::string& name) { return name.rfind("ValFrame", 0) == 0; }

std::string Number(int32_t value) { return std::to_string(value); }

// The cast drops the fraction and does not round: 57.9 becomes "57 km/h".
std::string KmhText(float value) { return std::to_string(int32_t(value)) + " km/h"; }

}  // namespace

// The count belongs to all instances and is not reset, so a reopened page goes on from where the
// last one stopped. That is why OnCreate writes the trip values itself and does not wait for the
// next due tick.
int32_t& GPSInfoDlg::SharedTicks() {
    static int32_t ticks = 0;
    return ticks;
}

GPSInfoDlg::GPSInfoDlg(GpsReceiver& receiver, TripComputer& trip, SettingsStore& settings)
    : PagedDlg("GPSInfoDlg"), receiver_(receiver), trip_(trip), settings_(settings) {
    // The stored hour and minute are turned into a row of kZoneOffsets; from here on the row is
    // what the page works with, and it must stay a valid index of that table.
    zoneRow_ = ZoneRowOf(settings_.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour),
                         settings_.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute));
    SetSkinBackground(false);
}

GPSInfoDlg::~GPSInfoDlg() { StopListening(); }

int GPSInfoDlg::OnCreate() {
    PagedDlg::OnCreate();
    std::map<std::string, UiElement*> made;
    for (const ControlSpec& c : kControls) {
        UiElement* e = nullptr;
        switch (c.kind) {
            case Kind::Label:
            case Kind::MultiLabel: {
                auto* label = new Label(c.text, c.name);
                label->SetMultiline(c.kind == Kind::MultiLabel);
                // Labels alone enter this map, so SetValue can reach them by name but not the
                // buttons or the compass.
                values_[c.name] = label;
                e = label;
                break;
            }
            case Kind::Button: {
                auto* button = new LabelButton(c.text, c.id, c.name);
                if (c.id != -1) button->AddListener(this);
                e = button;
                break;
            }
            case Kind::Compass:
                compass_ = new DirectionButton("", -1, c.name);
                compass_->SetSpeed(kCompassDegreesPerSecond);
                // The compass starts at the present course, so it does not have to swing there
                // from its initial angle.
                compass_->SetAngle(receiver_.Course());
                e = compass_;
                break;
        }
        e->SetVisible(true);
        made[c.name] = e;
        if (IsFrame(c.name)) AddChild(e);
    }
    // These casts rest on the table giving the three names the kind Button, which is created as a
    // LabelButton.
    zone_ = static_cast<LabelButton*>(made["Zone"]);
    reset_ = static_cast<LabelButton*>(made["CounterReset"]);
    pause_ = static_cast<LabelButton*>(made["CounterPause"]);
    WriteZoneText();
    WriteTripValues();
    // A name here must also be in the control table: operator[] on the map would otherwise add a
    // null pointer and hand it to AddItem.
    for (const char* name : kPageOrder) AddItem(made[name], false);
    // The counters may already have been paused before the page opened, so the button takes its
    // look from the trip computer.
    pause_->SetPressed(trip_.Paused());
    receiver_.AddPositionListener(this);
    receiver_.AddStatusListener(this);
    listening_ = true;
    SetTimer(kTickMs, this);
    return 0;
}

void GPSInfoDlg::OnLayout() {
    StdDialog::OnLayout();
    WriteZoneText();
}

void GPSInfoDlg::UpdateBars() {
    PagedDlg::UpdateBars();
    BitmapHandle background;
    Button::SkinImage(background, kBackgroundImage);
    SetBackgroundImage(background);
}

int GPSInfoDlg::OnClose() {
    StopListening();
    return 1;
}

void GPSInfoDlg::StopListening() {
    // OnClose and the destructor both call this; the flag lets the timer and the two listeners be
    // removed once, and not at all when OnCreate never registered them.
    if (!listening_) return;
    listening_ = false;
    KillTimer(this);
    receiver_.RemovePositionListener(this);
    receiver_.RemoveStatusListener(this);
}

Label* GPSInfoDlg::Value(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : it->second;
}

void GPSInfoDlg::SetValue(const char* name, const std::string& text) {
    // A name without a label is ignored.
    if (Label* label = Value(name)) label->SetText(text);
}

void GPSInfoDlg::WriteZoneText() {
    if (zone_) zone_->SetText(ZoneText(SkinText(kZoneCaption), zoneRow_));
}

void GPSInfoDlg::WriteTripValues() {
    SetValue("SpeedAvgVal", KmhText(trip_.AverageSpeed()));
    SetValue("SpeedMaxVal", KmhText(trip_.MaximumSpeed()));
    SetValue("DistVal", DistanceText(int32_t(trip_.Distance())));
    SetValue("TimeVal", DurationText(int32_t(trip_.DrivingTime())));
    SetValue("HeightDiffVal", Number(trip_.GetAltitudeChange()) + " m");
}

// Each tick rewrites the clock and turns the compass, while the trip values follow only on every
// kTripEveryTicks-th tick. OnControlEvent also calls this directly, and such a call counts as a
// tick too.
void GPSInfoDlg::OnTimer() {
    if (receiver_.DriveTimeKnown()) {
        platform::SystemTime t;
        receiver_.GetZoneTime(t);
        char text[64];
        // Only the hour is not padded: 7 March 2024, five past nine, reads "2024-03-07 9:05:00".
        std::snprintf(text, sizeof text, "%02d-%02d-%02d %d:%02d:%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        SetValue("DateVal", text);
    } else {
        SetValue("DateVal", "--:--:-- --:--:--");
    }
    const uint32_t now = GetTickCountMs();
    // The first tick has no predecessor (0 stands for none) and turns the compass by no time.
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x00000100 it
    // gives 512 ms.
    const uint32_t elapsed = lastTick_ == 0 ? 0 : now - lastTick_;
    lastTick_ = now;
    if (compass_) compass_->TurnTowards(receiver_.Course(), elapsed);
    int32_t& ticks = SharedTicks();
    // The test comes before the increment, so count 0 writes the values as well.
    if (ticks % kTripEveryTicks == 0) WriteTripValues();
    ++ticks;
}

void GPSInfoDlg::OnControlEvent(UiElement* sender, int code) {
    const int id = sender ? sender->Id() : -1;
    // A null sender has id -1 and so goes to the base class, like every code other than 1 and
    // every other id.
    if (code != 1 || (id != kZoneId && id != kResetId && id != kPauseId)) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    if (id == kZoneId) {
        zoneRow_ = NextZoneRow(zoneRow_);
        WriteZoneText();
        const ZoneOffset& z = kZoneOffsets[size_t(zoneRow_)];
        settings_.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour, z.hours);
        settings_.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute, z.minutes);
        // The clock line is written again at once and does not wait for the timer. The sun times
        // take up the new zone with the next position.
        OnTimer();
    } else if (id == kResetId) {
        // Any answer but the first button leaves the counters as they are.
        if (ShowMessage(kResetText, kYesText, kNoText, nullptr, kResetCaption, 24, true) != 0)
            return;
        trip_.Reset();
        // The zeros are written directly, because the timer might not refresh the trip values
        // until several ticks later.
        SetValue("SpeedAvgVal", "0 km/h");
        SetValue("SpeedMaxVal", "0 km/h");
        SetValue("DistVal", "0 m");
        SetValue("TimeVal", "0 s");
        SetValue("HeightDiffVal", "0 m");
        UpdateNow();
    } else {
        trip_.SetPaused(!trip_.Paused());
        // The look is read back from the trip computer after the change, so the button shows the
        // state that really holds.
        pause_->SetPressed(trip_.Paused());
    }
}

void GPSInfoDlg::OnGpsStatus(GpsReceiver& receiver, bool) {
    const int32_t state = receiver.FixState();
    // Only the two states without a fix put dashes in; the heading and the sun times keep their
    // last values.
    if (state != kGpsNoFix && state != kGpsReconnecting) return;
    for (const char* name : {"HeightVal", "PrecVal", "SpeedVal", "PosVal", "PosVal2"})
        SetValue(name, "-");
}

void GPSInfoDlg::OnGpsPosition(GpsReceiver& receiver) {
    const int32_t state = receiver.FixState();
    // The same two states are refused here, so a late position report cannot overwrite the dashes
    // set by OnGpsStatus.
    if (state == kGpsNoFix || state == kGpsReconnecting) return;
    SetValue("PosVal", LongitudeText(receiver.Longitude()));
    SetValue("PosVal2", LatitudeText(receiver.Latitude()));
    SetValue("SpeedVal", SkinFormat(kSpeedFormat, Number(receiver.SpeedKmh())));
    SetValue("HeightVal", SkinFormat(kAltitudeFormat, Number(receiver.AltitudeM())));
    // The precision shown is five times the dilution: a dilution of 3 reads as 15.
    SetValue("PrecVal", SkinFormat(kPrecisionFormat, Number(5 * receiver.Dilution())));
    SetValue("HeadingVal", SkinFormat(kCourseFormat, Number(receiver.Course())));
    WriteSunTimes(receiver);
}

void GPSInfoDlg::WriteSunTimes(GpsReceiver& receiver) {
    DateTime fix;
    // The sun times depend on the date of the fix; without one the labels keep what they show.
    if (!receiver.GetFixDateTime(fix)) return;
    // The receiver gives millionths of a degree: 8500000 becomes 8.5.
    const double lon = receiver.Longitude() * 0.000001;
    const double lat = receiver.Latitude() * 0.000001;
    const double rise =
        ComputeSunriseSunset(fix.day, fix.month, fix.year, lon, lat, kOfficialZenith, 1);
    const double set =
        ComputeSunriseSunset(fix.day, fix.month, fix.year, lon, lat, kOfficialZenith, 0);
    const ZoneOffset& zone = kZoneOffsets[size_t(zoneRow_)];
    const bool summer = settings_.GetBool(SettingSection::ZoneTime, SettingKey::ZoneTimeIsSummerTime);
    // The calculation can return one of two marker values instead of a time, for a sun that does
    // not rise or set that day. They must not reach SunTimeToLocal as if they were hours.
    auto marker = [](double r) { return r == kSunAlwaysUp || r == kSunNeverUp; };
    ClockTime localRise{0, 0};
    ClockTime localSet{0, 0};
    if (!marker(rise)) {
        localRise = SunTimeToLocal(rise, zone, summer);
        SetValue("SunriseVal", ClockText(localRise));
    }
    if (!marker(set)) {
        localSet = SunTimeToLocal(set, zone, summer);
        SetValue("SunsetVal", ClockText(localSet));
    }
    const ClockTime whole{24, 0};
    const ClockTime none{0, 0};
    if (set == kSunNeverUp || rise == kSunAlwaysUp) {
        SetValue("DayLenghtVal", ClockText(whole));
        SetValue("NightLenghtVal", ClockText(none));
    } else if (set == kSunAlwaysUp || rise == kSunNeverUp) {
        SetValue("DayLenghtVal", ClockText(none));
        SetValue("NightLenghtVal", ClockText(whole));
    } else {
        // Both spans use the local times, in opposite order: sunrise to sunset for the day, sunset
        // to sunrise for the night. This branch is reached only when neither result is a marker,
        // so both times have been set above.
        SetValue("DayLenghtVal", ClockText(SpanBetween(localRise, localSet)));
        SetValue("NightLenghtVal", ClockText(SpanBetween(localSet, localRise)));
    }
}
