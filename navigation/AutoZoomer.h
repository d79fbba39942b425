// The map scale during guidance: closer as a manoeuvre approaches, held
// until the vehicle is past it, then back out step by step to the scale the
// user chose (the normal zoom). Faster driving keeps the view wider. The map
// screen asks it for a scale on every position while guidance runs. Scales
// are the map view's (smaller shows more detail), distances metres, speeds
// km/h. Its decisions are logged on the "AUTO_ZOOMER" channel. UI thread.
#pragma once

#include <cstdint>

class AutoZoomer {
public:
    enum State { kFree = 0, kApproach = 1, kNear = 2, kAfter = 3 };

    struct Settings {
        int32_t approachZoom = 60;
        int32_t maneuverDistance = 300;
        int32_t nearDistance = 50;
        int32_t zoomOutStep = 50;
        int32_t afterDistance = 40;
        int32_t criticalSpeed = 60;
    };

    AutoZoomer(const Settings& settings, int32_t mapScale);

    // The scale to show at distance d from the next manoeuvre and speed v
    // (-1: unknown); the normal zoom while switched off or when the user's
    // own zoom is already closer than the approach zoom.
    int32_t ComputeZoom(int32_t distance, int32_t speed);
    // The user zoomed: this becomes the scale to return to. During an
    // approach the user's choice is kept until the near state.
    void SetNormalZoom(int32_t scale);
    void Reset();
    void SetOn(bool on) { on_ = on; }
    bool On() const { return on_; }

    int32_t State() const { return state_; }
    int32_t NormalZoom() const { return normal_; }
    int32_t CurrentZoom() const { return current_; }

private:
    void UpdateState(int32_t distance);
    void ApplySpeed(int32_t speed);

    Settings settings_;
    int32_t current_;
    int32_t normal_;
    int32_t afterStart_ = -1;
    int32_t state_ = kFree;
    bool manual_ = false;
    bool on_ = false;
};
