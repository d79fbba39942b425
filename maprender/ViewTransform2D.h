#pragma once

#include "base/InvariantDivisor.h"
#include "maprender/ViewTransform.h"

// The flat top-down map: a rotated, latitude-corrected equirectangular
// projection of map units onto the screen. Its results are those of integer
// arithmetic (16.16 rotation with 64-bit products, one 64-bit division per
// axis). The divisors only change in Update, which prepares them once for
// all points (InvariantDivisor), with the results of plain division.
//
// Points within a reach of the centre (set in Update) take the same results
// in double precision where that is exact, one at a time in WorldToScreen and
// four at a time in WorldToScreenMany (two on processors without 256-bit
// vector registers): every product and sum is a multiple of 2^-16 below
// 2^53, each division is a product with the quotient of the divisor into its
// factor rounded up (exact truncation for dividends below 2^50), and no
// result leaves the 32 bits the integer form would wrap in. Points beyond
// the reach take the integer form.
//
// The scale is the number of metres shown by 48 reference pixels, measured
// along latitude 52 whatever the centre. The reference size is the screen
// size, or 0.6 × it on screens of at least 640 × 480 in either orientation, so
// a large screen shows the map larger at the same scale.
class ViewTransform2D : public ViewTransform {
public:
    ViewTransform2D() = default;

    void WorldToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const override;
    void WorldToScreenMany(const int32_t* in, int32_t* out, size_t count) const override;
    // Always true once the view has a screen; false only for an empty screen.
    bool ScreenToWorld(int32_t sx, int32_t sy, int32_t& x, int32_t& y) const override;
    bool ScreenToWorld2(int32_t rx, int32_t ry, int32_t& x, int32_t& y) const override;
    // A change that would leave a projection divisor at 0 (a visible area
    // narrower than one map unit, an empty screen, a centre within about 0.7
    // degrees of a pole) is refused: false, and the derived fields stay as
    // they were (the setters then restore what they stored).
    bool Update() override;

    // Centres the view on the rectangle (degrees) and returns the scale that
    // fills the reference width with its width; stores the scale but neither
    // clamps nor converts the centre nor updates: the caller applies it.
    int32_t FitWidth(double left, double top, double right, double bottom);

    // The unrotated visible rectangle in map units: centre ± half size.
    const Rect& BaseRect() const { return baseRect_; }
    int32_t Sine16() const { return sine16_; }
    int32_t Cosine16() const { return cosine16_; }

    // The reference size for a screen size.
    static void ReferenceSize(int32_t width, int32_t height, int32_t& rw, int32_t& rh);

private:
    struct Projection;
    // The integer form, for points beyond the reach.
    [[gnu::noinline]] void Project(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const;
    bool Unproject(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t& x, int32_t& y) const;
    // Prepares the divisors below from the base rectangle and the correction,
    // and the batch projection.
    void PrepareDivisors();
    void PrepareBatch();

    int32_t sine16_ = 0;
    int32_t cosine16_ = 65536;
    Rect baseRect_{0, 0, -1, -1};
    // The correction denominator, x1 - x0 and y1 - y0 of the base rectangle.
    InvariantDivisor byCorrection_{2};
    InvariantDivisor byWidth_{-1};
    InvariantDivisor byHeight_{-1};

    // The batch projection's values (see WorldToScreenMany); reach 0 when
    // no point may take it. It holds for the view fields it was made from,
    // which a setter whose update does not run (no coordinate system yet)
    // may have changed since.
    // The divisions are products with the quotients of the screen size by
    // the visible size (and of the correction) rounded up; the sums that
    // precede them carry 1.5 * 2^52, which the floor of the rotation adds.
    struct Batch {
        int32_t reach = 0;
        int32_t centreX = 0, centreY = 0, screenWidth = 0, screenHeight = 0, numerator = 0;
        double correction = 0, cosine = 0, sine = 0;
        double rounderLessLeft = 0, byWidth = 0, topAndRounder = 0, byHeight = 0;
    };
    // Whether the batch values still hold for the view's fields.
    bool BatchHolds() const {
        return batch_.reach > 0 && batch_.centreX == centreX_ && batch_.centreY == centreY_ &&
               batch_.screenWidth == screenWidth_ && batch_.screenHeight == screenHeight_ &&
               batch_.numerator == correctionNumerator_;
    }
    Batch batch_;
};
