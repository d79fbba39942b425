/*
 * Turns a serial GPS receiver, or a simulated drive, into the position, speed, course, road and
 * time that the listeners are told about. Sources push events into a queue under eventLock_;
 * Update swaps that queue out, handles each event and then reads the newest fix from the source
 * manager. A usable fix passes through the standstill detector, the extrapolator's history and the
 * map matcher before UpdateCurrentRoad and NotifyPosition run. When the fix is lost,
 * CarryAlongRoute may move the vehicle along the navigation route for a limited time. Open and
 * Close drive the serial source, StartSimulation and StopSimulation the simulated one, and
 * portOpen_ and simulating_ tell the rest which of them runs.
 */
#include "gps/GpsReceiver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/SunTimes.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsPortSearch.h"
#include "gps/GpsSourceManager.h"
#include "gps/PolygonReader.h"
#include "gps/PositionExtrapolator.h"
#include "gps/StandstillDetector.h"
#include "mapdata/AddressDatabase.h"
#include "mapdata/ColumnCache.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"

namespace {

// Indexes into the manager's sources and parsers. The serial source goes with the NMEA parser and
// the simulated source with the caret parser, so code that switches the active source has to
// switch the parser too.
constexpr int32_t kSerialSource = 0;
constexpr int32_t kSimulatedSource = 2;
constexpr int32_t kNmeaParser = 0;
constexpr int32_t kCaretParser = 2;

// The road columns read for the current-road display; UI thread only.
ColumnCache mescalIdColumn("mescal_id");
ColumnCache speedAlongColumn("kmh_zgodnie");
ColumnCache speedAgainstColumn("kmh_przeciwnie");
ColumnCache nameIdColumn("id_nazwy");

ExtrapolationParams ReadExtrapolation(SettingsStore& s) {
    using namespace SettingKey;
    const int32_t e = SettingSection::Extrapolation;
    ExtrapolationParams p;
    p.speedCriticalKmh = s.GetInt(e, ExtrapolationSpeedCritical);
    p.longStickSpeedKmh = s.GetInt(e, ExtrapolationSpeedLongStickCritical);
    p.historyGapMs = s.GetInt(e, ExtrapolationMinTime);
    // One setting feeds both values: the gap allowed in the history is also the age up to which a
    // prediction holds.
    p.predictionAgeMs = p.historyGapMs;
    p.minimumTangent = s.GetDouble(e, ExtrapolationAngleMinTangens);
    p.moderateFactor = s.GetDouble(e, ExtrapolationAngleModerateFactor);
    p.angleCriticalDeg = s.GetInt(e, ExtrapolationAngleCritical);
    p.addDistance = s.GetInt(e, ExtrapolationAddMeters);
    p.gradientCritical = s.GetInt(e, ExtrapolationSpeedGradientCritical);
    p.gradientSpeedKmh = s.GetInt(e, ExtrapolationSpeedGradientMaxSpeed);
    return p;
}

// A fix marks a field it does not carry with kGpsUnknown; callers test for it and keep the value
// they already have.
bool Known(int32_t v) { return v != kGpsUnknown; }

// Whether the day is the last Sunday of its 31-day month.
bool IsLastSunday(int day, int dayOfWeek) { return dayOfWeek == 0 && day + 7 > 31; }

}  // namespace

// Works on UTC and takes dayOfWeek 0 as Sunday. April to September is summer time, and only March
// and October need the date of the last Sunday.
bool IsEuropeanSummerTime(const platform::SystemTime& utc) {
    const int month = utc.month;
    const int day = utc.day;
    const int dow = utc.dayOfWeek;
    if (month >= 4 && month <= 9) return true;
    if (month == 3) {
        // The clocks go forward at 01:00 UTC, so the hour 1 is summer time.
        if (IsLastSunday(day, dow)) return utc.hour >= 1;
        // day - dow + 7 is the date of the next Sunday; past 31 it means that the last Sunday is
        // over. Wednesday the 27th gives 27 - 3 + 7 = 31, still winter; Monday the 30th gives 30 -
        // 1 + 7 = 36, already summer.
        return day - dow + 7 > 31;
    }
    if (month == 10) {
        // The clocks go back at 01:00 UTC, so on the last Sunday only the hour 0 is still summer
        // time.
        if (IsLastSunday(day, dow)) return utc.hour == 0;
        return day - dow + 7 <= 31;
    }
    return false;
}

// The bias is what has to be subtracted from UTC to get local time, so zones east of Greenwich are
// negative: -60 with a daylight bias of -60 gives -120 / 60 = -2. UpdateTime relies on this sign.
int32_t GetTimeZoneBiasHours() {
    const platform::TimeZoneInfo zone = platform::GetHostTimeZone();
    const int32_t minutes = zone.daylight
                                ? zone.biasMin + zone.standardBiasMin + zone.daylightBiasMin
                                : zone.biasMin + zone.standardBiasMin;
    return minutes / 60;
}

GpsReceiver::GpsReceiver(SettingsStore& settings, TimerQueue& timers,
                         std::unique_ptr<SimulationRoute> simulation)
    : settings_(settings), timers_(timers), simulation_(std::move(simulation)) {
    using namespace SettingKey;
    StartTimer();
    factory_ = std::make_unique<GpsReceiverFactory>(
        settings_.GetInt(SettingSection::Extrapolation, SimulationStep),
        settings_.GetInt(SettingSection::Extrapolation, SimulationTimeDelay));
    // simulation_ stays the owner of the route; the factory only gets its raw pointer.
    factory_->SetPointSource(simulation_.get());
    // The manager works through a raw pointer to factory_, so the factory has to live as long as
    // the manager does.
    manager_ = std::make_unique<GpsSourceManager>(factory_.get(), false, kReadTimeoutMs);
    manager_->SetJumpThreshold(kJumpThreshold);
    // QueueEvent is static and casts the context back to a GpsReceiver, so exactly this object has
    // to be passed.
    manager_->SetEventCallback(&GpsReceiver::QueueEvent, this);
    // Gives a position to show before the first fix: the one Close stored last time.
    LoadLastPosition();
    portName_ = settings_.GetString(SettingSection::Gps, GpsPort);
    portSpeed_ = settings_.GetInt(SettingSection::Gps, GpsPortSpeed);
    zoneBiasHours_ = GetTimeZoneBiasHours();
    standstill_ = std::make_unique<StandstillDetector>();
    extrapolator_ = std::make_unique<PositionExtrapolator>(ReadExtrapolation(settings_));
    FillCandidateLists();
    ApplyMatcherSettings();
}

GpsReceiver::~GpsReceiver() {
    // The listeners may be gone already.
    notifyEnabled_ = false;
    // Stopping waits for the prober threads, so that none of them reports a result while the
    // object is being taken down.
    if (detector_ != nullptr) detector_->Stop();
    DeletePortSearch();
    if (manager_) {
        // Close stores the last position and both calls use the manager, so they come before its
        // reset.
        Close();
        StopSimulation(true);
        manager_.reset();
    }
    StopTimer();
}

void GpsReceiver::FillCandidateLists() {
    fullPorts_ = {"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:", "COM9:"};
    fullSpeeds_ = {2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200};
    quickPorts_ = {"COM1:", "COM2:", "COM7:", "COM8:"};
    quickSpeeds_ = {2400, 4800, 9600, 38400, 57600};
}

// Works on a copy: "GPD1:" is offered as a choice without joining fullPorts_.
std::vector<std::string> GpsReceiver::PortChoices() const {
    std::vector<std::string> ports = fullPorts_;
    ports.push_back("GPD1:");
    return ports;
}

// Also resets the notification rate to full when the timer is already running, because the early
// return comes after those two lines.
void GpsReceiver::StartTimer() {
    fullRate_ = true;
    updateCounter_ = 0;
    if (timerRunning_) return;
    timers_.Start(&timer_, intervalMs_);
    timerRunning_ = true;
}

void GpsReceiver::StopTimer() {
    if (timerRunning_) timers_.Stop(&timer_);
    timerRunning_ = false;
    // timerRunning_ stays true while the timer is parked, so the slower timer has to be looked for
    // separately.
    if (parked_) timers_.Stop(&unusedTimer_);
    parked_ = false;
}

// Swaps the update timer for the slower unusedTimer_ while no source runs and the settings say
// that GPS is not used. Update, Open and StartSimulation swap it back.
void GpsReceiver::ParkTimer() {
    if (parked_ || !timerRunning_) return;
    timers_.Stop(&timer_);
    timers_.Start(&unusedTimer_, kUnusedCheckMs, kUnusedCheckMs / 2);
    parked_ = true;
}

void GpsReceiver::UnparkTimer() {
    if (!parked_) return;
    timers_.Stop(&unusedTimer_);
    parked_ = false;
    timers_.Start(&timer_, intervalMs_);
}

// A running timer is restarted to take the new interval, which also ends parking and switches back
// to full-rate notification. A stopped one only remembers the value for the next StartTimer.
void GpsReceiver::SetUpdateInterval(int32_t ms) {
    if (ms == intervalMs_) return;
    intervalMs_ = ms;
    if (timerRunning_) {
        StopTimer();
        StartTimer();
    }
}

void GpsReceiver::SetFullRateNotify(bool on) {
    updateCounter_ = 0;
    fullRate_ = on;
}

// Can run on a source's thread, so it touches nothing of the receiver but the queue, and that
// under the lock. A Fix event gets its arrival tick as value here, because Update may only see it
// much later; -1 is passed through unchanged.
void GpsReceiver::QueueEvent(GpsEventType type, int32_t value, void* context) {
    const int32_t t = static_cast<int32_t>(type);
    if (t < 0 || t > 4) return;
    if (type == GpsEventType::Fix && value != -1) value = static_cast<int32_t>(GetTickCountMs());
    auto* self = static_cast<GpsReceiver*>(context);
    ScopedCriticalSection hold(self->eventLock_);
    self->events_.push_back({type, value});
}

void GpsReceiver::Update() {
    // The constructor starts the timer before the manager exists.
    if (!manager_) return;
    std::vector<GpsEvent> taken;
    {
        ScopedCriticalSection hold(eventLock_);
        // The swap keeps the lock short and lets the handlers run outside it. They may close and
        // reopen the source; events queued meanwhile wait for the next Update.
        taken.swap(events_);
    }
    for (const GpsEvent& e : taken) OnSourceEvent(e.type, e.value);

    const uint32_t now = GetTickCountMs();
    if (!portOpen_ && !simulating_) {
        if (!settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed)) {
            ParkTimer();
            return;
        }
        UnparkTimer();
        // The unsigned subtraction survives the wrap of the tick counter: a failure at 0xFFFFFF00
        // and a now of 0x100 are 512 ms apart.
        if (int32_t(now - lastFailedOpen_) > kReopenAfterMs) {
            // While this flag is set Open leaves reconnectionCount_ alone, so that the attempts
            // add up across calls.
            reconnecting_ = true;
            Open();
            reconnecting_ = false;
            ++reconnectionCount_;
        }
        return;
    }
    if (simulating_ && !manager_->PullActiveSource()) {
        // The navigation's end stops the simulation (route removed); with
        // no navigation the simulation is stopped here.
        if (navigator_ != nullptr) {
            navigator_->StopNavigation(true, true);
        } else {
            StopSimulation(false);
        }
        return;
    }

    GpsFix fix;
    manager_->CopyLatestFix(fix);
    const int32_t q = fix.fixQuality;
    const int32_t e = fixState_;
    // d is the state this fix asks for, e the one held so far. Qualities other than 0, 1 and 2 say
    // nothing new and keep e: with a state of 1, a quality of -1 gives d = 1.
    const int32_t d = q == 0 ? 0 : q == 1 ? 1 : q == 2 ? 2 : e;
    // Between sparse fixes each update moves the car on by the time since
    // the last one, so that it glides; where fixes come about every update
    // that guess would only move the car, and draw the map, a second time
    // per fix for a few metres that the next fix brings anyway.
    const bool newFix = newFix_;
    newFix_ = false;
    const bool guessOnly = !newFix && !simulating_ && FixesKeepPace(now);
    const bool fixed = d == kGpsFix || d == kGpsDifferentialFix;
    const bool tell = fixed && !guessOnly;
    // Fields the fix does not know keep their last value, so a partial fix never wipes the
    // position.
    if (tell) {
        if (Known(fix.longitude)) longitude_ = fix.longitude;
        if (Known(fix.latitude)) latitude_ = fix.latitude;
        if (Known(fix.speedKmh)) speedKmh_ = fix.speedKmh;
        // Below 6 km/h the course of a receiver wanders: keep the last one.
        if (speedKmh_ > 5 && Known(fix.courseDeg)) course_ = fix.courseDeg;
        // Comes before the extrapolator gets its sample, so that a standing vehicle enters the
        // history with speed 0.
        standstill_->Update(double(longitude_), double(latitude_), speedKmh_);
        if (standstill_->Standing()) speedKmh_ = 0;
        // The sample is dated with the arrival of the fix, not with this update, since several
        // updates can read the same fix.
        extrapolator_->AddSample(longitude_, latitude_, lastFixTick_, course_, speedKmh_);
        if (Known(fix.altitudeM)) altitudeM_ = fix.altitudeM;
        if (Known(fix.satellitesInUse)) satellitesInUse_ = fix.satellitesInUse;
        if (Known(fix.dilution)) dilution_ = fix.dilution;
    } else if (!fixed && q != -1) {
        standstill_->Reset();
    }

    // Also entered with an unchanged state while a loss is pending, so that a fix that returns in
    // time clears lossTimer_.
    if (d != e || lossTimer_ != 0) {
        if (d == kGpsNoFix) {
            // The state itself changes only once the loss has lasted.
            if (lossTimer_ == 0) lossTimer_ = now != 0 ? now : 10;
            if (!CarryAlongRoute(now)) speedKmh_ = 0;
            NotifyPosition();
        } else {
            lossTimer_ = 0;
            // Switching between a plain and a differential fix is told but not announced; other
            // ways to a fix are announced, unless the last announcement is no more than
            // kAnnounceGapMs old.
            const bool announce = ((d == kGpsFix && e != kGpsDifferentialFix) ||
                                   (d == kGpsDifferentialFix && e != kGpsFix)) &&
                                  now - lastAnnouncement_ > kAnnounceGapMs;
            fixState_ = d;
            if (fixStateHook_) fixStateHook_();
            NotifyStatus(announce);
            if (announce) lastAnnouncement_ = now;
            if (d == kGpsReconnecting) {
                speedKmh_ = 0;
                NotifyPosition();
            }
        }
    }

    // Once the loss is told, positions carried along the route go on.
    if (d == kGpsNoFix && e == kGpsNoFix && lossTimer_ == 0 && carrying_ && CarryAlongRoute(now)) {
        NotifyPosition();
    }

    // Runs before the day/night check below, which needs the hour, minute and system date set
    // here.
    UpdateTime(fix, d);

    if (tell) {
        reconnectionCount_ = 0;
        carryRefused_ = false;
        lastFixedAt_ = now;
        if (carrying_) {
            // Placed on the route by the guidance before it decides anything.
            carrying_ = false;
            if (navigator_ != nullptr) navigator_->OnFixRegained();
        }
        // The last field packs two times: bits 12 to 22 hold the age of the fix in ms, the low 12
        // bits the display delay. An age of 300 and a delay of 500 give 300 * 4096 + 500 =
        // 1229300.
        MatcherSample in{longitude_, latitude_, course_, speedKmh_,
                         int32_t(((now - uint32_t(lastFixTick_)) << 12) & 0x7FF000u) |
                             (displayDelayMs_ & 0xFFF)};
        const MatcherSample out = matcher_.Feed(in);
        // The matched values replace the measured ones only now; the standstill detector and the
        // extrapolator have already been fed with the values from before matching.
        longitude_ = out.longitude;
        latitude_ = out.latitude;
        course_ = out.course;
        speedKmh_ = out.speedKmh;
        // The road has to belong to the new position before the listeners read it.
        UpdateCurrentRoad();
        NotifyPosition();
    }

    // Only a loss that has lasted longer than kFixLossMs changes the state and is announced.
    // Clearing lossTimer_ then hands further carrying over to the branch for an unchanged
    // kGpsNoFix.
    if (lossTimer_ != 0 && now - lossTimer_ > kFixLossMs) {
        fixState_ = kGpsNoFix;
        NotifyStatus(true);
        lossTimer_ = 0;
    }
    if (now - lastDayNightCheck_ > kDayNightCheckMs) {
        const int32_t s = GetDayNight();
        lastDayNightCheck_ = now;
        if (s != dayNightState_) {
            dayNightState_ = s;
            // Nobody is notified; the flag waits until TakeDayNightChanged collects it.
            dayNightChanged_ = true;
        }
    }
}

// Replaces the position with a point on the route while the fix is missing; false leaves position,
// course and speed as they are. After a refusal carryRefused_ blocks further attempts until Update
// sees a fix again, so a vehicle that has stopped being carried does not start off once more in
// the same loss.
bool GpsReceiver::CarryAlongRoute(uint32_t now) {
    if (navigator_ == nullptr || simulating_ || carryRefused_) return false;
    if (!carrying_) {
        // The movement goes on only as the extrapolator would carry it a
        // fix period on: fast enough, not braking hard, not turning sharply.
        const ExtrapolationSample newest = extrapolator_->History().FromNewest(0);
        const ExtrapolationSample ahead =
            extrapolator_->Extrapolate(speedKmh_, int64_t(newest.timeMs) + kCarryCheckMs);
        // With fewer than two samples there is no movement to continue, and an extrapolator that
        // returns the newest point unchanged has declined to predict.
        if (extrapolator_->History().Samples().size() < 2 ||
            (ahead.x == newest.x && ahead.y == newest.y)) {
            carryRefused_ = true;
            return false;
        }
        carrying_ = true;
        // The speed is frozen for the whole carry, because speedKmh_ may be set to 0 elsewhere in
        // the meantime.
        carrySpeedKmh_ = speedKmh_;
        carryStart_ = now;
    }
    if (now - carryStart_ > kCarryMaxMs) {
        carrying_ = false;
        carryRefused_ = true;
        return false;
    }
    // From the last update that had the fix, where the guidance last placed
    // the vehicle.
    const int32_t metres = int32_t(carrySpeedKmh_ / 3.6 * double(now - lastFixedAt_) / 1000.0);
    int32_t lon = 0;
    int32_t lat = 0;
    int32_t course = 0;
    // The first argument is true on the call that starts the carry, when carryStart_ has just been
    // set to now.
    if (!navigator_->PointAlongRoute(now == carryStart_, metres, lon, lat, course)) {
        carrying_ = false;
        carryRefused_ = true;
        return false;
    }
    longitude_ = lon;
    latitude_ = lat;
    course_ = course;
    speedKmh_ = carrySpeedKmh_;
    return true;
}

// One fix can raise several events, so those within kFixBurstMs of the first count as one burst.
// The period is measured from the start of one burst to the start of the next and smoothed by
// halving: 1000 followed by 1200 gives 1100.
void GpsReceiver::NoteFixTick(uint32_t tick) {
    newFix_ = true;
    if (fixBurstSeen_ && tick - fixBurstTick_ < kFixBurstMs) return;
    if (fixBurstSeen_) {
        const uint32_t period = tick - fixBurstTick_;
        fixPeriodMs_ = fixPeriodMs_ == 0 ? period : (fixPeriodMs_ + period) / 2;
    }
    fixBurstSeen_ = true;
    fixBurstTick_ = tick;
}

// True when fixes arrive about as often as updates and have not dried up. With an interval of 1000
// ms a period of 1000 qualifies until 2000 ms after the last burst; a period of 5000 does not, and
// the updates in between move the vehicle. Before a period has been measured the answer is false.
bool GpsReceiver::FixesKeepPace(uint32_t now) const {
    if (fixPeriodMs_ == 0 || intervalMs_ <= 0) return false;
    return fixPeriodMs_ < 2 * uint32_t(intervalMs_) && now - fixBurstTick_ < 2 * fixPeriodMs_;
}

void GpsReceiver::UpdateTime(const GpsFix& fix, int32_t state) {
    if (Known(fix.hour)) {
        utcHour_ = fixHour_ = fix.hour;
        // The second modulo brings negative hours back into the day: hour 2 with a bias of 5 gives
        // -3, then 21.
        localHour_ = ((fix.hour - zoneBiasHours_) % 24 + 24) % 24;
    }
    if (Known(fix.minute)) minute_ = fixMinute_ = fix.minute;
    if (Known(fix.second)) second_ = fixSecond_ = fix.second;

    // The date is taken over only until the clock has been set once. The time fields above come
    // first because the clock is set from them.
    if (!clockSet_ && Known(fix.year) && Known(fix.month) && Known(fix.day)) {
        fixYear_ = fix.year;
        fixMonth_ = fix.month;
        fixDay_ = fix.day;
        if ((state == kGpsFix || state == kGpsDifferentialFix) &&
            settings_.GetBool(SettingSection::Gps, SettingKey::GpsSetSystemDateFromGps)) {
            // Only the program's own clock moves (an offset over the host's):
            // a receiver's date is not trusted with the host.
            platform::SystemTime t = platform::GetSystemTimeUtc();
            t.year = uint16_t(fixYear_);
            t.month = uint16_t(fixMonth_);
            t.day = uint16_t(fixDay_);
            t.hour = uint16_t(fixHour_);
            t.minute = uint16_t(fixMinute_);
            t.second = uint16_t(fixSecond_);
            // A date that names no instant leaves the clock, and the flag, alone.
            if (fixHour_ >= 0 && fixMinute_ >= 0 && fixSecond_ >= 0 &&
                platform::SetSystemTimeUtc(t)) {
                clockSet_ = true;
            }
        }
    }
    // Read after the clock may have moved, so that the system date already follows the receiver's.
    const platform::SystemTime now = platform::GetSystemTimeUtc();
    systemYear_ = now.year;
    systemMonth_ = now.month;
    systemDay_ = now.day;
    systemDayOfWeek_ = now.dayOfWeek;
}

void GpsReceiver::OnSourceEvent(GpsEventType type, int32_t value) {
    switch (type) {
        case GpsEventType::PortSearch:
            OnPortSearchDone(value);
            break;
        case GpsEventType::Fix:
            // A value of -1 carries no arrival time and must not enter the measurement of the fix
            // period.
            if (value != -1) NoteFixTick(uint32_t(value));
            lastFixTick_ = value;
            break;
        case GpsEventType::Satellites:
            UpdateSatellites(value);
            break;
        case GpsEventType::SourceState:
            if (value == 0) {
                if (manager_->GetActiveSource() == kSimulatedSource) {
                    if (navigator_ != nullptr) navigator_->StopNavigation(true, true);
                    if (!portOpen_ && !simulating_) fixState_ = kGpsNoFix;
                } else if (manager_->GetActiveSource() == kSerialSource && portOpen_) {
                    // The receiver went away (pulled out, its daemon
                    // stopped): no read will ever time out, so the port is
                    // closed here, which ends the fix and tells the
                    // listeners, and the reconnection timer opens it again
                    // once its interval has passed.
                    Close();
                    lastFailedOpen_ = GetTickCountMs();
                }
            } else if (value == 1) {
                reconnectionCount_ = 0;
            } else if (value == 2) {
                fixState_ = kGpsReconnecting;
                reconnecting_ = true;
                speedKmh_ = 0;
                Close();
                Open();
                reconnecting_ = false;
                ++reconnectionCount_;
            }
            break;
        case GpsEventType::Overflow:
            break;
    }
}

void GpsReceiver::UpdateSatellites(int32_t count) {
    // The satellites of this report, one record per satellite: a receiver
    // that reports several signals names a satellite once per signal.
    GpsSatellite reported[GpsSourceManager::kSatelliteSlots];
    int32_t reportedCount = 0;
    for (int32_t i = 0; i < GpsSourceManager::kSatelliteSlots; ++i) {
        SatelliteInView v;
        if (!manager_->GetSatellite(v, i)) continue;
        if (v.prn < 0) continue;
        // Unknown values become 0 for the signal and -1 for the angles; the merge below relies on
        // -1 to fill an angle in from a later record.
        const GpsSatellite s{v.prn,
                             Known(v.snr) ? v.snr : 0,
                             Known(v.elevation) ? v.elevation : -1,
                             Known(v.azimuth) ? v.azimuth : -1,
                             v.used,
                             v.system};
        GpsSatellite* same = std::find_if(
            reported, reported + reportedCount,
            [&](const GpsSatellite& r) { return r.system == s.system && r.prn == s.prn; });
        if (same == reported + reportedCount) {
            reported[reportedCount++] = s;
            continue;
        }
        // The strongest signal and any use in the fix win: records with 30 and 42 for one
        // satellite leave a single entry with 42.
        same->snr = std::max(same->snr, s.snr);
        same->usedInFix = uint8_t(same->usedInFix | s.usedInFix);
        if (same->elevation == -1) same->elevation = s.elevation;
        if (same->azimuth == -1) same->azimuth = s.azimuth;
    }
    // A satellite keeps its slot while it is reported, so that the views do
    // not shuffle; newcomers take the free slots in the order reported, and
    // when none is left they are not shown.
    bool placed[GpsSourceManager::kSatelliteSlots] = {};
    for (GpsSatellite& slot : satellites_) {
        const GpsSatellite* same =
            std::find_if(reported, reported + reportedCount, [&](const GpsSatellite& r) {
                return slot.prn != -1 && r.system == slot.system && r.prn == slot.prn;
            });
        if (same == reported + reportedCount) {
            // A free slot has prn -1 and matches no report, so it ends up here too, just like a
            // slot whose satellite is gone.
            slot = GpsSatellite();
            continue;
        }
        slot = *same;
        placed[same - reported] = true;
    }
    // Only moves forward: a slot filled below no longer has prn -1 and is passed over for the next
    // newcomer.
    int32_t free = 0;
    for (int32_t k = 0; k < reportedCount; ++k) {
        if (placed[k]) continue;
        while (free < kSatelliteSlots && satellites_[free].prn != -1) ++free;
        if (free == kSatelliteSlots) break;
        satellites_[free] = reported[k];
    }
    NotifySatellites(count);
}

// Closes a port that is still open first, so it also serves to reopen. Without a port name or
// speed it returns false before the source is touched.
bool GpsReceiver::Open() {
    UnparkTimer();
    Close();
    // Samples from before the gap must not be joined with those of the new connection.
    extrapolator_->Clear();
    carrying_ = false;
    if (!manager_ || portName_.empty() || portSpeed_ == 0) return false;
    if (!portOpen_ && !simulating_) fixState_ = kGpsNoFix;
    // A running simulation stays the active source; the serial port is then opened beside it.
    if (!simulating_) {
        manager_->SetActiveSource(kSerialSource);
        manager_->SelectParser(kNmeaParser);
    }
    if (!reconnecting_) reconnectionCount_ = 0;
    const bool ok = manager_->StartSource(kSerialSource, portName_, portSpeed_, true);
    if (ok) {
        // Each opening starts with satellite reports off; a view that wants them has to call
        // EnableSatelliteReports once the port is open.
        manager_->SetSatelliteReports(false);
    } else {
        lastFailedOpen_ = GetTickCountMs();
    }
    portOpen_ = ok;
    // Zero lets the first fix be announced without regard to an earlier announcement, and drops a
    // loss still pending from before.
    lastAnnouncement_ = 0;
    lossTimer_ = 0;
    return ok;
}

// Does nothing but clear the speed when no port is open, so repeated calls do no harm.
int32_t GpsReceiver::Close() {
    speedKmh_ = 0;
    if (!manager_ || !portOpen_) return 1;
    // Stored in degrees, while the fields count millionths: 52200000 becomes about 52.2.
    // LoadLastPosition multiplies back.
    settings_.SetDouble(SettingSection::Gps, SettingKey::GpsX,
                        double(float(longitude_) * 0.000001f));
    settings_.SetDouble(SettingSection::Gps, SettingKey::GpsY,
                        double(float(latitude_) * 0.000001f));
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsDir, course_);
    manager_->StopSource(kSerialSource);
    dayNightState_ = kGpsDayNightUnknown;
    dayNightChanged_ = true;
    portOpen_ = false;
    if (fixState_ != kGpsNoFix) {
        // During a simulation the state belongs to the simulated drive and outlives the port.
        if (!simulating_) fixState_ = kGpsNoFix;
        if (fixState_ != kGpsReconnecting) NotifyStatus(true);
    }
    return 1;
}

// Without reopen the result is true even if the port stays closed; it reports a failure only when
// opening was asked for.
bool GpsReceiver::ResumeGps(bool reopen) {
    StopSimulation(false);
    manager_->SetActiveSource(kSerialSource);
    manager_->SelectParser(kNmeaParser);
    if (!portOpen_ && reopen) return Open();
    return true;
}

bool GpsReceiver::StartSimulation(const MatchRoute& route) {
    UnparkTimer();
    // Quiet, because the next drive follows at once. It also clears simulatedRoute_, so the flag
    // has to be set after it.
    StopSimulation(true);
    // The route has to be in place before the source starts to deliver points from it.
    if (simulation_) simulation_->SetRoute(route);
    simulatedRoute_ = route.IsSet();
    manager_->SetActiveSource(kSimulatedSource);
    manager_->SelectParser(kCaretParser);
    // In km/h: 50 by default, 6 on foot and 200 for vehicle 5. Without a route the default
    // applies.
    int32_t speed = 50;
    if (route.IsSet()) {
        if (route.vehicle == kRouteVehiclePedestrian) {
            speed = 6;
        } else if (route.vehicle == 5) {
            speed = 200;
        }
    }
    // The drive moves at the speed its fixes report, however often the
    // update timer reads it.
    if (auto* reader = dynamic_cast<PolygonReader*>(manager_->Source(kSimulatedSource)))
        reader->PaceBySpeed(true);
    if (!manager_->StartSource(kSimulatedSource, std::string(), speed, false)) return false;
    simulating_ = true;
    extrapolator_->Clear();
    carrying_ = false;
    return true;
}

// Speed and fix state are reset only when no port is open; otherwise they belong to the serial
// receiver. With quiet set the status listeners are not told.
int32_t GpsReceiver::StopSimulation(bool quiet) {
    if (!portOpen_) speedKmh_ = 0;
    manager_->StopSource(kSimulatedSource);
    simulating_ = false;
    simulatedRoute_ = false;
    if (!portOpen_) {
        fixState_ = kGpsNoFix;
        if (!quiet) NotifyStatus(true);
    }
    return 1;
}

// An open port also counts as unavailable after three reconnections in a row; a fix or source
// state 1 sets the count back.
bool GpsReceiver::IsUnavailable() const { return !portOpen_ || reconnectionCount_ >= 3; }

template <typename L, typename Call>
void GpsReceiver::Notify(std::vector<L*>& list, Call call) {
    if (!notifyEnabled_) return;
    // By index: a listener added meanwhile is appended and called too.
    ++notifying_;
    // Null entries are places of listeners that are gone. They are skipped here and erased only
    // when the outermost call ends, since erasing earlier would shift the indexes of a loop still
    // running.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != nullptr) call(list[i]);
    }
    if (--notifying_ == 0) std::erase(list, nullptr);
}

void GpsReceiver::NotifyPosition() {
    if (!notifyEnabled_) return;
    ++updateCounter_;
    // At the reduced rate every sixth call gets through and starts the count anew.
    if (!fullRate_ && updateCounter_ < 6) return;
    updateCounter_ = 0;
    Notify(positionListeners_, [this](GpsListener* l) { l->OnGpsPosition(*this); });
}

void GpsReceiver::NotifyStatus(bool announce) {
    Notify(statusListeners_, [&](GpsStatusListener* l) { l->OnGpsStatus(*this, announce); });
}

void GpsReceiver::NotifySatellites(int32_t count) {
    Notify(satelliteListeners_, [&](GpsSatelliteListener* l) { l->OnGpsSatellites(*this, count); });
}

void GpsReceiver::NotifyPortSearch(PortSearchCode code) {
    Notify(portSearchListeners_,
           [&](GpsPortSearchListener* l) { l->OnGpsPortSearch(*this, code); });
}

bool GpsReceiver::GetSatellite(GpsSatellite& out, int32_t index) const {
    if (index < 0 || index >= kSatelliteSlots) return false;
    out = satellites_[index];
    return true;
}

bool GpsReceiver::GetFixDateTime(DateTime& out) const {
    out = DateTime(fixYear_, fixMonth_, fixDay_, fixHour_, fixMinute_, fixSecond_);
    // Negative parts are ones not received yet, and IsValid rejects impossible dates such as 30
    // February. In both cases the caller gets a default DateTime with the false.
    if (fixYear_ < 0 || fixMonth_ < 0 || fixDay_ < 0 || fixHour_ < 0 || fixMinute_ < 0 ||
        fixSecond_ < 0 || !out.IsValid()) {
        out = DateTime();
        return false;
    }
    return true;
}

void GpsReceiver::GetZoneTime(platform::SystemTime& out) {
    const int64_t utcMs = platform::UtcNowMs();
    const platform::SystemTime utc = platform::UnixMsToSystemTime(utcMs);
    int32_t h = settings_.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour);
    const bool summer = IsEuropeanSummerTime(utc);
    // The stored offset is without summer time; the hour is added here and never written back.
    // Only the flag is stored, and only when it changes.
    if (summer) h += 1;
    if (settings_.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeIsSummerTime) !=
        (summer ? 1 : 0)) {
        settings_.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeIsSummerTime,
                         summer ? 1 : 0);
    }
    int32_t m = settings_.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute);
    // The minutes are stored without a sign and follow the hours: -3 and 30 give -30 - 180 = -210
    // minutes.
    if (h < 0) m = -m;
    out = platform::UnixMsToSystemTime(utcMs + int64_t(m + 60 * h) * 60000);
}

// Needs a fix, a clock set from the receiver and a known date and time; otherwise the answer is
// unknown rather than a guess.
int32_t GpsReceiver::GetDayNight() const {
    if ((fixState_ != kGpsFix && fixState_ != kGpsDifferentialFix) || !clockSet_ ||
        systemYear_ == -1 || systemMonth_ == -1 || systemDay_ == -1 || utcHour_ == -1 ||
        minute_ == -1) {
        return kGpsDayNightUnknown;
    }
    const double lon = longitude_ * 0.000001;
    const double lat = latitude_ * 0.000001;
    const double rise =
        ComputeSunriseSunset(systemDay_, systemMonth_, systemYear_, lon, lat, kOfficialZenith, 1);
    if (rise == kSunAlwaysUp) return kGpsDay;
    if (rise == kSunNeverUp) return kGpsNight;
    const double set =
        ComputeSunriseSunset(systemDay_, systemMonth_, systemYear_, lon, lat, kOfficialZenith, 0);
    if (set == kSunAlwaysUp) return kGpsNight;
    if (set == kSunNeverUp) return kGpsDay;
    // Minutes as a fraction of the hour, in UTC like the two sun times: 14:30 gives 14.5.
    const double now = utcHour_ + minute_ * 1.6666666666666665 * 0.01;
    if (rise <= set) return rise < now && now < set ? kGpsDay : kGpsNight;
    // In UTC the sunset can come before the sunrise within one date. With sunset at 6 and sunrise
    // at 20, 10 is night and 22 is day.
    return set < now && now < rise ? kGpsNight : kGpsDay;
}

bool GpsReceiver::TakeDayNightChanged() {
    const bool changed = dayNightChanged_;
    dayNightChanged_ = false;
    return changed;
}

bool GpsReceiver::IsStanding() const { return standstill_->Standing(); }

void GpsReceiver::CopyLatestFix(GpsFix& out) { manager_->CopyLatestFix(out); }

void GpsReceiver::SetMatchingMap(MapLayerSet* map, int32_t, bool respectOneWay) {
    matcher_.SetMap(map);
    MatcherSettings s = matcher_.GetSettings();
    s.respectOneWay = respectOneWay;
    matcher_.ApplySettings(s);
    // Starts from the matcher's current settings, so the one-way choice applied just before
    // survives.
    ApplyMatcherSettings();
}

bool GpsReceiver::GetMatchingMap(MapLayerSet*& map, bool& respectOneWay) const {
    map = matcher_.GetMap();
    respectOneWay = matcher_.GetSettings().respectOneWay;
    return true;
}

void GpsReceiver::ApplyMatcherSettings() {
    MatcherSettings s = matcher_.GetSettings();
    s.snapDistanceM = settings_.GetInt(SettingSection::Map, SettingKey::MapSnapToRoute);
    if (s.snapDistanceM == 0) {
        // A configured distance of 0 turns snapping off, but the matcher still gets 40 m to work
        // with, so the road can be found without moving the position.
        s.snapDistanceM = 40;
        s.snapCourse = false;
        s.snapPosition = false;
    } else {
        const int32_t v = settings_.GetInt(SettingSection::Route, SettingKey::RouteVehicle);
        // Vehicle 10 is not snapped at all; vehicle 1 is placed on the road but keeps its own
        // course.
        s.snapCourse = v != 10 && v != 1;
        s.snapPosition = v != 10;
    }
    s.predict = !simulating_;
    matcher_.ApplySettings(s);
}

void GpsReceiver::SetDisplayDelay(int32_t ms) {
    // The delay has 12 bits in the matcher's sample, so it is capped at 4095. The unsigned
    // comparison sends negative values there as well.
    displayDelayMs_ = uint32_t(ms) > 4095u ? 4095 : ms;
}

void GpsReceiver::SetNmeaLogger(NmeaSentenceLogger* logger) {
    if (manager_) manager_->SetNmeaLogger(logger);
}

void GpsReceiver::EnableSatelliteReports(bool on) {
    if (portOpen_) manager_->SetSatelliteReports(on);
}

void GpsReceiver::LoadLastPosition() {
    longitude_ =
        TruncateToInt32(settings_.GetDouble(SettingSection::Gps, SettingKey::GpsX) * 1000000);
    latitude_ =
        TruncateToInt32(settings_.GetDouble(SettingSection::Gps, SettingKey::GpsY) * 1000000);
    course_ = settings_.GetInt(SettingSection::Gps, SettingKey::GpsDir);
}

void GpsReceiver::OnNaviEvent(Navigator& controller, int32_t event) {
    switch (event) {
        case kNaviRouteReady:
            matcher_.SetRoute(controller.CurrentRoute());
            ApplyMatcherSettings();
            break;
        case kNaviRouteSimulation: {
            MatcherSettings s = matcher_.GetSettings();
            // Overrides the configured values for the simulated drive until ApplyMatcherSettings
            // runs again, at the latest when the route is removed.
            s.snapDistanceM = 5;
            s.predict = false;
            matcher_.ApplySettings(s);
            break;
        }
        case kNaviRouteRemoving:
            matcher_.SetRoute(MatchRoute());
            ApplyMatcherSettings();
            // The route is taken from the simulation here, while the source itself is stopped only
            // by the following kNaviRouteRemoved.
            if (simulation_) simulation_->SetRoute(MatchRoute());
            break;
        case kNaviRouteRemoved:
            StopSimulation(false);
            break;
        default:
            break;
    }
}

// Asks the manager on each call instead of keeping the pointer, so a changed map set is picked up.
MapLayerSet* GpsReceiver::ManagerRoadMaps::RoadMap() {
    return maps != nullptr ? maps->GetMapLayerSet() : nullptr;
}
LabelDatabase* GpsReceiver::ManagerRoadMaps::RoadLabels() {
    return maps != nullptr ? maps->GetLabelDatabase() : nullptr;
}
AddressDatabase* GpsReceiver::ManagerRoadMaps::RoadAreas() {
    return maps != nullptr ? maps->GetMapData() : nullptr;
}

void GpsReceiver::SetMapManager(MapManager* maps) {
    managerMaps_.maps = maps;
    // A null roadMaps_ makes UpdateCurrentRoad stop after the values that come from the matcher
    // itself.
    roadMaps_ = maps != nullptr ? &managerMaps_ : nullptr;
}

void GpsReceiver::UpdateCurrentRoad() {
    const MatchedRoad& r = matcher_.GetMatchedRoad();
    currentRoad_.Clear();
    // Without a road or a direction the cleared entry stays, with valid unset, so no data of the
    // previous road lingers.
    if (r.Id() == 0 || r.direction == 0) return;
    currentRoad_.valid = true;
    currentRoad_.roadIdLow = r.idLow;
    currentRoad_.roadIdHigh = r.idHigh;
    currentRoad_.direction = r.direction;
    currentRoad_.distanceAlongM = r.distanceAlongM;
    if (roadMaps_ == nullptr) return;

    MapLayerSet* map = roadMaps_->RoadMap();
    MapObjectSource* layer = map != nullptr && map->HasLayer(CandidateRoadFinder::kRoadLayer)
                                 ? map->GetLayer(CandidateRoadFinder::kRoadLayer)
                                 : nullptr;
    std::unique_ptr<MapObject> road(layer != nullptr ? layer->CreateObject(r.Id()) : nullptr);
    if (road) {
        const int32_t mescal = mescalIdColumn.Get(layer);
        // The limit depends on the direction of travel: 1 and above reads the column along the
        // road's geometry, anything else the one against it.
        const int32_t speed =
            r.direction >= 1 ? speedAlongColumn.Get(layer) : speedAgainstColumn.Get(layer);
        const int32_t name = nameIdColumn.Get(layer);
        // A negative column index means the map lacks the column; the value is then 0.
        currentRoad_.mescalId = mescal >= 0 ? road->GetIntAttribute(mescal) : 0;
        currentRoad_.speedLimitKmh = speed >= 0 ? road->GetIntAttribute(speed) : 0;
        const int64_t nameId = name >= 0 ? road->GetAttribute(name) : 0;
        road.reset();
        // A name whose low 30 bits are zero is no reference to a label, so 0x40000000 is skipped
        // like 0.
        if ((nameId & 0x3FFFFFFF) != 0) {
            if (LabelDatabase* labels = roadMaps_->RoadLabels()) {
                std::vector<std::string> texts;
                labels->GetLabels(uint32_t(uint64_t(nameId)), uint32_t(uint64_t(nameId) >> 32),
                                  texts);
                for (const std::string& t : texts) {
                    // The first composite text becomes the second name and the first of the others
                    // the street name. A further composite text can still fill an empty street
                    // name: two composites and nothing else fill both fields.
                    if (IsCompositeLabel(t) && currentRoad_.secondStreetName.empty()) {
                        currentRoad_.secondStreetName = t;
                    } else if (currentRoad_.streetName.empty()) {
                        currentRoad_.streetName = t;
                    }
                }
            }
            int32_t post = 0;
            if (kmPosts_ != nullptr && kmPosts_->Lookup(r.Id(), r.distanceAlongM, post)) {
                currentRoad_.kilometrePost = post;
            }
        }
    }
    // Looked up by the road's id alone, so the area is filled even when the road object could not
    // be created.
    if (AddressDatabase* data = roadMaps_->RoadAreas()) {
        uint8_t flag = 0;
        data->GetName(currentRoad_.areaName, r.idLow, r.idHigh, flag);
    }
}
