#include "maprender/ViewTransform2D.h"

#include <cmath>

#include "mapdata/CoordinateSystem.h"

namespace {

// The longitude span whose length sets the scale, and the latitude it is
// measured at: the single-precision 0.1 widened, at 52 degrees north.
constexpr double kScaleSpanDegrees = 0.10000000149011612;
constexpr double kScaleLatitude = 52.0;

// ">> 16" of a 64-bit product, keeping bits 16..47.
int32_t Shift16(int64_t v) { return static_cast<int32_t>(v >> 16); }

}  // namespace

void ViewTransform2D::ReferenceSize(int32_t width, int32_t height, int32_t& rw, int32_t& rh) {
    rw = width;
    rh = height;
    if ((width > 639 && height > 479) || (width > 479 && height > 639)) {
        rw = static_cast<int32_t>(static_cast<double>(static_cast<float>(width)) * 0.6);
        rh = static_cast<int32_t>(static_cast<double>(static_cast<float>(height)) * 0.6);
    }
}

// The per-frame values of WorldToScreen copied out of the view, so that a
// loop over many points keeps them in registers: the points written may not
// alias them.
struct ViewTransform2D::Projection {
    int64_t sine, cosine, centreX, centreY, correction, x0, y1, width, height;
    InvariantDivisor byCorrection, byWidth, byHeight;

    explicit Projection(const ViewTransform2D& v)
        : sine(v.sine16_),
          cosine(v.cosine16_),
          centreX(v.centreX_),
          centreY(v.centreY_),
          correction(v.correctionNumerator_),
          x0(v.baseRect_.x0),
          y1(v.baseRect_.y1),
          width(v.screenWidth_),
          height(v.screenHeight_),
          byCorrection(v.byCorrection_),
          byWidth(v.byWidth_),
          byHeight(v.byHeight_) {}

    void Apply(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
        const int64_t dx = static_cast<int32_t>(int64_t{x} - centreX);
        const int64_t dy = static_cast<int32_t>(byCorrection.Divide(
            static_cast<int64_t>(static_cast<int32_t>(int64_t{y} - centreY)) * correction));
        const int32_t rx = Shift16(cosine * dx - sine * dy);
        const int32_t ry = Shift16(sine * dx + cosine * dy);
        sx = static_cast<int32_t>(byWidth.Divide((centreX + int64_t{rx} - x0) * width));
        sy = static_cast<int32_t>(byHeight.Divide((y1 - (centreY + int64_t{ry})) * height));
    }
};

void ViewTransform2D::WorldToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
    Projection(*this).Apply(x, y, sx, sy);
}

void ViewTransform2D::WorldToScreenMany(const int32_t* in, int32_t* out, size_t count) const {
    const Projection projection(*this);
    for (size_t i = 0; i < count; ++i) {
        const int32_t x = in[2 * i], y = in[2 * i + 1];
        projection.Apply(x, y, out[2 * i], out[2 * i + 1]);
    }
}

void ViewTransform2D::PrepareDivisors() {
    byCorrection_.Set(correctionDenominator_);
    byWidth_.Set(int64_t{baseRect_.x1} - baseRect_.x0);
    byHeight_.Set(int64_t{baseRect_.y1} - baseRect_.y0);
}

bool ViewTransform2D::Unproject(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t& x,
                                int32_t& y) const {
    if (w == 0 || h == 0) return false;
    const int64_t S = sine16_;
    const int64_t C = cosine16_;
    const int64_t a = int64_t{sx} - w / 2;
    const int64_t b = int64_t{sy} - h / 2;
    const int64_t hh = Shift16(S * a + C * b);
    const int64_t l = hh * correctionDenominator_ / correctionNumerator_;
    const int64_t x0 = baseRect_.x0, y0 = baseRect_.y0, x1 = baseRect_.x1, y1 = baseRect_.y1;
    x = static_cast<int32_t>(x0 + (x1 - x0) * (Shift16(C * a - S * b) + int64_t{w / 2}) / w);
    y = static_cast<int32_t>(y1 - (y1 - y0) * (l + h / 2) / h);
    return true;
}

bool ViewTransform2D::ScreenToWorld(int32_t sx, int32_t sy, int32_t& x, int32_t& y) const {
    return Unproject(sx, sy, screenWidth_, screenHeight_, x, y);
}

bool ViewTransform2D::ScreenToWorld2(int32_t rx, int32_t ry, int32_t& x, int32_t& y) const {
    return Unproject(rx, ry, referenceWidth_, referenceHeight_, x, y);
}

bool ViewTransform2D::Update() {
    if (cs_ == nullptr) return true;
    const double lon = centreLon_;
    const double lat = centreLat_;

    int32_t rw = 0, rh = 0;
    ReferenceSize(screenWidth_, screenHeight_, rw, rh);
    const double m =
        cs_->DistanceDegrees(lon, kScaleLatitude, lon + kScaleSpanDegrees, kScaleLatitude);
    const int32_t t = static_cast<int32_t>(int64_t{rw} * scale_ / 48);
    const double halfW = static_cast<double>(static_cast<float>(t) * 0.1f) / m * 0.5;
    const double halfH = rw != 0 ? static_cast<double>(rh) * halfW / static_cast<double>(rw) : 0.0;
    const int32_t den = static_cast<int32_t>(std::cos(lat * 0.017453292222222222) * 80.0);

    // Every divisor of the projections must stay non-zero; a change that would
    // break one leaves the view as it was.
    Rect base{cs_->ToUnits(lon - halfW), cs_->ToUnits(lat - halfH), cs_->ToUnits(lon + halfW),
              cs_->ToUnits(lat + halfH)};
    base.Normalize();
    if (screenWidth_ <= 0 || screenHeight_ <= 0 || rw <= 0 || rh <= 0 || base.x1 == base.x0 ||
        base.y1 == base.y0 || den == 0) {
        return false;
    }

    centreX_ = cs_->ToUnits(lon);
    centreY_ = cs_->ToUnits(lat);
    referenceWidth_ = rw;
    referenceHeight_ = rh;
    sine16_ = static_cast<int32_t>(rotationSin_ * 65536.0);
    cosine16_ = static_cast<int32_t>(rotationCos_ * 65536.0);
    SetVisibleArea(lon - halfW, lat - halfH, lon + halfW, lat + halfH);
    baseRect_ = visibleRect_;

    // The corners use the correction of the previous update; it is renewed last.
    visiblePolygon_.clear();
    const int32_t corners[4][2] = {{0, 0}, {0, rh}, {rw, rh}, {rw, 0}};
    for (const auto& c : corners) {
        int32_t x = 0, y = 0;
        ScreenToWorld2(c[0], c[1], x, y);
        visiblePolygon_.push_back(PointD{static_cast<double>(x), static_cast<double>(y)});
    }
    BuildVisibleEdges();
    ComputeVisibleBounds();

    correctionDenominator_ = den;
    correctionNumerator_ = 80;
    PrepareDivisors();
    return true;
}

int32_t ViewTransform2D::FitWidth(double left, double top, double right, double bottom) {
    int32_t rw = 0, rh = 0;
    ReferenceSize(screenWidth_, screenHeight_, rw, rh);
    const double hw = (right - left) * 0.5;
    centreLon_ = left + hw;
    centreLat_ = bottom + (top - bottom) * 0.5;
    if (cs_ == nullptr || rw <= 0) return scale_;
    const double m = cs_->DistanceDegrees(centreLon_, kScaleLatitude,
                                          centreLon_ + kScaleSpanDegrees, kScaleLatitude);
    scale_ = TruncateToInt32(m * hw * 19.99999970197678 / static_cast<double>(rw) * 48.0);
    return scale_;
}
