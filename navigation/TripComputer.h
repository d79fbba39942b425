// The trip totals the GPS information dialog shows: distance driven, driving
// time, average and maximum speed and the altitude change, accumulated from
// the receiver's positions and kept across runs in the settings section
// TripComputer. Positions closer than 4 s to the last accepted one are
// skipped, so the distance is measured between positions far enough apart
// for their errors not to add up; standing still counts only small moves
// (GPS drift would otherwise make a parked car travel). UI thread only.
#pragma once

#include <cstdint>

#include "mapscreen/GpsListeners.h"

class GpsReceiver;
class SettingsStore;

class TripComputer : public GpsListener {
public:
    static constexpr int32_t kUnsetAltitude = 2147483647;

    // One position as the trip computer reads it from the receiver.
    struct Sample {
        int32_t longitude = 0;  // millionths of a degree
        int32_t latitude = 0;
        int32_t speedKmh = 0;
        int32_t altitudeM = 0;
        int32_t fixState = 0;  // 1 and 2: a 2D or 3D fix with altitude
        bool simulating = false;
    };

    // Registers with the receiver when one is given; loads the saved trip.
    TripComputer(SettingsStore& settings, GpsReceiver* receiver);
    // Unregisters and saves.
    ~TripComputer() override;
    TripComputer(const TripComputer&) = delete;
    TripComputer& operator=(const TripComputer&) = delete;

    void OnGpsPosition(GpsReceiver& receiver) override;
    // The work of OnGpsPosition on one sample, at tick `nowMs`.
    void Accept(const Sample& sample, uint32_t nowMs);

    void Load();
    // Floats are stored truncated to whole numbers.
    void Save();
    // Everything but the paused flag back to a fresh trip; saved later.
    void Reset();
    // The way driven while paused is never counted.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // 0 until a fix with altitude was seen.
    int32_t GetAltitudeChange() const;

    float AverageSpeed() const { return averageSpeed_; }
    float MaximumSpeed() const { return maximumSpeed_; }
    float Distance() const { return distance_; }
    float DrivingTime() const { return drivingTime_; }

private:
    float ElapsedSeconds(uint32_t nowMs);

    SettingsStore& settings_;
    GpsReceiver* receiver_;
    int32_t lastLongitude_ = 0;
    int32_t lastLatitude_ = 0;
    int32_t highestAltitude_ = 0;
    int32_t startAltitude_ = kUnsetAltitude;
    int32_t currentAltitude_ = 0;
    float averageSpeed_ = 0;
    float maximumSpeed_ = 0;
    float distance_ = 0;
    float drivingTime_ = 0;
    uint32_t lastTick_ = 0;
    bool paused_ = false;
    float sinceSave_ = 0;
};
