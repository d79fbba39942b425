// The vehicle on the map: a map overlay that draws the chosen car model at
// the vehicle's position and heading after every map redraw. In the
// perspective view the model stands in the map's own 3D scene; on the flat
// map it is drawn into a small square off-screen image (redrawn only when
// the view rotation, the scale or the heading changed) that is blended onto
// the picture every frame; without a model a flat arrow is drawn instead.
// On the flat map both shrink from the street scales out, to half their size
// from 200 m on.
// The same marker, with an animation source, draws the turning model of
// the vehicle choice (VehiclePreview).
//
// The model file is a bare file name in the program's "cars" folder, taken
// from the setting MapVehiclePath: a value with a path separator or ".."
// loads no model (the arrow is drawn). A file that cannot be read is not
// tried again until LoadModel runs or the setting names another file.
//
// The render context, the settings and the animation are borrowed. UI
// thread only (the 3D rasteriser and the matrix stack are single-threaded).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/RasterTarget.h"
#include "graphics/Surface.h"
#include "maprender/MapOverlay.h"

class Geometry;
class Mesh3D;
class ModelObject;
class Rasterizer3D;
class SettingsStore;

// What turns and scales the model in the preview.
class VehicleAnimation {
public:
    virtual ~VehicleAnimation() = default;
    // The model was framed afresh: start over.
    virtual void Restart() = 0;
    // One step: the angles about x and y in degrees, and the three scales.
    virtual void Step(float& angleX, float& angleY, float& sx, float& sy, float& sz) = 0;
};

// A point of the arrow in map units.
struct ArrowPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const ArrowPoint&, const ArrowPoint&) = default;
};

// The arrow's three closed polygons in drawing order: the outline {tip,
// right wing, tail, left wing, tip}, the right half {tip, right wing, notch,
// tip} and the lower left piece {notch, tail, left wing, notch}, at the map
// position (px, py), with size unit d and the heading in degrees clockwise
// from north. Coordinates are rounded half up.
std::array<std::vector<ArrowPoint>, 3> BuildArrowPolygons(int32_t px, int32_t py, double d,
                                                          int32_t heading);

// Lays the off-screen image centred on (cx, cy) over the target, clipped to
// it: each colour byte moves towards the image's by its alpha; a pixel with
// alpha 0 and a non-zero red or green byte counts as opaque. The target's
// alpha bytes stay.
void BlendVehicleImage(const Surface& image, Surface& target, int32_t cx, int32_t cy);

class VehicleMarker : public MapOverlay {
public:
    // The model's colour and the arrow's right and left fill colours sit in
    // words 0, 2 and 3 of the four colour words.
    static constexpr int kModelColour = 0, kArrowRight = 2, kArrowLeft = 3;

    // Colours 0, flat map, no model, scales 1.0, no animation. kit may be
    // null (the marker then draws nothing).
    explicit VehicleMarker(RenderContext* kit);
    ~VehicleMarker() override;
    VehicleMarker(const VehicleMarker&) = delete;
    VehicleMarker& operator=(const VehicleMarker&) = delete;

    // MapOverlay: OnRedrawEnd sets the redraw flag, DrawOnScreen is Draw.
    void OnFrameStart() override {}
    void DrawOnMapImage() override {}
    void OnRedrawStart() override {}
    void OnRedrawEnd() override { redrawn_ = true; }
    void DrawOnScreen() override { Draw(); }
    // On the flat map, the box round what Draw draws (the model's pixels or
    // the arrow) turned along the heading on the screen; nothing in the
    // perspective view.
    int CoveredOutline(LabelPoint (&corners)[4]) override;

    // Where the model file is looked for: the folder holding "cars", and
    // the settings holding MapVehiclePath (both borrowed; none: no model).
    void SetModelSource(const std::string& programFolder, SettingsStore* settings);
    // Drops the model and the failure memory; then reads the named file of
    // the "cars" folder when the name is not empty. 1 when a model is
    // loaded, 0 otherwise (a refused name included).
    int LoadModel(const std::string& fileName);

    void SetPosition(double lon, double lat, int32_t heading);
    void GetPosition(double& lon, double& lat, int32_t& heading) const;
    void SetColours(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
    const std::array<uint32_t, 4>& Colours() const { return colours_; }
    void Set3D(bool on) { is3D_ = on; }
    void SetLarge(bool large) { large_ = large; }
    void SetAnimation(VehicleAnimation* animation) { fit_.animation = animation; }

    // Attaches the own rasteriser to a colour buffer, resets the fit and the
    // cache keys (and forgets the animation).
    void SetTarget(uint32_t* pixels, int32_t width, int32_t height);
    // Nothing when pixels is null or a size is not positive; else a new
    // rasteriser with a depth buffer of the same size over the pixels.
    void AttachRasteriser(uint32_t* pixels, int32_t width, int32_t height);
    // A square image of 128 pixels (large) or 64, with the own rasteriser
    // attached to it.
    void CreateOffscreenImage();
    void ReleaseOffscreenImage();

    // The overlay step: the model in the 3D scene, the off-screen image on
    // the flat map, or the arrow.
    void Draw();
    // Frames the current object and draws it turned by the animation into
    // the own rasteriser's target (the preview).
    void DrawModel();
    // Appends a small crossroads of 18 vertices and 10 faces to the current
    // object (the preview's ground).
    void AddGround();

    bool HasModel() const { return current_ >= 0 && current_ < int32_t(objects_.size()); }
    const ModelObject* CurrentObject() const;
    const Surface* OffscreenImage() const { return image_.get(); }
    bool IsAttached() const { return own_.attached; }
    int32_t AttachedWidth() const { return own_.width; }
    // Reads of the model file tried so far, and redraws of the off-screen
    // image; the angle the model was last turned by on the flat map.
    int32_t ModelReads() const { return modelReads_; }
    int32_t ImageRedraws() const { return imageRedraws_; }
    double LastTurn() const { return lastTurn_; }
    bool RedrawFlag() const { return redrawn_; }

private:
    struct OwnRasteriser {
        std::unique_ptr<Rasterizer3D> rasteriser;
        std::vector<uint32_t> depth;
        RasterTarget colourTarget, depthTarget;
        int32_t width = 0, height = 0;
        bool attached = false;
    };
    struct Fit {
        const ModelObject* fitted = nullptr;
        float cameraDistance = 0.0f;
        VehicleAnimation* animation = nullptr;
        float angleX = 0.0f, angleY = 0.0f;
        float sx = 1.0f, sy = 1.0f, sz = 1.0f;
    };
    void ResetFit();
    void ResetCacheKeys() { keyRotation_ = keyHeading_ = keyScale_ = -1; }
    void DropModel();
    void LoadFromSetting();
    void FitModel(const ModelObject& object);
    void DrawInScene();
    // The marker's point on the screen and its heading there (unit vector).
    struct ScreenPose {
        int32_t x = 0, y = 0;
        double ux = 0.0, uy = -1.0;
    };
    void EnsureModel();
    ScreenPose PoseOnScreen() const;
    // Draws the model into the off-screen image when the view's rotation,
    // the scale or the heading changed since it was last drawn.
    void RefreshImage(const ScreenPose& pose);
    void DrawOffscreen();
    // Each of the arrow's polygons on the screen, in drawing order.
    void TransformArrow(const std::function<void(size_t, const Geometry&)>& use);
    void DrawArrow();

    RenderContext* kit_;
    std::array<uint32_t, 4> colours_{};
    bool is3D_ = false;
    double lon_ = 0.0, lat_ = 0.0;
    int32_t heading_ = 0;
    bool redrawn_ = false;
    bool large_ = false;
    std::unique_ptr<Surface> image_;
    int32_t keyRotation_ = -1, keyHeading_ = -1, keyScale_ = -1;
    std::vector<std::unique_ptr<ModelObject>> objects_;
    int32_t loaded_ = 0;
    int32_t current_ = -1;
    OwnRasteriser own_;
    Fit fit_;
    std::string programFolder_;
    SettingsStore* settings_ = nullptr;
    // The setting value whose file could not be read; retried only when the
    // setting changes or LoadModel runs.
    bool failed_ = false;
    std::string failedName_;
    int32_t modelReads_ = 0;
    int32_t imageRedraws_ = 0;
    double lastTurn_ = 0.0;
};
