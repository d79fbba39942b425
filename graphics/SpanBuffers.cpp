// The span-buffer apparatus of ScanRasterizer: per-row left and right span
// entries, the edge walkers that fill them, the span fillers that draw them
// (depth-tested) and the fill-mode switch that installs both.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "graphics/ScanRasterizer.h"

namespace {

// 16.16 to the nearest whole number, halves upwards: 2.5 gives 3, -1.5 gives -1. The 64-bit sum
// cannot overflow near INT32_MAX.
int32_t Round16(int32_t v) { return static_cast<int32_t>((int64_t{v} + 0x8000) >> 16); }

uint32_t Byte(uint32_t word, int k) { return (word >> (8 * k)) & 0xFF; }

// c + ((m + (m >> 8) + 128) >> 8), m = (d - c) * w: c moved towards d by w.
uint32_t Mix(uint32_t c, uint32_t d, int32_t w) {
    // Signed, because d may be below c; a negative step wraps back correctly under the & 0xFF. w 0
    // returns c and w 255 exactly d: for c 0 and d 255, m is 65025, and (65025 + 254 + 128) >> 8
    // is 255.
    const int32_t m = (static_cast<int32_t>(d) - static_cast<int32_t>(c)) * w;
    return (c + static_cast<uint32_t>((m + (m >> 8) + 128) >> 8)) & 0xFF;
}

bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

// Resets the routines to flat filling, outside crossing mode. The two buffers exist together or
// not at all: after a failed allocation, a negative count or one of 2^28 and more, both are null
// and Walk and FillSpans do nothing.
void ScanRasterizer::CreateSpanBuffers(int32_t rows) {
    FreeSpanBuffers();
    if (rows >= 0 && rows < (1 << 28)) {
        leftSpans_.reset(new (std::nothrow) SpanEntry[static_cast<size_t>(rows)]);
        rightSpans_.reset(new (std::nothrow) SpanEntry[static_cast<size_t>(rows)]);
        if (leftSpans_ == nullptr || rightSpans_ == nullptr) FreeSpanBuffers();
    }
    walker_ = defaultWalker_ = SpanRoutine::kWalkEdge;
    clippedWalker_ = SpanRoutine::kWalkEdgeClipped;
    spanFiller_ = defaultSpanFiller_ = SpanRoutine::kFillSpansFlat;
    clippedSpanFiller_ = SpanRoutine::kFillSpansFlatClipped;
    defaultTranslucentFiller_ = SpanRoutine::kFillSpansTranslucent;
    maxRow_ = 0;
    minRow_ = rows;
    rows_ = rows;
    textureMode_ = 0;
    crossingMode_ = 0;
}

void ScanRasterizer::FreeSpanBuffers() {
    leftSpans_.reset();
    rightSpans_.reset();
}

// Works as a state machine: textureMode_ is 0 for flat, 1 for textured, 2 for modulated, and
// crossingMode_ overrides it. Mode 0 only arms texturing; 2 or 3 must follow to install the
// routines. While crossing is on, 1 and 2 install kNone and 3 to 5 do nothing; mode 7 ends it.
void ScanRasterizer::SetFillMode(int32_t mode, int32_t) {
    const bool crossing = crossingMode_ != 0;
    auto setFour = [&](SpanRoutine w, SpanRoutine cw, SpanRoutine f, SpanRoutine cf) {
        walker_ = w;
        clippedWalker_ = cw;
        spanFiller_ = f;
        clippedSpanFiller_ = cf;
    };
    constexpr SpanRoutine kNone = SpanRoutine::kNone;
    switch (mode) {
        case 0:
            textureMode_ = 1;
            break;
        case 1:
            textureMode_ = 0;
            if (crossing) {
                setFour(kNone, kNone, kNone, kNone);
            } else {
                setFour(SpanRoutine::kWalkEdge, SpanRoutine::kWalkEdgeClipped,
                        SpanRoutine::kFillSpansFlat, SpanRoutine::kFillSpansFlatClipped);
            }
            break;
        case 2:
            // Ignored until mode 0 has armed texturing; after mode 3 it returns from modulated to
            // plain texturing.
            if (textureMode_ == 0) break;
            textureMode_ = 1;
            if (crossing) {
                setFour(kNone, kNone, kNone, kNone);
            } else if (bilinear_) {
                setFour(SpanRoutine::kWalkEdgeUV, SpanRoutine::kWalkEdgeUVClipped,
                        SpanRoutine::kFillSpansBilinear, SpanRoutine::kFillSpansBilinearClipped);
            } else {
                setFour(SpanRoutine::kWalkEdgeUV, SpanRoutine::kWalkEdgeUVClipped,
                        SpanRoutine::kFillSpansTextured, SpanRoutine::kFillSpansTexturedClipped);
            }
            break;
        case 3:
            if (textureMode_ == 0 || crossing) break;
            // Only the unclipped pair is replaced; the clipped pair stays as earlier modes left
            // it.
            walker_ = SpanRoutine::kWalkEdgeUV;
            spanFiller_ = SpanRoutine::kFillSpansModulated;
            textureMode_ = 2;
            break;
        case 4:
        case 5: {
            if (crossing) break;
            // Mode 4 picks the blending filler that matches textureMode_, 5 an opaque one; the
            // walkers stay.
            const bool on = mode == 4;
            if (textureMode_ == 0) {
                spanFiller_ = on ? SpanRoutine::kFillSpansTranslucent : SpanRoutine::kFillSpansFlat;
            } else if (textureMode_ == 1) {
                spanFiller_ =
                    on ? SpanRoutine::kFillSpansTexturedAlpha : SpanRoutine::kFillSpansTextured;
            } else if (textureMode_ == 2) {
                spanFiller_ =
                    on ? SpanRoutine::kFillSpansModulatedAlpha : SpanRoutine::kFillSpansModulated;
            }
            break;
        }
        case 7:
            setFour(SpanRoutine::kWalkEdge, SpanRoutine::kWalkEdgeClipped,
                    SpanRoutine::kFillSpansFlat, SpanRoutine::kFillSpansFlatClipped);
            textureMode_ = 0;
            crossingMode_ = 0;
            break;
        case 8:
            crossingWalker_ = SpanRoutine::kInsertCrossings;
            crossingFiller_ = SpanRoutine::kFillCrossingSpans;
            textureMode_ = 0;
            setFour(kNone, kNone, kNone, kNone);
            crossingMode_ = 1;
            break;
        case 9:
            SetBilinear(1);
            break;
        case 10:
            SetBilinear(0);
            break;
        default:  // 6 and unknown modes
            break;
    }
}

// Compares rounded rows, not raw 16.16 values: 1 when a comes before b, -1 when both round to the
// same row, 0 when a comes after. So 2.25 and 1.75 both round to 2 and give -1.
int ScanRasterizer::CompareRows(const int32_t* a, const int32_t* b) {
    const int32_t ra = Round16(*a), rb = Round16(*b);
    if (ra < rb) return 1;
    return ra == rb ? -1 : 0;
}

// Powers of two let size - 1 serve as a wrap mask: at width 64, column 65 becomes 1 and -1 becomes
// 63. A refused texture leaves the former one in place. Only the pointer is kept, so the texels
// must outlive their use.
bool ScanRasterizer::SetTexture(const uint32_t* texels, int32_t width, int32_t height) {
    if (texels == nullptr || !IsPowerOfTwo(width) || !IsPowerOfTwo(height)) return false;
    texels_ = texels;
    textureWidth_ = width;
    uMask_ = width - 1;
    vMask_ = height - 1;
    return true;
}

// Does not test texels_; FillSpans does so before it shades.
uint32_t ScanRasterizer::Texel(int32_t u, int32_t v) const {
    return texels_[((u >> 16) & uMask_) + textureWidth_ * ((v >> 16) & vMask_)];
}

uint32_t ScanRasterizer::SampleBilinear(int32_t u, int32_t v) {
    if (texels_ == nullptr) return 0;
    const int32_t iu = (u >> 16) & uMask_, iv = (v >> 16) & vMask_;
    // The neighbours wrap too, so the last column blends with the first.
    const int32_t iu1 = (iu + 1) & uMask_, iv1 = (iv + 1) & vMask_;
    const int64_t fu = u & 0xFFFF, fv = v & 0xFFFF;
    // The products reach 65536 * 65536, hence 64 bits. With fu 32768 and fv 0, w00 and w10 are
    // 32768 each, so channels 100 and 200 give 150.
    const int64_t w00 = (65536 - fu) * (65536 - fv) / 65536;
    const int64_t w10 = fu * (65536 - fv) / 65536;
    const int64_t w01 = (65536 - fu) * fv / 65536;
    const int64_t w11 = fu * fv / 65536;
    const uint32_t t00 = texels_[iu + textureWidth_ * iv];
    const uint32_t t10 = texels_[iu1 + textureWidth_ * iv];
    const uint32_t t01 = texels_[iu + textureWidth_ * iv1];
    const uint32_t t11 = texels_[iu1 + textureWidth_ * iv1];
    uint32_t out = 0;
    // Only the low three bytes are blended; the result's alpha is 0.
    for (int k = 0; k < 3; ++k) {
        const int64_t sum =
            Byte(t00, k) * w00 + Byte(t10, k) * w10 + Byte(t01, k) * w01 + Byte(t11, k) * w11;
        out |= (static_cast<uint32_t>(sum >> 16) & 0xFF) << (8 * k);
    }
    return out;
}

void ScanRasterizer::RunWalker(const EdgeWalk& walk, int side, bool clipped) {
    Walk(clipped ? clippedWalker_ : walker_, walk, side);
}

void ScanRasterizer::RunSpanFiller(int32_t minRow, int32_t maxRow, bool clipped) {
    FillSpans(clipped ? clippedSpanFiller_ : spanFiller_, minRow, maxRow);
}

// Interpolates one edge into a side's buffer, one entry per row. Side 1 fills the left buffer with
// rows counting down, any other side the right buffer with rows counting up. Routines that are not
// edge walkers, kNone among them, write nothing.
void ScanRasterizer::Walk(SpanRoutine walker, const EdgeWalk& walk, int side) {
    const bool uv = walker == SpanRoutine::kWalkEdgeUV || walker == SpanRoutine::kWalkEdgeUVClipped;
    const bool clipped =
        walker == SpanRoutine::kWalkEdgeClipped || walker == SpanRoutine::kWalkEdgeUVClipped;
    if (!uv && !clipped && walker != SpanRoutine::kWalkEdge) return;
    SpanEntry* spans = side == 1 ? leftSpans_.get() : rightSpans_.get();
    if (spans == nullptr) return;
    const int32_t step = side == 1 ? -1 : 1;
    const int64_t count = walk.rowCount;
    // An edge without rows gets slope 0 instead of a division by zero. From x0 10 to x1 20 over 4
    // rows the slope is 163840, or 2.5 pixels a row.
    auto per = [&](int64_t from, int64_t to) {
        return count > 0 ? static_cast<int32_t>((to - from) / count) : 0;
    };
    // x and z arrive as whole numbers and become 16.16; u and v must already be in the 16.16 form
    // that Texel expects.
    int32_t x = static_cast<int32_t>(int64_t{walk.x0} * 65536);
    int32_t z = static_cast<int32_t>(int64_t{walk.z0} * 65536);
    int32_t u = walk.u0, v = walk.v0;
    const int32_t dx = per(int64_t{walk.x0} * 65536, int64_t{walk.x1} * 65536);
    const int32_t dz = per(int64_t{walk.z0} * 65536, int64_t{walk.z1} * 65536);
    const int32_t du = per(walk.u0, walk.u1), dv = per(walk.v0, walk.v1);
    int64_t further = count;
    if (clipped) {
        // Only the values are advanced past the cut, so startRow must already be the first row
        // kept. With 10 rows, cutStart 3 and cutEnd 2, further is 5 and six rows are visited.
        x += dx * walk.cutStart;
        z += dz * walk.cutStart;
        u += du * walk.cutStart;
        v += dv * walk.cutStart;
        further = count - walk.cutStart - walk.cutEnd;
    }
    int32_t row = walk.startRow;
    // Inclusive, so both end rows get an entry, and an unclipped edge with rowCount 0 still visits
    // one row.
    for (int64_t i = 0; i <= further; ++i, row += step) {
        if (row >= 0 && row < rows_) {
            SpanEntry& e = spans[row];
            e.x = x;
            e.z = z;
            if (uv) {
                e.u = u;
                e.v = v;
            }
        }
        x += dx;
        z += dz;
        u += du;
        v += dv;
    }
}

// Draws each row from its right entry to its left one, stepping z, u and v per pixel. The entries
// are used as the walkers left them, so both sides must be walked first for the rows asked for.
void ScanRasterizer::FillSpans(SpanRoutine filler, int32_t minRow, int32_t maxRow) {
    if (leftSpans_ == nullptr || rightSpans_ == nullptr || depth_ == nullptr ||
        pixels_ == nullptr) {
        return;
    }
    bool clipped = false;
    switch (filler) {
        case SpanRoutine::kFillSpansFlatClipped:
        case SpanRoutine::kFillSpansTexturedClipped:
        case SpanRoutine::kFillSpansBilinearClipped:
            clipped = true;
            break;
        case SpanRoutine::kFillSpansFlat:
        case SpanRoutine::kFillSpansTranslucent:
            break;
        case SpanRoutine::kFillSpansTextured:
        case SpanRoutine::kFillSpansBilinear:
        case SpanRoutine::kFillSpansModulated:
        case SpanRoutine::kFillSpansTexturedAlpha:
        case SpanRoutine::kFillSpansModulatedAlpha:
            if (texels_ == nullptr) return;
            break;
        default:
            return;
    }
    // The clipped fillers left the switch before its texture test, so it is made here.
    if (texels_ == nullptr && (filler == SpanRoutine::kFillSpansTexturedClipped ||
                               filler == SpanRoutine::kFillSpansBilinearClipped)) {
        return;
    }
    const uint32_t colour = fillColour_;
    auto shade = [&](uint32_t dest, int32_t u, int32_t v) -> uint32_t {
        switch (filler) {
            case SpanRoutine::kFillSpansTranslucent: {
                // Weight 80 lets about 31 percent of the target through: channel 200 over 100
                // gives 169.
                uint32_t out = dest & 0xFF000000u;
                for (int k = 0; k < 3; ++k)
                    out |= Mix(Byte(colour, k), Byte(dest, k), 80) << (8 * k);
                return out;
            }
            case SpanRoutine::kFillSpansTextured:
            case SpanRoutine::kFillSpansTexturedClipped:
                return Texel(u, v);
            case SpanRoutine::kFillSpansBilinear:
            case SpanRoutine::kFillSpansBilinearClipped:
                return SampleBilinear(u, v);
            case SpanRoutine::kFillSpansModulated: {
                const uint32_t t = Texel(u, v);
                uint32_t out = dest & 0xFF000000u;
                // Dividing by 256 darkens slightly even at full brightness: 255 * 255 gives 254.
                for (int k = 0; k < 3; ++k) out |= ((Byte(t, k) * Byte(colour, k)) >> 8) << (8 * k);
                return out;
            }
            case SpanRoutine::kFillSpansTexturedAlpha:
            case SpanRoutine::kFillSpansModulatedAlpha: {
                const uint32_t t = Texel(u, v);
                // The texel's top byte is the share of the target: 0 shows the texel, 255 leaves
                // the target colour.
                const auto a = static_cast<int32_t>(Byte(t, 3));
                uint32_t out = dest & 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    uint32_t texel = Byte(t, k);
                    if (filler == SpanRoutine::kFillSpansModulatedAlpha) {
                        texel = texel * Byte(colour, k) / 256;
                    }
                    out |= Mix(texel, Byte(dest, k), a) << (8 * k);
                }
                return out;
            }
            default:
                return colour;
        }
    };
    for (int32_t r = std::min(maxRow, rows_ - 1); r >= std::max(minRow, 0); --r) {
        if (r >= height_) continue;
        const SpanEntry& left = leftSpans_[r];
        const SpanEntry& right = rightSpans_[r];
        int32_t xl = Round16(left.x), xr = Round16(right.x);
        // Ends that round to the same column draw nothing, which also keeps the divisor n above 0.
        if (xl == xr) continue;
        const int32_t n = std::abs(xl - xr);
        const int32_t dz = (left.z - right.z) / n;
        const int32_t du = (left.u - right.u) / n;
        const int32_t dv = (left.v - right.v) / n;
        const int32_t step = xl > xr ? 1 : -1;
        int32_t z = right.z, u = right.u, v = right.v;
        if (clipped) {
            // Dropped before clamping, which would turn columns -4 and -2 both into 0 and draw a
            // pixel there.
            if ((xl < 0 && xr < 0) || (xl >= width_ && xr >= width_)) continue;
            // The values must skip the columns cut off: a span starting at -5 starts at 0 instead,
            // with z, u and v advanced by 5 steps. Clamping keeps xr and xl in order, so step
            // still leads from one to the other.
            const int32_t from = std::clamp(xr, 0, width_ - 1);
            const int32_t cut = std::abs(from - xr);
            z += dz * cut;
            u += du * cut;
            v += dv * cut;
            xr = from;
            xl = std::clamp(xl, 0, width_ - 1);
        }
        uint32_t* row = Row(r);
        uint32_t* stored = DepthAt(0, r);
        for (int32_t x = xr;; x += step) {
            // Smaller depth wins and equal depth keeps the pixel already there. The column test
            // also protects the unclipped fillers. Blended pixels store their depth too, so later
            // ones behind them are hidden.
            if (x >= 0 && x < width_ && static_cast<uint32_t>(z) < stored[x]) {
                row[x] = shade(row[x], u, v);
                stored[x] = static_cast<uint32_t>(z);
            }
            // Tested after drawing, so both end columns belong to the span.
            if (x == xl) break;
            z += dz;
            u += du;
            v += dv;
        }
    }
}
