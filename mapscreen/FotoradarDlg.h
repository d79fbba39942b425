// The pop-up in which the driver records a speed camera at the vehicle's
// position: choose the camera type and the speed limit (30 to 130 km/h in
// steps of 10, 50 at first), then tap the side of the road where the camera
// stands: right (100 millionths of a degree to the right of the driving
// direction), left (100 to the left) or far left (400 to the left, across a
// wider road). It ends with 0 once a camera was stored (the map screen then
// redraws the map), with 1 on BackBack and with 1 after telling the user
// when the store refused the camera. Without a known position the store
// and type buttons are hidden; without any camera type they do nothing.
// UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "mapscreen/SpeedCameraStore.h"
#include "ui/Dialog.h"

class Label;
class SettingsStore;

class FotoradarDlg : public Dialog {
public:
    static constexpr int kBackBackId = 3;
    static constexpr int kRightId = 4;
    static constexpr int kLeftId = 5;
    static constexpr int kFarLeftId = 6;
    static constexpr int kTypeId = 7;
    static constexpr int kSpeedLessId = 8;
    static constexpr int kSpeedMoreId = 9;
    static constexpr int32_t kMinSpeedKmh = 30;
    static constexpr int32_t kMaxSpeedKmh = 130;
    static constexpr int32_t kSpeedStepKmh = 10;
    static constexpr int32_t kFirstSpeedKmh = 50;
    static constexpr int32_t kFrameImage = 296;  // 296 .. 304
    // UI texts: the question whether to show a hidden type on the map, and
    // the message that the camera could not be stored.
    static constexpr int32_t kAskShowText = 1371;
    static constexpr int32_t kNotStoredText = 1378;
    static constexpr int32_t kOkText = 24;
    static constexpr int32_t kYesText = 13;
    static constexpr int32_t kNoText = 14;

    // Both borrowed and may be null: without settings the POI show type is
    // left alone; without a store there are no camera types.
    FotoradarDlg(SettingsStore* settings, SpeedCameraStore* store);

    // The vehicle's position in millionths of a degree and its GPS course
    // (degrees clockwise from north); call before the dialog runs.
    void SetPosition(int32_t x, int32_t y, int32_t course);

    int OnCreate() override;
    void OnLayout() override;
    UiRect GetAnimationRect(int kind) override;
    void OnControlEvent(UiElement* sender, int code) override;

    // The driving direction in degrees counter-clockwise from east.
    int32_t Angle() const { return angle_; }
    int32_t SpeedKmh() const { return speed_; }
    // -1 without camera types.
    int TypeIndex() const { return typeIndex_; }

private:
    void Store(int32_t sideDegrees, int32_t distance);
    void ShowSpeed();

    SettingsStore* settings_;
    SpeedCameraStore* store_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t angle_ = 0;
    bool positionKnown_ = false;
    int32_t speed_ = kFirstSpeedKmh;
    std::vector<SpeedCameraType> types_;
    int typeIndex_ = -1;
    Label* typeLabel_ = nullptr;
    UiElement* speedButton_ = nullptr;
};
