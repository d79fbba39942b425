/*
 * Projects map points onto a tilted perspective screen and screen points back onto the ground.
 * Update derives the camera from centre, scale, screen size and tilt, then the ground
 * quadrilaterals, the horizon and the latitude correction. Both projection directions read these
 * results, so it has to run before them. ScreenToWorld takes the horizon's row from GetScreenRect,
 * which finds it by sending the far edge through WorldToScreen.
 */
#include "maprender/ViewTransform3D.h"

#include <algorithm>
#include <cmath>

#include "mapdata/CoordinateSystem.h"

namespace {

constexpr double kTransformPi = 3.14159265358979;
// Nearer than this (map units along the view) a point counts as at the eye.
constexpr double kLeastDepth = 1e-6;

// The clamp comes before the cast because converting a double outside the int32 range is
// undefined. The fraction is dropped toward zero, so -2.7 gives -2.
int32_t Truncate(double v) {
    const double limit = ViewTransform3D::kOffScreen;
    return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

}  // namespace

ViewTransform3D::ViewTransform3D(int32_t tiltDegrees, int32_t rotationDegrees) {
    // Set before the tilt, because SetTilt runs Update and BuildFrustum reads option_ for its
    // margin.
    option_ = kDefaultOption;
    SetTilt(tiltDegrees);
    SetRotation(rotationDegrees);
}

void ViewTransform3D::SetTilt(int32_t degrees) {
    tilt_ = std::clamp(degrees, 1, 89);
    camera_.tilt = tilt_ * kTransformPi * (1.0 / 180.0);
    tiltSin_ = std::sin(camera_.tilt);
    tiltCos_ = std::cos(camera_.tilt);
    Update();
}

// The inverse of the turn in WorldToScreen: with sine 1 and cosine 0, straight ahead (0, 1)
// becomes (1, 0) on the map.
PointD ViewTransform3D::RotateToWorld(double x, double y) const {
    return {x * rotationCos_ + y * rotationSin_, y * rotationCos_ - x * rotationSin_};
}

bool ViewTransform3D::Update() {
    if (cs_ == nullptr) return true;
    // The cosine of the latitude in eightieths, truncated: 49 at latitude 52, so offsets from the
    // centre stretch by 80/49. It is 0 once the cosine falls below 1/80; the test below then
    // returns before any field is written, which keeps the previous camera whole.
    const auto denominator =
        static_cast<int32_t>(std::cos(centreLat_ * 0.017453292222222222) * 80.0);
    if (screenWidth_ <= 0 || screenHeight_ <= 0 || denominator == 0) return false;
    centreX_ = cs_->ToUnits(centreLon_);
    centreY_ = cs_->ToUnits(centreLat_);
    scaleSnapshot_ = scale_;
    camera_.width = static_cast<double>(screenWidth_) / static_cast<double>(screenHeight_);
    focalX_ = static_cast<double>(screenWidth_) / camera_.width;
    cameraDistance_ = static_cast<int32_t>(static_cast<double>(cs_->GetUnitsPerDegree()) *
                                           (static_cast<double>(scale_) * 6e-05));
    if (scale_ <= 60) {
        camera_.farLimit = cameraDistance_ * 2.2;
    } else if (scale_ > 160) {
        camera_.farLimit = cameraDistance_ * 1.8;
    } else {
        camera_.farLimit = static_cast<double>(2 * cameraDistance_);
    }
    BuildFrustum();
    horizonFrame_ = mapFrame_;
    correctionDenominator_ = denominator;
    correctionNumerator_ = 80;
    return true;
}

void ViewTransform3D::BuildFrustum() {
    PlaceCamera(camera_, camera_.tilt, cameraDistance_, rotationRadians_, centreX_, centreY_,
                &eyeGround_);
    eye_ = Point4D{eyeGround_.x, eyeGround_.y, camera_.eyeHeight, 0.0};
    CameraSetup copy;
    ::BuildFrustum(copy, camera_, cameraFrame_);
    const auto toMap = [&](Frustum& f) {
        for (int i = Frustum::kFarLeft; i <= Frustum::kNearRight; ++i) {
            const PointD p = RotateToWorld(f[i].x, f[i].y);
            f[i].x = p.x + eyeGround_.x;
            f[i].y = p.y + eyeGround_.y;
        }
    };
    mapFrame_ = cameraFrame_;
    toMap(mapFrame_);
    marginFrame_ = cameraFrame_;
    if (scale_ > 200) {
        visibleFrame_ = mapFrame_;
    } else {
        // Close in, wide lines reach into the view from just outside it:
        // every corner moves out by twice the half line width.
        const double m = 2.0 * option_;
        // The corners move while still in the camera frame, where left, right, near and far lie
        // along the axes whatever the map's rotation. mapFrame_, which gives the horizon, stays
        // without the margin.
        marginFrame_[Frustum::kFarLeft].x -= m;
        marginFrame_[Frustum::kFarLeft].y += m;
        marginFrame_[Frustum::kNearLeft].x -= m;
        marginFrame_[Frustum::kNearLeft].y -= m;
        marginFrame_[Frustum::kFarRight].x += m;
        marginFrame_[Frustum::kFarRight].y += m;
        marginFrame_[Frustum::kNearRight].x += m;
        marginFrame_[Frustum::kNearRight].y -= m;
        visibleFrame_ = marginFrame_;
        toMap(visibleFrame_);
    }
    visiblePolygon_.clear();
    for (const int corner :
         {Frustum::kNearRight, Frustum::kFarRight, Frustum::kFarLeft, Frustum::kNearLeft}) {
        visiblePolygon_.push_back(PointD{visibleFrame_[corner].x, visibleFrame_[corner].y});
    }
    BuildVisibleEdges();
    ComputeVisibleBounds();
}

void ViewTransform3D::WorldToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
    // The corrected y may leave the int32 range far from the centre; it is
    // kept in 64 bits rather than wrapped onto the other side of the map.
    int64_t corrected = y;
    if (correctionEnabled_ && correctionDenominator_ != 0) {
        corrected = centreY_ + (int64_t{y} - centreY_) * correctionNumerator_ / correctionDenominator_;
    }
    const double dx = x - eyeGround_.x, dy = static_cast<double>(corrected) - eyeGround_.y,
                 dz = -camera_.eyeHeight;
    // First the turn about the vertical, then the tilt: p.y becomes the depth along the line of
    // sight. Straight below the eye, ahead is 0 and the depth is the eye height times the sine of
    // the tilt.
    const double across = rotationCos_ * dx - rotationSin_ * dy;
    const double ahead = rotationCos_ * dy + rotationSin_ * dx;
    Point4D p{across, tiltCos_ * ahead - tiltSin_ * dz, tiltSin_ * ahead + tiltCos_ * dz, 0.0};
    // Written as a negation so that a NaN depth also ends here.
    if (!(p.y > kLeastDepth)) {
        sx = screenCentreX_;
        sy = kOffScreen;
        return;
    }
    Point4D screen;
    ProjectToScreen(screen, p, screenCentreX_, screenCentreY_, focalX_, screenHeight_);
    sx = Truncate(screen.x);
    sy = Truncate(screen.y);
}

bool ViewTransform3D::ScreenToWorld(int32_t sx, int32_t sy, int32_t& x, int32_t& y) const {
    Point4D p;
    ScreenToGround(p, screenWidth_, screenHeight_, sx, sy, cameraFrame_);
    bool onGround = true;
    if (p.z == 1.0) {
        Rect r;
        GetScreenRect(r);
        ScreenToGround(p, screenWidth_, screenHeight_, sx, r.y0 + 2, cameraFrame_);
        onGround = false;
    }
    const PointD w = RotateToWorld(p.x, p.y);
    const double wx = w.x + eyeGround_.x, wy = w.y + eyeGround_.y;
    x = Truncate(wx);
    y = Truncate(wy);
    if (correctionEnabled_ && correctionNumerator_ != 0) {
        // Undoes the stretch of WorldToScreen. Both divisions drop the fraction, so a round trip
        // can lose a unit: with 80/49 an offset of 100 becomes 163 and comes back as 99.
        y = static_cast<int32_t>(centreY_ + (int64_t{y} - centreY_) * correctionDenominator_ /
                                                correctionNumerator_);
    }
    return onGround;
}

bool ViewTransform3D::ScreenToWorld2(int32_t, int32_t, int32_t&, int32_t&) const { return true; }

void ViewTransform3D::GetScreenRect(Rect& out) const {
    out = Rect{0, 0, screenWidth_, screenHeight_};
    out.Normalize();
    // The far corner is already in corrected units and WorldToScreen corrects its input, so the
    // correction is taken out first; applied twice, it would misplace the horizon.
    double hy = horizonFrame_[Frustum::kFarLeft].y;
    if (correctionEnabled_ && correctionNumerator_ != 0) {
        hy = static_cast<double>(static_cast<int32_t>(
            centreY_ + (static_cast<int64_t>(hy) - centreY_) * correctionDenominator_ /
                           correctionNumerator_));
    }
    int32_t sx = 0, sy = 0;
    WorldToScreen(Truncate(horizonFrame_[Frustum::kFarLeft].x), Truncate(hy), sx, sy);
    out.y0 = sy;
}
