#pragma once

#include <cstdint>

#include "mapdata/PlaneGeometry.h"
#include "mapdata/PointBuffer.h"

// The geometry of the perspective map view: a camera raised above the view
// centre and tilted toward the horizon, the points that bound what it sees,
// projection of camera-space points to the screen and casting a screen point
// back onto the ground. Camera space: x to the right, y forward along the
// ground, z up; the eye stands at (0, 0, h). Everything is double precision;
// w is carried along and is 0 in every point built here.

struct CameraSetup {
    double width = 0.0;      // W: width of the near rectangle
    double height = 0.0;     // H: its height
    double distance = 0.0;   // d: distance of the near rectangle in front of the eye
    double farLimit = 0.0;   // F: greatest ground depth shown beyond the near ground edge
    double eyeHeight = 0.0;  // h
    double tilt = 0.0;       // t: radians below the horizontal
};

struct Frustum {
    enum Slot {
        kFarLeft = 0,  // ground corners, z = 0
        kNearLeft = 1,
        kFarRight = 2,
        kNearRight = 3,
        kTopLeft = 4,  // the near rectangle, tilted
        kBottomLeft = 5,
        kMiddleLeft = 6,
        kTopRight = 7,
        kBottomRight = 8,
        kMiddleRight = 9,
        kEye = 10,
        kUnused = 11,
        kCentre = 12,  // centre of the near rectangle, tilted
        kSlotCount = 13,
    };
    Point4D points[kSlotCount];

    const Point4D& operator[](int slot) const { return points[slot]; }
    Point4D& operator[](int slot) { return points[slot]; }
};

// The value of a ray that never reaches the ground (z = 1 marks it).
inline constexpr Point4D kNoGroundHit{0.0, 0.0, 1.0, 0.0};

// Raises the eye to distance * sin(tilt) and stores the tilt. groundPosition,
// when given, receives the point of the ground under the eye: distance *
// cos(tilt) behind the centre, against the rotation (radians).
void PlaceCamera(CameraSetup& setup, double tilt, int32_t distance, double rotation, double centreX,
                 double centreY, PointD* groundPosition);

// Builds the frustum of the setup; the setup is copied into setupCopy in any
// case. Returns 0 with the frustum unchanged unless the tilt lies strictly
// between 0 and a right angle. The far ground corners are where the top rays
// meet the ground, but never more than F beyond the near edge: when the top
// rays miss the ground or reach beyond that, the far corners are placed F
// beyond the near edge along the middle ray.
int BuildFrustum(CameraSetup& setupCopy, const CameraSetup& setup, Frustum& frustum);

// Rotates the point about the horizontal axis through the eye by the angle of
// the given sine and cosine.
void TiltAboutEye(const CameraSetup& setup, Point4D& point, double sine, double cosine);

// Perspective division by the point's depth (its y): x to the right of the
// screen centre, z upward; the result goes to out and replaces the point.
void ProjectToScreen(Point4D& out, Point4D& point, int32_t centreX, int32_t centreY, double focalX,
                     int32_t focalY);

// The ground point (camera space) seen through the screen pixel (x, y) of a
// width x height screen, or kNoGroundHit above the horizon.
void ScreenToGround(Point4D& out, int32_t width, int32_t height, int32_t x, int32_t y,
                    const Frustum& frustum);

// Where the ray from ray.start through ray.end meets z = 0, or kNoGroundHit
// when it does not descend.
void RayToGround(Point4D& out, const SegmentPair& ray);
