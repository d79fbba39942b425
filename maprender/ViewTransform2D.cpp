#include "maprender/ViewTransform2D.h"

#include <algorithm>
#include <cmath>

#include "mapdata/CoordinateSystem.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// floor(t) + 1.5 * 2^52 for a multiple t of 2^-16 below 2^31 in magnitude:
// t - 1/2 + 2^-17 is exact and never halfway between integers, so adding
// 1.5 * 2^52 rounds it to floor(t). The caller takes the constant off again
// together with the next addend, which is exact for integers below 2^51.
constexpr double kBelowHalf = -0.5 + 1.0 / 131072.0;
constexpr double kRounder = 6755399441055744.0;

}  // namespace

void ViewTransform2D::WorldToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
    if (BatchHolds()) {
        const Batch& b = batch_;
        // The differences wrap in 32 bits, as the integer form's do.
        const int32_t dxi = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(centreX_));
        const int32_t dyi = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(centreY_));
        if (dxi >= -b.reach && dxi <= b.reach && dyi >= -b.reach && dyi <= b.reach) {
            const double dx = dxi;
            const double dy = static_cast<int32_t>(dyi * b.correction);
            const double ux = b.cosine * dx - b.sine * dy + kBelowHalf + kRounder;
            const double uy = b.sine * dx + b.cosine * dy + kBelowHalf + kRounder;
            sx = static_cast<int32_t>((ux - b.rounderLessLeft) * b.byWidth);
            sy = static_cast<int32_t>((b.topAndRounder - uy) * b.byHeight);
            return;
        }
    }
    Project(x, y, sx, sy);
}

void ViewTransform2D::Project(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
    Projection(*this).Apply(x, y, sx, sy);
}

namespace {

// The batch form's kernels over whole groups of points (the batch values b,
// see PrepareBatch): each stops before the first group with a point beyond
// the reach and returns the number of points done. The same steps as
// WorldToScreen's, lane by lane.
#if defined(__SSE2__)
template <class Batch>
size_t ProjectPairs(const Batch& b, const int32_t* in, int32_t* out, size_t count) {
    const __m128i centre = _mm_set_epi32(b.centreY, b.centreY, b.centreX, b.centreX);
    // d lies within the reach when d + reach, as an unsigned number, is at
    // most 2 * reach: with the sign bit flipped, a signed comparison.
    const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(b.reach) + 0x80000000u));
    const __m128i limit =
        _mm_set1_epi32(static_cast<int32_t>(2 * static_cast<uint32_t>(b.reach) + 0x80000000u));
    const __m128d correction = _mm_set1_pd(b.correction);
    const __m128d cosine = _mm_set1_pd(b.cosine), sine = _mm_set1_pd(b.sine);
    const __m128d rounderLessLeft = _mm_set1_pd(b.rounderLessLeft), byWidth = _mm_set1_pd(b.byWidth);
    const __m128d topAndRounder = _mm_set1_pd(b.topAndRounder), byHeight = _mm_set1_pd(b.byHeight);
    const __m128d belowHalf = _mm_set1_pd(kBelowHalf), rounder = _mm_set1_pd(kRounder);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        // x0 y0 x1 y1 as x0 x1 y0 y1, less the centre with the wrap of the
        // 32-bit differences.
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i d = _mm_sub_epi32(_mm_shuffle_epi32(p, _MM_SHUFFLE(3, 1, 2, 0)), centre);
        if (_mm_movemask_epi8(_mm_cmpgt_epi32(_mm_add_epi32(d, bias), limit)) != 0) break;
        const __m128d dx = _mm_cvtepi32_pd(d);
        const __m128d dy = _mm_cvtepi32_pd(
            _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(d, d)), correction)));
        const __m128d ux = _mm_add_pd(
            _mm_add_pd(_mm_sub_pd(_mm_mul_pd(cosine, dx), _mm_mul_pd(sine, dy)), belowHalf), rounder);
        const __m128d uy = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(sine, dx), _mm_mul_pd(cosine, dy)), belowHalf), rounder);
        const __m128i sx = _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(ux, rounderLessLeft), byWidth));
        const __m128i sy = _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(topAndRounder, uy), byHeight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(sx, sy));
    }
    return i;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define TROVIKA_FOUR_LANES 1
// Four points at a time where the processor has the wider registers (asked
// once, at the first batch).
bool HasFourLanes() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

template <class Batch>
[[gnu::target("avx2")]] size_t ProjectFours(const Batch& b, const int32_t* in, int32_t* out,
                                            size_t count) {
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i centre = _mm256_setr_epi32(b.centreX, b.centreX, b.centreX, b.centreX, b.centreY,
                                             b.centreY, b.centreY, b.centreY);
    const __m256i bias =
        _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(b.reach) + 0x80000000u));
    const __m256i limit =
        _mm256_set1_epi32(static_cast<int32_t>(2 * static_cast<uint32_t>(b.reach) + 0x80000000u));
    const __m256d correction = _mm256_set1_pd(b.correction);
    const __m256d cosine = _mm256_set1_pd(b.cosine), sine = _mm256_set1_pd(b.sine);
    const __m256d rounderLessLeft = _mm256_set1_pd(b.rounderLessLeft);
    const __m256d byWidth = _mm256_set1_pd(b.byWidth);
    const __m256d topAndRounder = _mm256_set1_pd(b.topAndRounder);
    const __m256d byHeight = _mm256_set1_pd(b.byHeight);
    const __m256d belowHalf = _mm256_set1_pd(kBelowHalf), rounder = _mm256_set1_pd(kRounder);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // Four x then four y, less the centre with the 32-bit wrap.
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * i));
        const __m256i d = _mm256_sub_epi32(_mm256_permutevar8x32_epi32(p, order), centre);
        const __m256i beyond = _mm256_cmpgt_epi32(_mm256_add_epi32(d, bias), limit);
        if (!_mm256_testz_si256(beyond, beyond)) break;
        const __m256d dx = _mm256_cvtepi32_pd(_mm256_castsi256_si128(d));
        const __m256d dy = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1)), correction)));
        const __m256d ux = _mm256_add_pd(
            _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(cosine, dx), _mm256_mul_pd(sine, dy)), belowHalf),
            rounder);
        const __m256d uy = _mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(sine, dx), _mm256_mul_pd(cosine, dy)), belowHalf),
            rounder);
        const __m128i sx = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(ux, rounderLessLeft), byWidth));
        const __m128i sy =
            _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(topAndRounder, uy), byHeight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(sx, sy));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(sx, sy));
    }
    return i;
}
#endif

}  // namespace

void ViewTransform2D::WorldToScreenMany(const int32_t* in, int32_t* out, size_t count) const {
    size_t i = 0;
#if defined(__SSE2__) || defined(TROVIKA_FOUR_LANES)
    if (BatchHolds()) {
        size_t group = 2;
#if defined(TROVIKA_FOUR_LANES)
        const bool four = HasFourLanes();
        if (four) group = 4;
#endif
        for (;;) {
#if defined(TROVIKA_FOUR_LANES)
            if (four) {
                i += ProjectFours(batch_, in + 2 * i, out + 2 * i, count - i);
            } else {
                i += ProjectPairs(batch_, in + 2 * i, out + 2 * i, count - i);
            }
#else
            i += ProjectPairs(batch_, in + 2 * i, out + 2 * i, count - i);
#endif
            if (i + group > count) break;
            // A group with a point beyond the reach: the integer form.
            for (const size_t end = i + group; i < end; ++i) {
                const int32_t x = in[2 * i], y = in[2 * i + 1];
                Project(x, y, out[2 * i], out[2 * i + 1]);
            }
        }
    }
#endif
    for (; i < count; ++i) {
        const int32_t x = in[2 * i], y = in[2 * i + 1];
        WorldToScreen(x, y, out[2 * i], out[2 * i + 1]);
    }
}

void ViewTransform2D::PrepareDivisors() {
    byCorrection_.Set(correctionDenominator_);
    byWidth_.Set(int64_t{baseRect_.x1} - baseRect_.x0);
    byHeight_.Set(int64_t{baseRect_.y1} - baseRect_.y0);
    PrepareBatch();
}

namespace {

// a / b rounded up, for integers 0 <= a and 1 <= b < 2^50: for any integer n
// with |n| * a < 2^50 the product n * r, rounded to nearest, truncates to
// n * a / b as the "/" operator gives it. (r exceeds a / b by less than
// a / b * 2^-51, so n * r exceeds n * a / b by less than 1 / (2b), and its
// rounding adds less than (n * a / b + 1) * 2^-53, together below the 1 / b
// that separates n * a / b from the next integer; it is never below n * a / b,
// nor below the integer under it, which is a double.) Truncation toward zero
// makes the same hold for negative n.
double RatioUp(double a, double b) { return a == 0 ? 0.0 : std::nextafter(a / b, 2.0 * (a / b)); }

}  // namespace

// The reach: the largest r such that for |dx|, |dy| <= r every value of the
// projection stays below the bounds the batch form needs (2^50 for
// dividends, 2^30 for quotients and shifted sums), with room to spare.
void ViewTransform2D::PrepareBatch() {
    batch_ = Batch{};
    const double den = correctionDenominator_;
    const double num = std::abs(double(correctionNumerator_));
    const double w = screenWidth_, h = screenHeight_;
    const double wd = double(baseRect_.x1) - baseRect_.x0, hd = double(baseRect_.y1) - baseRect_.y0;
    if (den < 1 || wd < 1 || hd < 1 || w < 1 || h < 1) return;
    const double left = double(centreX_) - baseRect_.x0, top = double(baseRect_.y1) - centreY_;
    constexpr double kQuotients = 1073741824.0;  // 2^30
    constexpr double kDividends = 1125899906842624.0;  // 2^50
    // Shifted sums: at most |dx| + |dy * num / den| + 1.
    double sums = kQuotients;
    sums = std::min(sums, kDividends / w - std::abs(left));
    sums = std::min(sums, (kQuotients - 2) * wd / w - std::abs(left));
    sums = std::min(sums, kDividends / h - std::abs(top));
    sums = std::min(sums, (kQuotients - 2) * hd / h - std::abs(top));
    double reach = (sums - 4) / (1 + num / den);
    reach = std::min(reach, (kQuotients - 2) * den / std::max(num, 1.0));
    reach = std::min(reach, kDividends / std::max(num, 1.0) / 2);
    if (!(reach >= 1)) return;
    batch_.reach = int32_t(std::min(reach, kQuotients));
    batch_.centreX = centreX_;
    batch_.centreY = centreY_;
    batch_.screenWidth = screenWidth_;
    batch_.screenHeight = screenHeight_;
    batch_.numerator = correctionNumerator_;
    batch_.correction = std::copysign(RatioUp(num, den), double(correctionNumerator_));
    batch_.cosine = cosine16_ / 65536.0;
    batch_.sine = sine16_ / 65536.0;
    batch_.rounderLessLeft = kRounder - left;
    batch_.byWidth = RatioUp(w, wd);
    batch_.topAndRounder = kRounder + top;
    batch_.byHeight = RatioUp(h, hd);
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
