/*
 * Holds the projection-independent half of a map view: settings, world-bounds clamping, degree
 * conversions and the geometry of the visible area. The setters built on Apply change fields, run
 * the subclass's Update and roll back if it refuses. Conversions go through the virtual
 * WorldToScreen and ScreenToWorld, with the coordinate system translating between degrees and map
 * units. The protected helpers at the end serve Update, which must fill the visible polygon before
 * its edges and bounds are derived.
 */
#include "maprender/ViewTransform.h"

#include <cmath>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"

// The eastern limit is 190, not 180, so a centre at longitude 185 is kept rather than clamped.
ViewTransform::ViewTransform() : worldBounds_{-180.0, -90.0, 190.0, 90.0} {
    NormalizeRectD(worldBounds_);
}

void ViewTransform::GetCameraGroundPoint(PointD& out) const { out = PointD{0.0, 0.0}; }

void ViewTransform::GetCameraPosition(Point4D& out) const { out = Point4D{}; }

void ViewTransform::GetScreenRect(Rect& out) const {
    out = Rect{0, 0, screenWidth_, screenHeight_};
    out.Normalize();
}

// The initialiser is positional: its order must match the fields of Settings. Neighbours often
// share a type, so two swapped values would still compile.
ViewTransform::Settings ViewTransform::SaveSettings() const {
    return Settings{screenWidth_, screenHeight_,    screenCentreX_, screenCentreY_, centreLon_,
                    centreLat_,   centreX_,         centreY_,       scale_,         worldBounds_,
                    rotation_,    rotationRadians_, rotationSin_,   rotationCos_};
}

// The visible area and the coordinate system are not restored. That suffices because a refusing
// Update leaves the derived fields as they were.
void ViewTransform::RestoreSettings(const Settings& s) {
    screenWidth_ = s.screenWidth;
    screenHeight_ = s.screenHeight;
    screenCentreX_ = s.screenCentreX;
    screenCentreY_ = s.screenCentreY;
    centreLon_ = s.centreLon;
    centreLat_ = s.centreLat;
    centreX_ = s.centreX;
    centreY_ = s.centreY;
    scale_ = s.scale;
    worldBounds_ = s.worldBounds;
    rotation_ = s.rotation;
    rotationRadians_ = s.rotationRadians;
    rotationSin_ = s.rotationSin;
    rotationCos_ = s.rotationCos;
}

template <typename Change>
void ViewTransform::Apply(Change change) {
    const Settings saved = SaveSettings();
    // The change comes first because Update computes from the stored fields.
    change();
    if (!Update()) RestoreSettings(saved);
}

void ViewTransform::SetRotation(int32_t degrees) {
    Apply([&] {
        rotation_ = degrees;
        rotationRadians_ = static_cast<double>(degrees) * kPlanePi * (1.0 / 180.0);
        rotationSin_ = std::sin(rotationRadians_);
        rotationCos_ = std::cos(rotationRadians_);
    });
}

// With height 800, centre y 400 and fraction 0.25, y2 is 600; the centre then moves by minus the
// difference between the two points, so what was drawn at 400 appears at 600. Both points must be
// converted before MoveCentre alters the projection. Without a coordinate system all four values
// stay 0 and nothing shifts.
void ViewTransform::ShiftCentreVertically(float fraction) {
    double lon1 = 0.0, lat1 = 0.0, lon2 = 0.0, lat2 = 0.0;
    ScreenToDegrees(screenCentreX_, screenCentreY_, lon1, lat1);
    const int32_t y2 = static_cast<int32_t>(static_cast<float>(screenHeight_) * fraction +
                                            static_cast<float>(screenCentreY_));
    ScreenToDegrees(screenCentreX_, y2, lon2, lat2);
    MoveCentre(lon2 - lon1, lat2 - lat1);
}

void ViewTransform::SetScreenSize(int32_t width, int32_t height) {
    Apply([&] {
        screenWidth_ = width;
        screenHeight_ = height;
        // Integer halves: a width of 101 gives 50.
        screenCentreX_ = width / 2;
        screenCentreY_ = height / 2;
    });
}

void ViewTransform::SetScale(int32_t scale) {
    Apply([&] { scale_ = scale; });
}

void ViewTransform::SetCoordinateSystem(CoordinateSystem* cs) {
    // Kept even when the view cannot project with it yet (an empty screen):
    // undoing it would leave later setters nothing to compute with.
    cs_ = cs;
    // The result is ignored; a later setter runs Update again with the stored system.
    Update();
}

void ViewTransform::SetCentre(double lon, double lat) {
    Apply([&] {
        centreLon_ = lon;
        centreLat_ = lat;
        ClampCentre();
    });
}

void ViewTransform::MoveCentre(double dlon, double dlat) {
    Apply([&] {
        centreLon_ -= dlon;
        centreLat_ -= dlat;
        ClampCentre();
    });
}

void ViewTransform::SetWorldBounds(const RectD& bounds) {
    Apply([&] {
        worldBounds_ = bounds;
        // Pulls the current centre into the new bounds; a refusal restores both together.
        ClampCentre();
    });
}

// The lower limit is tested first, which matters for reversed bounds: with x0 = 10 and x1 = -10,
// longitude 0 becomes 10 and 20 becomes -10.
void ViewTransform::ClampCentre() {
    if (centreLon_ < worldBounds_.x0) {
        centreLon_ = worldBounds_.x0;
    } else if (centreLon_ > worldBounds_.x1) {
        centreLon_ = worldBounds_.x1;
    }
    if (centreLat_ < worldBounds_.y0) {
        centreLat_ = worldBounds_.y0;
    } else if (centreLat_ > worldBounds_.y1) {
        centreLat_ = worldBounds_.y1;
    }
    // The degrees are already clamped here, but the map units keep their old values until a
    // coordinate system exists.
    if (cs_ == nullptr) return;
    centreX_ = cs_->ToUnits(centreLon_);
    centreY_ = cs_->ToUnits(centreLat_);
}

bool ViewTransform::ScreenToDegrees(int32_t sx, int32_t sy, double& lon, double& lat) const {
    int32_t x = 0, y = 0;
    const bool ok = ScreenToWorld(sx, sy, x, y);
    // Without a coordinate system lon and lat keep the caller's values, so callers should
    // initialise them.
    if (cs_ != nullptr) {
        lon = cs_->ToDegrees(x);
        lat = cs_->ToDegrees(y);
    }
    return ok;
}

void ViewTransform::DegreesToScreen(double lon, double lat, int32_t& sx, int32_t& sy) const {
    if (cs_ == nullptr) return;
    WorldToScreen(cs_->ToUnits(lon), cs_->ToUnits(lat), sx, sy);
}

namespace {

void TransformPoints(const ViewTransform& view, Geometry& g) {
    const int32_t n = g.PointCount();
    if (n > 0) view.WorldToScreenMany(g.Begin(), g.Begin(), static_cast<size_t>(n));
}

}  // namespace

void ViewTransform::WorldToScreenMany(const int32_t* in, int32_t* out, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        // Both coordinates are read before either is written, since out may be the same array as
        // in.
        const int32_t x = in[2 * i], y = in[2 * i + 1];
        WorldToScreen(x, y, out[2 * i], out[2 * i + 1]);
    }
}

// The map coordinates are overwritten, so a second call would project screen positions as if they
// were map units.
void ViewTransform::TransformGeometry(Geometry& geometry) const {
    switch (geometry.Kind()) {
        case kGeometryPoint:
        case kGeometrySegment:
        case kGeometryPolyline:
        case kGeometryPolygon:
            TransformPoints(*this, geometry);
            break;
        case kGeometryMultiPolyline:
        case kGeometryMultiPolygon:
            for (int32_t i = 0; i < geometry.PartCount(); ++i) {
                // The parts belong to the geometry being changed in place.
                Geometry* part = const_cast<Geometry*>(geometry.PartAt(i));
                if (part != nullptr) TransformPoints(*this, *part);
            }
            break;
        default:
            break;
    }
}

// Needs a coordinate system, as does ComputeVisibleBounds.
void ViewTransform::SetVisibleArea(double minLon, double minLat, double maxLon, double maxLat) {
    visibleRectDegrees_ = RectD{minLon, minLat, maxLon, maxLat};
    NormalizeRectD(visibleRectDegrees_);
    visibleRect_ = Rect{cs_->ToUnits(minLon), cs_->ToUnits(minLat), cs_->ToUnits(maxLon),
                        cs_->ToUnits(maxLat)};
    visibleRect_.Normalize();
}

void ViewTransform::BuildVisibleEdges() {
    visibleEdges_.clear();
    const size_t n = visiblePolygon_.size();
    visibleEdges_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        visibleEdges_.push_back(
            LineThroughPoints(visiblePolygon_[i], visiblePolygon_[(i + 1) % n]));
    }
}

// Overwrites what SetVisibleArea stored, so a caller needing that rectangle must copy it first. An
// empty polygon leaves both rectangles unchanged.
void ViewTransform::ComputeVisibleBounds() {
    if (visiblePolygon_.empty()) return;
    const int32_t fx = TruncateToInt32(visiblePolygon_[0].x);
    const int32_t fy = TruncateToInt32(visiblePolygon_[0].y);
    // Starts from the first corner, so the box covers only real corners and not the origin or an
    // earlier area.
    Rect r{fx, fy, fx, fy};
    for (const PointD& p : visiblePolygon_) r.Extend(TruncateToInt32(p.x), TruncateToInt32(p.y));
    visibleRect_ = r;
    visibleRectDegrees_ = RectD{cs_->ToDegrees(r.x0), cs_->ToDegrees(r.y0), cs_->ToDegrees(r.x1),
                                cs_->ToDegrees(r.y1)};
    NormalizeRectD(visibleRectDegrees_);
}
