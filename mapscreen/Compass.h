// The two pieces that show the map's orientation: the compass button
// ("North"), whose two-coloured needle is turned against the map rotation
// and drawn over the button's face and under its icon, and the sky band,
// a map overlay that fills the perspective picture above the horizon with a
// skin image scrolling sideways as the map turns (six picture widths per
// turn). Neither draws anything the flat view does not need: the sky band
// stops where the view reports no ground edge below the top. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "graphics/Canvas.h"
#include "graphics/Surface.h"
#include "maprender/MapOverlay.h"
#include "ui/ImageButton.h"

// The needle angle for a view rotation: 360 - rotation brought into
// 0..359, rounded down to a multiple of 5.
int32_t CompassNeedleAngle(int32_t rotation);

// The needle's four polygons (north left, north right, south left, south
// right, each closed by its first point) at the angle for a w x h button, in
// pixels.
struct NeedlePoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const NeedlePoint&, const NeedlePoint&) = default;
};
std::array<std::array<NeedlePoint, 4>, 4> CompassNeedle(int32_t angle, int32_t w, int32_t h);

class CompassButton : public ImageButton {
public:
    // Push mode 1; angle 0; a 10 x 10 drawing surface until laid out.
    CompassButton(std::string text, int id, std::string name);

    void SetAngle(int32_t angle) { angle_ = angle; }
    int32_t Angle() const { return angle_; }
    // The ImageButton layout, then the needle surface follows a positive size.
    void OnLayout() override;
    // The face, the needle, then the icon, each blended over the button.
    void Paint(Bitmap& target, const UiRect& clip) override;
    // The needle as last drawn (tests, previews).
    const Surface& NeedleSurface() const { return surface_; }

private:
    void DrawNeedle();

    int32_t angle_ = 0;
    Surface surface_{10, 10};
    Canvas canvas_;
};

class CompassOverlay : public MapOverlay {
public:
    // context is borrowed and must outlive the overlay.
    explicit CompassOverlay(RenderContext* context) : context_(context) {}
    // Takes the handle over, giving back the image it replaces; an empty one
    // switches the band off.
    void SetImage(BitmapHandle& image);
    bool HasImage() const { return !image_.IsEmpty(); }
    void SetLarge(bool large) { large_ = large; }

    void OnFrameStart() override {}
    // Fills the picture from its top down to the horizon plus 8 pixels (16
    // on a large screen) with the image, its bottom row on the band's last
    // row, scrolled by the rotation.
    void DrawOnMapImage() override;
    void OnRedrawStart() override {}
    void OnRedrawEnd() override {}
    void DrawOnScreen() override {}

private:
    RenderContext* context_;
    BitmapHandle image_;
    bool large_ = false;
};
