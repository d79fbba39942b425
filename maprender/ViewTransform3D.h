// The perspective map: the map plane seen through a camera raised behind the
// view centre and tilted toward the horizon, looking along the map's
// rotation. It keeps the camera, the ground quadrilateral the camera sees
// (the visible polygon that clipping cuts against), the horizon (the
// projected far edge, above which nothing is drawn) and the projection. The
// camera's geometry comes from mapdata/PerspectiveGeometry; this class fixes
// its parameters from the view's centre, scale, screen and tilt.
//
// Map units as in the flat view, z up. The camera frame has x to the right,
// y forward along the ground and z up. Points at or behind the eye have no
// screen position: WorldToScreen reports them far below the screen. UI
// thread only.
#pragma once

#include <cstdint>

#include "mapdata/PerspectiveGeometry.h"
#include "maprender/ViewTransform.h"

class ViewTransform3D : public ViewTransform {
public:
    static constexpr int32_t kDefaultOption = 10;
    // Where WorldToScreen puts points it cannot project (at or behind the
    // eye) and how far out projected coordinates may lie: both well inside
    // int32 so that callers may still add to them.
    static constexpr int32_t kOffScreen = 1 << 30;

    // The map view builds it with (50, 0).
    ViewTransform3D(int32_t tiltDegrees, int32_t rotationDegrees);

    // The scale of the last Update.
    int32_t GetScale() const override { return scaleSnapshot_; }
    void GetCameraGroundPoint(PointD& out) const override { out = eyeGround_; }
    // (ex, ey, D sin t, 0).
    void GetCameraPosition(Point4D& out) const override { out = eye_; }
    // {0, 0, width, height} with its top lowered to the horizon's row.
    void GetScreenRect(Rect& out) const override;
    // Clamped to 1 .. 89 degrees.
    void SetTilt(int32_t degrees) override;
    int32_t GetTilt() const override { return tilt_; }
    double GetTiltSin() const override { return tiltSin_; }
    double GetTiltCos() const override { return tiltCos_; }
    void WorldToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const override;
    // False for a point above the horizon, whose answer is then the ground
    // point two rows below the horizon in the same column.
    bool ScreenToWorld(int32_t sx, int32_t sy, int32_t& x, int32_t& y) const override;
    // The perspective view has no reference size: true, nothing written.
    bool ScreenToWorld2(int32_t rx, int32_t ry, int32_t& x, int32_t& y) const override;
    // False (and nothing changed) for an empty screen or a centre at a pole.
    bool Update() override;

    int32_t CameraDistance() const { return cameraDistance_; }
    double FarDistance() const { return camera_.farLimit; }
    // The ground quadrilateral in the camera frame and in map units.
    const Frustum& CameraFrame() const { return cameraFrame_; }
    const Frustum& MapFrame() const { return mapFrame_; }

    // A camera-frame vector turned into map orientation.
    PointD RotateToWorld(double x, double y) const;

private:
    void BuildFrustum();

    int32_t tilt_ = 1;
    int32_t cameraDistance_ = 0;
    PointD eyeGround_;
    Point4D eye_;
    CameraSetup camera_{1.0, 1.0, 1.0, 100.0, 0.0, 0.0};
    Frustum cameraFrame_{};
    Frustum mapFrame_{};
    Frustum marginFrame_{};
    Frustum visibleFrame_{};
    Frustum horizonFrame_{};
    int32_t scaleSnapshot_ = 0;
    double tiltSin_ = 0.0;
    double tiltCos_ = 1.0;
    double focalX_ = 0.0;
};
