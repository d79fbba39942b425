/*
 * Turns receiver positions into trip totals by summing the way between accepted positions.
 * OnGpsPosition copies the receiver's values into a Sample, and Accept measures it against the
 * last accepted position and tick and calls Save at intervals. A last position of 0,0 means there
 * is none: the next sample then only becomes the starting point, and pausing, resetting and
 * simulation all return to that state. Load fills the totals at construction, and the destructor
 * writes them a last time.
 */
#include "navigation/TripComputer.h"

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/GpsReceiver.h"
#include "mapdata/Geodesic.h"
#include "platform/clock.h"

namespace {

constexpr float kLeastInterval = 4.0f;  // seconds between accepted positions
constexpr float kSaveInterval = 30.0f;  // seconds of driving between saves
constexpr float kStandingDrift = 10.0f;  // metres a standing receiver may move

}  // namespace

TripComputer::TripComputer(SettingsStore& settings, GpsReceiver* receiver)
    : settings_(settings), receiver_(receiver) {
    if (receiver_ != nullptr) receiver_->AddPositionListener(this);
    Load();
    // With the current altitude equal to the start, the altitude change reads 0 until a new fix
    // arrives. The average is not stored and follows from the loaded totals.
    currentAltitude_ = startAltitude_;
    if (drivingTime_ > 0) averageSpeed_ = distance_ / drivingTime_ * 3.6f;
}

TripComputer::~TripComputer() {
    if (receiver_ != nullptr) receiver_->RemovePositionListener(this);
    Save();
}

void TripComputer::Load() {
    using namespace SettingKey;
    const int32_t section = SettingSection::TripComputer;
    distance_ = static_cast<float>(settings_.GetInt(section, Dist1));
    drivingTime_ = static_cast<float>(settings_.GetInt(section, Time1));
    maximumSpeed_ = static_cast<float>(settings_.GetInt(section, SpeedMax1));
    highestAltitude_ = settings_.GetInt(section, Ascent1);
    paused_ = settings_.GetBool(section, Pause1);
    startAltitude_ = settings_.GetInt(section, StartAltitude1);
}

void TripComputer::Save() {
    using namespace SettingKey;
    const int32_t section = SettingSection::TripComputer;
    settings_.SetInt(section, Dist1, static_cast<int32_t>(distance_));
    settings_.SetInt(section, Time1, static_cast<int32_t>(drivingTime_));
    settings_.SetInt(section, SpeedMax1, static_cast<int32_t>(maximumSpeed_));
    settings_.SetInt(section, Ascent1, highestAltitude_);
    settings_.SetInt(section, Pause1, paused_ ? 1 : 0);
    settings_.SetInt(section, StartAltitude1, startAltitude_);
}

void TripComputer::Reset() {
    lastLongitude_ = lastLatitude_ = 0;
    highestAltitude_ = currentAltitude_ = 0;
    averageSpeed_ = maximumSpeed_ = distance_ = drivingTime_ = 0;
    lastTick_ = 0;
    sinceSave_ = 0;
    startAltitude_ = kUnsetAltitude;
}

void TripComputer::SetPaused(bool paused) {
    paused_ = paused;
    // Without a last position the next sample only starts a new stretch, so the gap between
    // pausing and resuming is not bridged.
    lastLongitude_ = lastLatitude_ = 0;
    lastTick_ = 0;
}

int32_t TripComputer::GetAltitudeChange() const {
    return startAltitude_ == kUnsetAltitude ? 0 : currentAltitude_ - startAltitude_;
}

float TripComputer::ElapsedSeconds(uint32_t nowMs) {
    // Tick 0 stands for no start yet, so such a call only sets it.
    if (lastTick_ == 0) {
        lastTick_ = nowMs;
        return 0;
    }
    // Unsigned difference: right across the tick counter's wrap.
    return static_cast<float>(nowMs - lastTick_) * 0.001f;
}

void TripComputer::OnGpsPosition(GpsReceiver& receiver) {
    Sample s;
    s.longitude = receiver.Longitude();
    s.latitude = receiver.Latitude();
    s.speedKmh = receiver.SpeedKmh();
    s.altitudeM = receiver.AltitudeM();
    s.fixState = receiver.FixState();
    s.simulating = receiver.IsSimulating();
    Accept(s, GetTickCountMs());
}

void TripComputer::Accept(const Sample& s, uint32_t nowMs) {
    if (paused_) return;
    // Simulated positions count nothing, and the real position after them must not be measured
    // from the one before.
    if (s.simulating) {
        lastLongitude_ = lastLatitude_ = 0;
        return;
    }
    if (lastLongitude_ != 0 || lastLatitude_ != 0) {
        const float dt = ElapsedSeconds(nowMs);
        if (dt < kLeastInterval) return;  // measured from the same last position next time
        float d = static_cast<float>(HaversineDistance(lastLongitude_ * 1e-6, lastLatitude_ * 1e-6,
                                                       s.longitude * 1e-6, s.latitude * 1e-6));
        const auto v = static_cast<float>(s.speedKmh);
        float speed = 0;
        // Standing: a move under 10 m is added with its time; a longer one, or none, adds neither,
        // though the last position still moves on.
        if (v < 1) {
            if (d > 0 && d < kStandingDrift) {
                distance_ += d;
                drivingTime_ += dt;
                averageSpeed_ = distance_ / drivingTime_ * 3.6f;
                speed = d / dt * 3.6f;
            }
        } else {
            if (d > 0) speed = d / dt * 3.6f;
            // With v = 50 and 200 m in 4 s the positions give 180 km/h, which is over 53, so the
            // way becomes 50 * 0.2777778 * 4, about 55.6 m.
            if (speed > v + 3.0f) {
                // A jump of the position: the receiver's own speed is the
                // better measure of the way driven.
                d = v * 0.2777778f * dt;
                speed = v;
            }
            distance_ += d;
            drivingTime_ += dt;
            averageSpeed_ = distance_ / drivingTime_ * 3.6f;
            // Keeps the maximum from lying below the average, as it could after Load with its
            // fraction cut off.
            if (averageSpeed_ > speed) speed = averageSpeed_;
        }
        if (speed > maximumSpeed_) maximumSpeed_ = speed;
        if (highestAltitude_ < s.altitudeM) highestAltitude_ = s.altitudeM;
        if (s.fixState == 1 || s.fixState == 2) {
            if (startAltitude_ == kUnsetAltitude) startAltitude_ = s.altitudeM;
            currentAltitude_ = s.altitudeM;
        }
        // Grows with each accepted interval, also one that added no distance, so saving goes on
        // while standing.
        sinceSave_ += dt;
        if (sinceSave_ >= kSaveInterval) {
            Save();
            sinceSave_ = 0;
        }
    }
    lastLongitude_ = s.longitude;
    lastLatitude_ = s.latitude;
    lastTick_ = nowMs;
}
