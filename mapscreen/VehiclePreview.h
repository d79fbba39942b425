// The vehicle choice's picture of one vehicle model turning slowly on a
// small crossroads, tilted towards the viewer. It ignores the pointer. The
// model is given by file name (VehiclePreview::LoadModel); without one the
// frame alone is drawn. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/Canvas.h"
#include "graphics/Surface.h"
#include "mapscreen/VehicleMarker.h"
#include "ui/Frame.h"

class SettingsStore;

// Tilted by -45 degrees, turned 10 degrees further on each step, half size.
class Turntable : public VehicleAnimation {
public:
    static constexpr float kTilt = -45.0f, kStep = 10.0f, kScale = 0.5f;
    void Restart() override;
    void Step(float& angleX, float& angleY, float& sx, float& sy, float& sz) override;
    float Angle() const { return angle_; }

private:
    float tilt_ = kTilt;
    float angle_ = 0.0f;
};

class VehiclePreview : public Frame {
public:
    // programFolder holds the "cars" folder the models are read from.
    VehiclePreview(std::string text, int id, std::string name, std::string programFolder);
    ~VehiclePreview() override;

    // Reads the model and lays it on the crossroads; 1 when loaded.
    int LoadModel(const std::string& fileName);

    int OnPointerUp(int, int, int) override { return 0; }
    int OnPointerDown(int, int, int) override { return 0; }
    int OnPointerMove(int, int, int) override { return 0; }
    // A size of at least 1 x 1 resizes the picture; a smaller one keeps it.
    void OnLayout() override;
    // The frame, then the model's picture blended over it.
    void Paint(Bitmap& target, const UiRect& clip) override;

    VehicleMarker* Marker() const { return marker_.get(); }
    const Turntable& Animation() const { return turntable_; }
    const Surface& Picture() const { return surface_; }

private:
    Surface surface_{10, 10};
    Canvas canvas_;
    RenderContext kit_;
    std::unique_ptr<VehicleMarker> marker_;
    Turntable turntable_;
};
