#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapdata/PlaneGeometry.h"
#include "mapdata/PointBuffer.h"
#include "mapdata/Rect.h"

class CoordinateSystem;
class Geometry;

// What part of the map a view shows and how map units become screen pixels.
// It holds the state every projection shares (screen size, centre, scale,
// rotation, world bounds, the visible area); the projection itself and the
// recomputation of derived state belong to the flat and perspective
// subclasses. Every setter ends with Update, so the object is always
// consistent: when the projection refuses the result, the setter puts back
// what it stored and the view projects exactly as before.
//
// Degrees are doubles (x longitude, y latitude); map units are int32 through
// the coordinate system; screen pixels are int32 with y growing downwards.
class ViewTransform {
public:
    ViewTransform();
    virtual ~ViewTransform() = default;
    ViewTransform(const ViewTransform&) = delete;
    ViewTransform& operator=(const ViewTransform&) = delete;

    virtual int32_t GetScale() const { return scale_; }
    // The map point under the camera of a perspective view; (0, 0) here.
    virtual void GetCameraGroundPoint(PointD& out) const;
    virtual void GetCameraPosition(Point4D& out) const;
    virtual void SetOption(int32_t option) { option_ = option; }
    virtual int32_t GetOption() const { return option_; }
    // {0, 0, width, height}, normalised.
    virtual void GetScreenRect(Rect& out) const;
    // The compass direction shown at the top of the screen, whole degrees.
    virtual void SetRotation(int32_t degrees);
    virtual void SetTilt(int32_t degrees) { (void)degrees; }
    virtual int32_t GetTilt() const { return 0; }
    virtual double GetTiltSin() const { return 1.0; }
    virtual double GetTiltCos() const { return 0.0; }
    virtual void WorldToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const = 0;
    // WorldToScreen over count points stored as x, y pairs, with the same
    // answers; out may be in itself. One call per geometry instead of one per
    // point: the flat view projects the whole run with its per-frame values
    // held in registers.
    virtual void WorldToScreenMany(const int32_t* in, int32_t* out, size_t count) const;
    virtual bool ScreenToWorld(int32_t sx, int32_t sy, int32_t& x, int32_t& y) const = 0;
    // ScreenToWorld for a point given in reference-size pixels.
    virtual bool ScreenToWorld2(int32_t rx, int32_t ry, int32_t& x, int32_t& y) const = 0;
    // Moves the view so that the map point at the screen centre is drawn
    // fraction × height lower (the navigation layout puts the vehicle there).
    virtual void ShiftCentreVertically(float fraction);
    // Recomputes every derived field; does nothing without a coordinate system.
    // False when the projection refuses the current settings (derived fields
    // then stay as they were); true otherwise.
    virtual bool Update() = 0;

    void SetScreenSize(int32_t width, int32_t height);
    // Callers keep the scale at least 1.
    void SetScale(int32_t scale);
    // Not owned. Must be set before the centre or the world bounds. Kept even
    // when the view refuses to project with it; the other settings are not.
    void SetCoordinateSystem(CoordinateSystem* cs);
    // The centre is kept within the world bounds.
    void SetCentre(double lon, double lat);
    // Moves the centre by minus (dlon, dlat).
    void MoveCentre(double dlon, double dlat);
    // Copied as given: reversed bounds stay reversed.
    void SetWorldBounds(const RectD& bounds);

    // ScreenToWorld's answer; the degrees are written in any case.
    bool ScreenToDegrees(int32_t sx, int32_t sy, double& lon, double& lat) const;
    void DegreesToScreen(double lon, double lat, int32_t& sx, int32_t& sy) const;
    // Replaces every point of the geometry, in place, by its screen position.
    // Empty and unknown kinds are left alone.
    void TransformGeometry(Geometry& geometry) const;

    CoordinateSystem* GetCoordinateSystem() const { return cs_; }
    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }
    int32_t ScreenCentreX() const { return screenCentreX_; }
    int32_t ScreenCentreY() const { return screenCentreY_; }
    int32_t ReferenceWidth() const { return referenceWidth_; }
    int32_t ReferenceHeight() const { return referenceHeight_; }
    double CentreLon() const { return centreLon_; }
    double CentreLat() const { return centreLat_; }
    int32_t CentreX() const { return centreX_; }
    int32_t CentreY() const { return centreY_; }
    int32_t CorrectionNumerator() const { return correctionNumerator_; }
    int32_t CorrectionDenominator() const { return correctionDenominator_; }
    bool CorrectionEnabled() const { return correctionEnabled_; }
    void SetCorrectionEnabled(bool on) { correctionEnabled_ = on; }
    int32_t GetRotation() const { return rotation_; }
    double RotationSin() const { return rotationSin_; }
    double RotationCos() const { return rotationCos_; }
    // Bounding box of the visible polygon, in map units and in degrees.
    const Rect& VisibleRect() const { return visibleRect_; }
    const RectD& VisibleRectDegrees() const { return visibleRectDegrees_; }
    const RectD& WorldBounds() const { return worldBounds_; }
    // Corners of the area the screen shows, in map units, in order.
    const std::vector<PointD>& VisiblePolygon() const { return visiblePolygon_; }
    // The line through each corner and the next, the last joined to the first.
    const std::vector<Line>& VisibleEdges() const { return visibleEdges_; }

protected:
    // Stores the rectangle in degrees and in map units, both normalised.
    void SetVisibleArea(double minLon, double minLat, double maxLon, double maxLat);
    void BuildVisibleEdges();
    // The visible rectangle becomes the bounding box of the visible polygon.
    void ComputeVisibleBounds();
    void ClampCentre();

private:
    // What the setters store; put back whole when Update refuses a change.
    struct Settings {
        int32_t screenWidth, screenHeight, screenCentreX, screenCentreY;
        double centreLon, centreLat;
        int32_t centreX, centreY, scale;
        RectD worldBounds;
        int32_t rotation;
        double rotationRadians, rotationSin, rotationCos;
    };
    Settings SaveSettings() const;
    void RestoreSettings(const Settings& s);
    // Runs change, then Update; undoes change when Update refuses.
    template <typename Change>
    void Apply(Change change);

protected:
    std::vector<PointD> visiblePolygon_;
    std::vector<Line> visibleEdges_;
    CoordinateSystem* cs_ = nullptr;
    int32_t screenWidth_ = 100;
    int32_t screenHeight_ = 100;
    int32_t screenCentreX_ = 50;
    int32_t screenCentreY_ = 50;
    int32_t referenceWidth_ = 100;
    int32_t referenceHeight_ = 100;
    double centreLon_ = 0.0;
    double centreLat_ = 0.0;
    // Map-unit y differences are multiplied by numerator / denominator.
    int32_t correctionDenominator_ = 2;
    int32_t correctionNumerator_ = 3;
    int32_t centreX_ = 0;
    int32_t centreY_ = 0;
    int32_t scale_ = 100;
    Rect visibleRect_{0, 0, -1, -1};
    RectD visibleRectDegrees_{0.0, 0.0, -1.0, -1.0};
    RectD worldBounds_;
    bool correctionEnabled_ = true;
    int32_t rotation_ = 0;
    double rotationRadians_ = 0.0;
    double rotationSin_ = 0.0;
    double rotationCos_ = 1.0;
    int32_t option_ = 0;
};
