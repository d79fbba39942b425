/*
 * Draws the model into a private surface and blends that picture over the frame. The marker's
 * rasteriser writes straight into the surface's pixels, so a layout that resizes the surface must
 * attach canvas, marker and turntable again before the next paint. Paint has the marker draw, and
 * the marker takes angles and scale from the turntable.
 */
#include "mapscreen/VehiclePreview.h"

#include <cmath>

#include "graphics/Bitmap.h"
#include "ui/NinePieces.h"

void Turntable::Restart() {
    tilt_ = kTilt;
    angle_ = 0.0f;
}

void Turntable::Step(float& angleX, float& angleY, float& sx, float& sy, float& sz) {
    const float turned = angle_ + kStep;
    const float whole = std::floor(turned);
    // Keeps the angle in 0 up to 360 without losing its fraction: 350 + 10 gives 360, stored as 0.
    angle_ = static_cast<float>(static_cast<int32_t>(whole) % 360) + (turned - whole);
    angleX = tilt_;
    angleY = angle_;
    sx = sy = sz = kScale;
}

VehiclePreview::VehiclePreview(std::string text, int id, std::string name,
                               std::string programFolder)
    : Frame(std::move(text), id, std::move(name)) {
    canvas_.SetTarget(&surface_);
    canvas_.SetDepthTestMode(true);
    kit_ = {&canvas_, nullptr, nullptr, &surface_};
    marker_ = std::make_unique<VehicleMarker>(&kit_);
    marker_->SetModelSource(programFolder, nullptr);
    marker_->SetTarget(surface_.Pixels(), surface_.width, surface_.height);
    // Has to follow SetTarget, which forgets the animation.
    marker_->SetAnimation(&turntable_);
}

// The turntable is declared after the marker and would be destroyed first, so the marker that
// borrows it goes explicitly beforehand.
VehiclePreview::~VehiclePreview() { marker_.reset(); }

int VehiclePreview::LoadModel(const std::string& fileName) {
    if (marker_ == nullptr) return 0;
    const int loaded = marker_->LoadModel(fileName);
    if (loaded == 1) marker_->AddGround();
    return loaded;
}

void VehiclePreview::OnLayout() {
    Frame::OnLayout();
    if (width_ < 1 || height_ < 1) return;
    surface_.Resize(width_, height_);
    canvas_.SetTarget(&surface_);
    marker_->SetTarget(surface_.Pixels(), width_, height_);
    marker_->SetAnimation(&turntable_);
}

void VehiclePreview::Paint(Bitmap& target, const UiRect& clip) {
    Frame::Paint(target, clip);
    if (surface_.Pixels() == nullptr || !marker_->HasModel()) return;
    marker_->DrawModel();
    // The rasteriser leaves alpha 0 everywhere; what it drew is opaque.
    uint32_t* p = surface_.Pixels();
    for (int32_t i = 0, n = surface_.width * surface_.height; i < n; ++i) {
        if (p[i] != 0) p[i] |= 0xFF000000u;
    }
    Bitmap picture(surface_.width, surface_.height, surface_.pixels, 0, kBitmapOrdinary, false);
    BlendFrameZero(target, &picture, GetAbsolutePos(), clip);
}
