/*
 * Draws the vehicle in one of three ways: as a model inside the perspective scene, as a small
 * picture of that model blended onto the flat map, or as an arrow when there is no model or, on
 * the flat map, no offscreen image. The model is read late, from the setting, when a draw or an
 * outline query finds none loaded. The flat picture is kept until rotation, scale or heading
 * changes, or the cache keys are reset. Apart from this, SetTarget and DrawModel render the model
 * into pixels supplied by the caller.
 */
#include "mapscreen/VehicleMarker.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Canvas.h"
#include "graphics/MatrixStack.h"
#include "graphics/Mesh3D.h"
#include "graphics/ModelFile.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/RenderState3D.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/PlaneGeometry.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/OffsetPoint.h"
#include "maprender/ViewTransform.h"
#include "maprender/ViewTransform3D.h"

namespace {

constexpr double kMarkerPi = 3.14159265358979;
constexpr double kDegreesPerRadian = 57.29578;
constexpr uint32_t kStripColour = 0xFFC0C0C0u, kBlockColour = 0xFF146419u;

// Halves go towards positive infinity for negative numbers too: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double x) {
    const double r = std::floor(x);
    return static_cast<int32_t>(x - r >= 0.5 ? r + 1 : r);
}

// How large the vehicle is drawn on the flat map at a view scale, as a
// share of its full size: whole at the street (50 m and closer), shrinking
// with the square root of the scale to half from 200 m on, so that at the
// scales of driving and of the overview it leaves the route ahead in view.
float FlatVehicleSize(int32_t scale) {
    // The lower bound of 1 keeps zero and negative scales out of the division. Scale 100 gives the
    // square root of 0.5, about 0.71.
    return static_cast<float>(std::clamp(std::sqrt(50.0 / std::max(scale, 1)), 0.5, 1.0));
}

// A bare file name: no folder part, no way out of the folder.
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

// Turns a unit arrow that points north clockwise by the heading and scales it by d. With heading
// 90 and d 1 the tip (0, 20) lands at (px + 20, py), due east. Each polygon repeats its first
// point to close itself.
std::array<std::vector<ArrowPoint>, 3> BuildArrowPolygons(int32_t px, int32_t py, double d,
                                                          int32_t heading) {
    struct Unit {
        double x, y;
    };
    const Unit tip{0, 20}, right{10, -8}, notch{0, 2}, left{-10, -8}, tail{0, -3};
    const double h = heading * kMarkerPi / 180.0;
    const double c = std::cos(h), s = std::sin(h);
    auto place = [&](Unit u) {
        const double x = u.x * d, y = u.y * d;
        const double xr = x * c + y * s, yr = y * c - x * s;
        // y is pressed to two thirds after the turn, so the press acts along north and south
        // whatever the heading.
        return ArrowPoint{RoundHalfUp(px + xr), RoundHalfUp(py + yr * 0.66667)};
    };
    const ArrowPoint t = place(tip), r = place(right), n = place(notch), l = place(left),
                     a = place(tail);
    // The first polygon encloses the other two: DrawArrow paints it first as their backing, and
    // CoveredOutline measures it alone.
    return {std::vector<ArrowPoint>{t, r, a, l, t}, std::vector<ArrowPoint>{t, r, n, t},
            std::vector<ArrowPoint>{n, a, l, n}};
}

void BlendVehicleImage(const Surface& image, Surface& target, int32_t cx, int32_t cy) {
    if (image.Pixels() == nullptr || target.Pixels() == nullptr) return;
    const int32_t left = cx - image.width / 2, top = cy - image.height / 2;
    // Limits the loops to the part of the image on the target. An image 64 wide centred at x 10
    // has left -22, so columns 0 to 21 are skipped.
    const int32_t x0 = std::max(0, -left), y0 = std::max(0, -top);
    const int32_t x1 = std::min(image.width, target.width - left);
    const int32_t y1 = std::min(image.height, target.height - top);
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(image.Pixels() + y * image.width);
        uint8_t* d = reinterpret_cast<uint8_t*>(target.Pixels() + (top + y) * target.width + left);
        for (int32_t x = x0; x < x1; ++x) {
            const uint8_t* sp = s + 4 * x;
            uint8_t* dp = d + 4 * x;
            int64_t alpha = sp[3];
            // A pixel without alpha but with a value in either of its first two bytes counts as
            // opaque. CoveredOutline applies the same test, and the two must change together.
            if (alpha == 0 && (sp[0] != 0 || sp[1] != 0)) alpha = 255;
            // Alpha 255 gives exactly 65536, so an opaque pixel replaces the target's colour
            // fully. Alpha 128 gives 32896, which takes a byte from 0 towards 200 as far as 100.
            const int64_t t = alpha * 65536 / 255;
            for (int i = 0; i < 3; ++i) {
                dp[i] = static_cast<uint8_t>(dp[i] + ((t * (sp[i] - dp[i])) >> 16));
            }
        }
    }
}

VehicleMarker::VehicleMarker(RenderContext* kit) : kit_(kit) {}

VehicleMarker::~VehicleMarker() { DropModel(); }

void VehicleMarker::SetModelSource(const std::string& programFolder, SettingsStore* settings) {
    programFolder_ = programFolder;
    settings_ = settings;
}

// Setting loaded_ to 0 makes the next EnsureModel consult the setting again. The fitted pointer
// must go too: a later object could get the same address and FitModel would take it for already
// fitted.
void VehicleMarker::DropModel() {
    for (auto& o : objects_) o->Unload();
    objects_.clear();
    current_ = -1;
    fit_.fitted = nullptr;
    loaded_ = 0;
}

// Returns 1 when the file was read, else 0; the old model is gone either way. An empty name
// records no failure, so the next draw goes back to the setting.
int VehicleMarker::LoadModel(const std::string& fileName) {
    DropModel();
    ResetCacheKeys();
    failed_ = false;
    failedName_.clear();
    if (fileName.empty()) return 0;
    if (IsBareFileName(fileName)) {
        ++modelReads_;
        if (ReadModelFile(JoinPath(JoinPath(programFolder_, "cars"), fileName), objects_)) {
            loaded_ = 1;
            current_ = 0;
            return 1;
        }
    }
    // Remembering the name keeps LoadFromSetting from reading the same bad file at every draw.
    objects_.clear();
    failed_ = true;
    failedName_ = fileName;
    return 0;
}

void VehicleMarker::LoadFromSetting() {
    if (settings_ == nullptr) return;
    const std::string name = settings_->GetString(SettingSection::Map, SettingKey::MapVehiclePath);
    if (failed_ && name == failedName_) return;
    // Noted as a failure of the empty name, so later calls stop at the check above until the
    // setting holds another name.
    if (name.empty()) {
        failed_ = true;
        failedName_ = name;
        return;
    }
    LoadModel(name);
}

void VehicleMarker::SetPosition(double lon, double lat, int32_t heading) {
    lon_ = lon;
    lat_ = lat;
    heading_ = heading;
}

void VehicleMarker::GetPosition(double& lon, double& lat, int32_t& heading) const {
    lon = lon_;
    lat = lat_;
    heading = heading_;
}

void VehicleMarker::SetColours(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
    // The old and new colours must be compared before the assignment below.
    const std::array<uint32_t, 4> colours{c0, c1, c2, c3};
    // The flat map's picture of the model is drawn in the model's colour.
    if (colours != colours_) ResetCacheKeys();
    colours_ = colours;
}

const ModelObject* VehicleMarker::CurrentObject() const {
    return HasModel() ? objects_[static_cast<size_t>(current_)].get() : nullptr;
}

// The scales return to 1 because DrawModel applies them even without an animation.
void VehicleMarker::ResetFit() {
    fit_.fitted = nullptr;
    fit_.cameraDistance = 0.0f;
    fit_.angleX = fit_.angleY = 0.0f;
    fit_.sx = fit_.sy = fit_.sz = 1.0f;
}

void VehicleMarker::SetTarget(uint32_t* pixels, int32_t width, int32_t height) {
    AttachRasteriser(pixels, width, height);
    ResetFit();
    fit_.animation = nullptr;
    ResetCacheKeys();
}

// Builds a fresh rasteriser with one depth entry per pixel. A null buffer or an empty size changes
// nothing, so an earlier target stays in place.
void VehicleMarker::AttachRasteriser(uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    own_.rasteriser = std::make_unique<Rasterizer3D>();
    own_.depth.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    own_.colourTarget = RasterTarget{};
    own_.colourTarget.width = width;
    own_.colourTarget.height = height;
    own_.colourTarget.stride = width * 4;
    own_.colourTarget.bitsPerPixel = 32;
    own_.colourTarget.pixels = pixels;
    own_.depthTarget = own_.colourTarget;
    own_.depthTarget.pixels = own_.depth.data();
    own_.width = width;
    own_.height = height;
    own_.attached = own_.rasteriser->AttachTarget(&own_.colourTarget, &own_.depthTarget, 0);
}

// The rasteriser draws straight into the image's pixels, so the image must exist first and outlive
// its use there.
void VehicleMarker::CreateOffscreenImage() {
    const int32_t side = large_ ? 128 : 64;
    image_ = std::make_unique<Surface>(side, side);
    AttachRasteriser(image_->Pixels(), side, side);
    ResetFit();
}

void VehicleMarker::ReleaseOffscreenImage() {
    own_ = OwnRasteriser{};
    image_.reset();
    ResetFit();
}

// Picks an orthographic volume and a camera distance that take in the object, and remembers the
// object so that repeated draws skip the work.
void VehicleMarker::FitModel(const ModelObject& object) {
    if (fit_.fitted == &object || !own_.attached) return;
    // The largest coordinate of the part boxes as drawn: through the
    // object's transform, which also brings file units to map units.
    float m = 0.0f;
    const float* t = object.transform.m;
    for (int32_t i = 0; i < object.PartCount(); ++i) {
        const MeshBounds* b = object.PartAt(i)->GetBounds();
        if (b == nullptr) continue;
        // The three bits of k pick corner 0 or 1 for x, y and z, which visits all eight corners: k
        // = 5, binary 101, takes 1, 0 and 1.
        for (int k = 0; k < 8; ++k) {
            const float c[3] = {b->corners[k & 1].x, b->corners[(k >> 1) & 1].y,
                                b->corners[(k >> 2) & 1].z};
            for (int row = 0; row < 3; ++row) {
                const float v = t[4 * row] * c[0] + t[4 * row + 1] * c[1] + t[4 * row + 2] * c[2] +
                                t[4 * row + 3];
                m = std::max(m, std::fabs(v));
            }
        }
    }
    // Without any extent the volume would have no width.
    if (m <= 0.0f) m = 1.0f;
    float x0 = -m, x1 = m, y0 = -m, y1 = m;
    const float aspect = float(own_.width) / float(own_.height);
    // The shorter side of the target spans -m to m and the longer one is widened in proportion:
    // with m 10 on 200 by 100 pixels, grow is 10 and x runs from -20 to 20.
    if (aspect >= 1.0f) {
        const float grow = (2 * m * aspect - 2 * m) / 2;
        x0 -= grow;
        x1 += grow;
    } else {
        const float grow = (2 * m / aspect - 2 * m) / 2;
        y0 -= grow;
        y1 += grow;
    }
    own_.attached = own_.rasteriser->AttachTarget(&own_.colourTarget, &own_.depthTarget, 0);
    own_.rasteriser->SetOrthographic(x0, x1, y0, y1, own_.width, own_.height, 1.0f, 2000.0f);
    fit_.fitted = &object;
    fit_.cameraDistance = 2 * m;
    fit_.angleX = fit_.angleY = 0.0f;
    if (fit_.animation != nullptr) fit_.animation->Restart();
}

// Tries again at each call until a model is loaded; after that a changed setting is not looked at.
void VehicleMarker::EnsureModel() {
    if (loaded_ == 0) {
        current_ = -1;
        LoadFromSetting();
    }
}

// IsClipping tells the perspective scene from the flat map. The scene needs just the model, while
// the flat map also needs the attached offscreen image.
void VehicleMarker::Draw() {
    if (kit_ == nullptr || kit_->transformer == nullptr || kit_->canvas == nullptr) return;
    EnsureModel();
    const bool scene = kit_->transformer->IsClipping();
    if (HasModel() && scene) {
        DrawInScene();
    } else if (HasModel() && !scene && own_.attached && image_ != nullptr) {
        DrawOffscreen();
    } else {
        DrawArrow();
    }
}

// Gives the corners of a box round the drawn marker, turned along its heading, in screen pixels.
// Returns 4, or 0 with the corners untouched. It may render the cached picture before Draw does.
int VehicleMarker::CoveredOutline(LabelPoint (&corners)[4]) {
    // In the perspective scene the model stands in the map's own 3D picture;
    // the renderer keeps the names clear of a box round the vehicle there.
    if (kit_ == nullptr || kit_->transformer == nullptr || kit_->canvas == nullptr ||
        kit_->transformer->View() == nullptr || kit_->transformer->IsClipping()) {
        return 0;
    }
    EnsureModel();
    const ScreenPose pose = PoseOnScreen();
    // The drawn points as offsets from the marker's point, along its
    // heading (a) and across it (b).
    double a0 = 0.0, a1 = 0.0, b0 = 0.0, b1 = 0.0;
    bool any = false;
    const auto take = [&](double dx, double dy) {
        // With the heading straight up, (ux, uy) = (0, -1), the offset (3, -10) gives a = 10 ahead
        // and b = 3 to the right. The first point sets all four limits.
        const double a = dx * pose.ux + dy * pose.uy, b = dy * pose.ux - dx * pose.uy;
        a0 = any ? std::min(a0, a) : a, a1 = any ? std::max(a1, a) : a;
        b0 = any ? std::min(b0, b) : b, b1 = any ? std::max(b1, b) : b;
        any = true;
    };
    if (HasModel() && own_.attached && image_ != nullptr) {
        RefreshImage(pose);
        const Surface& image = *image_;
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* row = reinterpret_cast<const uint8_t*>(image.Pixels() + y * image.width);
            for (int32_t x = 0; x < image.width; ++x) {
                const uint8_t* p = row + 4 * x;
                // Drawn as BlendVehicleImage lays it: alpha, or red or green.
                if (p[3] == 0 && p[0] == 0 && p[1] == 0) continue;
                take(x - image.width / 2, y - image.height / 2);
            }
        }
    } else {
        TransformArrow([&](size_t polygon, const Geometry& g) {
            if (polygon != 0) return;
            for (int32_t i = 0; i < g.PointCount(); ++i) take(g.X(i) - pose.x, g.Y(i) - pose.y);
        });
    }
    if (!any) return 0;
    // A pixel's point is its top left corner: one more either way covers it.
    a0 -= 1.0, a1 += 1.0, b0 -= 1.0, b1 += 1.0;
    const double at[4][2] = {{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}};
    for (int i = 0; i < 4; ++i) {
        const double a = at[i][0], b = at[i][1];
        // Reverses the turn made in take: a = 10 and b = 3 with the heading up give (3, -10)
        // again.
        corners[i] = {pose.x + static_cast<int32_t>(std::lround(a * pose.ux - b * pose.uy)),
                      pose.y + static_cast<int32_t>(std::lround(a * pose.uy + b * pose.ux))};
    }
    return 4;
}

// Draws with the map canvas's rasteriser and the view's camera. When the view is not a 3D one or
// has no coordinate system, nothing is drawn, not even the arrow.
void VehicleMarker::DrawInScene() {
    auto* view = dynamic_cast<ViewTransform3D*>(kit_->transformer->View());
    if (view == nullptr || view->GetCoordinateSystem() == nullptr) return;
    Point4D eye;
    view->GetCameraPosition(eye);
    RenderState3D state = MakeModelRenderState();
    state.pose = CameraPose{float(view->GetTiltSin()),
                            float(view->GetTiltCos()),
                            float(view->RotationSin()),
                            float(view->RotationCos()),
                            float(eye.x),
                            float(eye.z),
                            float(eye.y)};
    state.zPivot = float(view->CentreY());
    state.zScale = 1.5f;
    state.fillMode = 2;
    state.farClip = false;
    state.blend = false;
    state.distanceFade = false;
    state.vertexTransform = static_cast<int32_t>(VertexTransform::kMatrix);
    state.useFixedColour = true;
    state.fixedColour = colours_[kModelColour];
    Rasterizer3D& r = kit_->canvas->Rasterizer3D();
    r.SetDepthRange(1.0f, float(view->FarDistance()));
    const double units = view->GetCoordinateSystem()->GetUnitsPerDegree();
    const float x = float(lon_ * units), y = float(lat_ * units);
    MatrixStack::LoadIdentity();
    MatrixStack::LoadCamera(state.pose);
    // y is stretched by 1.5 about zPivot, in step with zScale above: with the pivot at 1000, 1100
    // becomes 1150.
    MatrixStack::Translate(x, 0.0f, (y - state.zPivot) * 1.5f + state.zPivot);
    MatrixStack::RotateY(float(heading_));
    // The model grows in map units with the view's scale: 200 gives a factor of 2.
    const float s = float(view->GetScale()) * 0.01f;
    MatrixStack::Scale(s, s, s);
    ModelObject& object = *objects_[static_cast<size_t>(current_)];
    MatrixStack::Multiply(object.transform);
    object.Draw(state, r);
}

// Finds the marker's screen point and the unit vector of its heading there. Projecting a second
// point ahead brings in the view's rotation; 90 - heading turns a compass heading into an angle
// counted from east.
VehicleMarker::ScreenPose VehicleMarker::PoseOnScreen() const {
    ViewTransform* view = kit_->transformer->View();
    ScreenPose pose;
    int32_t s2x = 0, s2y = 0;
    view->DegreesToScreen(lon_, lat_, pose.x, pose.y);
    double plon = lon_, plat = lat_;
    OffsetPoint(lon_, lat_, 90.0 - heading_, view->GetScale(), &plon, &plat);
    view->DegreesToScreen(plon, plat, s2x, s2y);
    const double len = PlaneDistance(pose.x, pose.y, s2x, s2y);
    // If both points fall on one pixel there is no direction, and straight up is taken, since
    // screen y grows downwards.
    pose.ux = len > 0 ? (s2x - pose.x) / len : 0.0;
    pose.uy = len > 0 ? (s2y - pose.y) / len : -1.0;
    return pose;
}

// Position is not among the keys, as a move alone leaves the picture unchanged. Other changes to
// its look need ResetCacheKeys, as in SetColours and LoadModel.
void VehicleMarker::RefreshImage(const ScreenPose& pose) {
    ViewTransform* view = kit_->transformer->View();
    if (view->GetRotation() == keyRotation_ && view->GetScale() == keyScale_ &&
        heading_ == keyHeading_) {
        return;
    }
    keyRotation_ = view->GetRotation();
    keyScale_ = view->GetScale();
    keyHeading_ = heading_;
    // acos covers 0 to 180 degrees and the sign of uy picks the half; the clamp prevents NaN from
    // rounding past 1. Heading up gives 90, then 270, then 360, a full turn; heading right gives
    // 0, then 90.
    double a = std::acos(std::clamp(pose.ux, -1.0, 1.0)) * kDegreesPerRadian;
    if (pose.uy < 0) a = 360.0 - a;
    a += 90.0;
    lastTurn_ = a;
    ModelObject& object = *objects_[static_cast<size_t>(current_)];
    FitModel(object);
    RenderState3D state = MakeModelRenderState();
    state.fillMode = 0;
    state.pose = CameraPose{};
    state.vertexTransform = static_cast<int32_t>(VertexTransform::kMatrix);
    state.useFixedColour = true;
    state.fixedColour = colours_[kModelColour];
    MatrixStack::LoadIdentity();
    MatrixStack::Scale(0.9f, 0.9f, 0.9f);
    MatrixStack::Translate(0.0f, 0.0f, fit_.cameraDistance);
    const float size = FlatVehicleSize(view->GetScale());
    MatrixStack::Scale(size, size, size);
    MatrixStack::RotateX(-80.0f);
    MatrixStack::RotateY(float(a));
    // Zero fill leaves untouched pixels without alpha or colour, which BlendVehicleImage leaves
    // out.
    own_.rasteriser->FillColour(0);
    own_.rasteriser->ClearDepth(255);
    MatrixStack::Multiply(object.transform);
    object.Draw(state, *own_.rasteriser);
    ++imageRedraws_;
}

void VehicleMarker::DrawOffscreen() {
    const ScreenPose pose = PoseOnScreen();
    RefreshImage(pose);
    if (kit_->surface != nullptr) BlendVehicleImage(*image_, *kit_->surface, pose.x, pose.y);
}

// Passes each arrow polygon through the map's transformer to the callback. The geometry is valid
// just until ReleaseResults, so the callback must not keep it.
void VehicleMarker::TransformArrow(const std::function<void(size_t, const Geometry&)>& use) {
    GeometryTransformer& transformer = *kit_->transformer;
    ViewTransform* view = transformer.View();
    if (view == nullptr) return;
    const int32_t w = view->ScreenWidth(), h = view->ScreenHeight();
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view->ScreenToWorld(w / 2 - 50, h - 30, x1, y1);
    view->ScreenToWorld(w / 2 + 50, h - 30, x2, y2);
    // Counts the y difference one and a half times, which offsets the press to two thirds in
    // BuildArrowPolygons.
    y2 += (y2 - y1) / 2;
    // If 100 pixels cover 500 units, d is 10. On the flat map at scale 200 it falls to 10 * 0.6 *
    // 0.5 = 3, so the tip lies 60 units, about 12 pixels, ahead.
    double d = PlaneDistance(x1, y1, x2, y2) * 0.01 * 2.0;
    if (!transformer.IsClipping()) d *= 0.6 * FlatVehicleSize(view->GetScale());
    if (large_) d *= 2.0;
    const CoordinateSystem* cs = view->GetCoordinateSystem();
    if (cs == nullptr) return;
    const int32_t px = cs->ToUnits(lon_), py = cs->ToUnits(lat_);
    // Built eight times too large and shrunk again below, so the rounding inside costs at most a
    // sixteenth of a unit.
    const auto polygons = BuildArrowPolygons(px, py, d * 8.0, heading_);
    for (size_t i = 0; i < polygons.size(); ++i) {
        auto* g = new PolygonGeometry(static_cast<int32_t>(polygons[i].size()));
        for (const ArrowPoint& p : polygons[i]) {
            g->AppendPoint(RoundHalfUp(px + (p.x - px) * 0.125),
                           RoundHalfUp(py + (p.y - py) * 0.125));
        }
        // The transformer belongs to the shared render context, so the stretch is switched off
        // again right after this polygon.
        transformer.SetStretchY(true);
        transformer.TransformOwned(g);
        transformer.SetStretchY(false);
        if (transformer.Output() != nullptr) use(i, *transformer.Output());
        transformer.ReleaseResults();
    }
}

void VehicleMarker::DrawArrow() {
    // The enclosing polygon is painted first, in black, and the two coloured ones over it.
    const uint32_t colours[3] = {0, colours_[kArrowRight], colours_[kArrowLeft]};
    TransformArrow([&](size_t polygon, const Geometry& g) {
        GeometryStyle style;
        style.regionColour = static_cast<int32_t>(colours[polygon] & 0x00FFFFFFu);
        style.line.colour = style.regionColour;
        kit_->canvas->DrawGeometry(g, style, 0, 0, nullptr);
    });
}

// Renders into the attached target with fixed colouring off. It does not load a model itself and
// returns when none is there.
void VehicleMarker::DrawModel() {
    if (!HasModel() || !own_.attached || loaded_ == 0) return;
    ModelObject& object = *objects_[static_cast<size_t>(current_)];
    // Has to come before the animation step, because a new fit zeroes the angles and restarts the
    // animation.
    FitModel(object);
    RenderState3D state = MakeModelRenderState();
    state.fillMode = 0;
    state.useFixedColour = false;
    state.pose = CameraPose{};
    state.vertexTransform = static_cast<int32_t>(VertexTransform::kMatrix);
    own_.rasteriser->FillColour(0);
    own_.rasteriser->ClearDepth(255);
    MatrixStack::LoadIdentity();
    if (fit_.animation != nullptr) {
        fit_.animation->Step(fit_.angleX, fit_.angleY, fit_.sx, fit_.sy, fit_.sz);
    }
    MatrixStack::Scale(fit_.sx, fit_.sy, fit_.sz);
    MatrixStack::Translate(0.0f, 0.0f, fit_.cameraDistance + 2.0f);
    MatrixStack::RotateX(fit_.angleX);
    MatrixStack::RotateY(fit_.angleY);
    MatrixStack::Multiply(object.transform);
    object.Draw(state, *own_.rasteriser);
}

// Adds two crossing strips and two blocks to the current object as one more part, which is dropped
// with the model. Each call adds another.
void VehicleMarker::AddGround() {
    if (!HasModel()) return;
    // (x, north) pairs; the ground lies at height 1.0.
    static constexpr float kPlan[18][2] = {
        {-50, -800}, {50, -800}, {50, 800},   {-50, 800},              // north-south strip
        {-800, -50}, {800, -50}, {800, 50},   {-800, 50},              // east-west strip
        {-120, 70},  {-800, 70}, {-800, 800}, {-70, 800}, {-70, 120},  // north-west block
        {120, 70},   {800, 70},  {800, 800},  {70, 800},  {70, 120},   // north-east block
    };
    float points[18 * 3];
    for (int i = 0; i < 18; ++i) {
        points[3 * i] = kPlan[i][0];
        points[3 * i + 1] = 1.0f;
        points[3 * i + 2] = kPlan[i][1];
    }
    // Two triangles for each strip, then three for each five-cornered block, fanned from its first
    // corner, 8 or 13. The colours below follow this order: four strip faces, then six block
    // faces.
    static constexpr int32_t kFaces[30] = {0,  1,  2,  0,  2,  3,  4,  5,  6,  4,
                                           6,  7,  8,  9,  10, 8,  10, 11, 8,  11,
                                           12, 13, 14, 15, 13, 15, 16, 13, 16, 17};
    uint32_t colours[10];
    std::fill(colours, colours + 4, kStripColour);
    std::fill(colours + 4, colours + 10, kBlockColour);
    auto mesh = std::make_unique<Mesh3D>();
    mesh->SetVertices(points, 18);
    mesh->SetIndices(kFaces, 30);
    mesh->SetFaceColours(colours);
    objects_[static_cast<size_t>(current_)]->AddPart(std::move(mesh));
    // The ground reaches out to 800 and can enlarge the object's extent, so the view must be
    // fitted again.
    fit_.fitted = nullptr;
}
