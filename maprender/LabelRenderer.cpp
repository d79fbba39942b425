/*
 * Turns placed label candidates into pixels. DrawLabel hands a candidate to DrawSimple or
 * DrawComposite; both select the font, look for a mask with FindCached, let RenderToCache make one
 * if there is none, and blend it so that its pen point lands on the text origin. Marking an item
 * used when it is drawn is what carries its mask into the next frame. The lists of indexed and
 * free items are filled only between BeginFrame and EndFrame, so labels must be drawn between the
 * two, after SetTarget.
 */
#include "maprender/LabelRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/AllocatorRegistry.h"
#include "graphics/Canvas.h"
#include "graphics/FillStyle.h"
#include "graphics/FixedMath.h"
#include "graphics/FontEngine.h"
#include "graphics/ImageView.h"
#include "graphics/RasterTarget.h"
#include "graphics/Surface.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/LabelStyle.h"
#include "mapdata/PartStyleTable.h"
#include "maprender/LabelCandidate.h"

namespace {

// 16.16 product rounded to the nearest unit, and a 16.16 value to pixels.
int64_t Mul(int64_t a, int64_t b) { return (a * b + 0x8000) >> 16; }
int32_t Pixels(int64_t v) { return static_cast<int32_t>((v + 0x8000) >> 16); }

// Whether a mask rendered at one angle serves another: within 7 degrees,
// or half a turn away (a vertical label keeps its mask when its segment
// turns round).
bool CloseAngle(int32_t a, int32_t b) {
    // Angles are in tenths of a degree: 900 and 960 are 60 apart and match, 900 and 2730 are 1830
    // apart and match as a half turn, 900 and 2690 are 1790 apart and do not.
    const int32_t d = std::abs(a - b);
    return d <= 70 || (d >= 1800 && d <= 1870);
}

}  // namespace

LabelRenderer::LabelRenderer() : LabelRenderer(FontEngine::Instance()) {}

// The free list never holds more than kCacheItems entries, so with this reserve BeginFrame refills
// it without allocating.
LabelRenderer::LabelRenderer(FontEngine& fonts) : fonts_(fonts) { free_.reserve(kCacheItems); }

// Members are destroyed in reverse order, target_ before drawer_, so the drawer is detached first
// and never holds a record that is gone.
LabelRenderer::~LabelRenderer() { drawer_.AttachSurface(nullptr); }

void LabelRenderer::SetTarget(Surface& surface) {
    pixels_ = surface.Pixels();
    width_ = surface.width;
    height_ = surface.height;
    // The drawer keeps its record while the surface is the same; a new
    // surface of the same size has other pixels, so the pixels count too.
    if (target_ && target_->width == surface.width && target_->height == surface.height &&
        target_->pixels == surface.Pixels()) {
        return;
    }
    target_ = MakeRasterTarget(surface);
    // The assignment above has freed the old record, so the drawer must get the new one before it
    // draws again.
    drawer_.AttachSurface(target_.get());
}

bool LabelRenderer::SelectFont(const char* face, int32_t size) {
    // The delta comes before the clamp: a size of 12 with a delta of -5 gives 7 and is raised to
    // 8.
    size = std::clamp(size + sizeDelta_, kMinFontSize, kMaxFontSize);
    const int32_t handle = fonts_.GetFont(face, size, size, false);
    if (handle < 0) return false;
    fonts_.SelectFont(handle);
    return true;
}

bool LabelRenderer::MeasurePart(std::string_view text, const PartStyle& style, int32_t& width,
                                int32_t& height) {
    // Cleared first, so that a font that cannot be loaded leaves zeros and not the caller's old
    // values.
    width = height = 0;
    if (!SelectFont(style.font, style.fontSize)) return false;
    fonts_.MeasureText(text, width, height);
    return true;
}

bool LabelRenderer::MeasureLabel(std::string_view text, const LabelStyle& style, int32_t& width,
                                 int32_t& height, int32_t& descent) {
    width = height = descent = 0;
    if (!SelectFont(style.fontFace, style.fontSize)) return false;
    fonts_.MeasureText(text, width, height, &descent);
    return true;
}

void LabelRenderer::BeginFrame() {
    indexedCount_ = 0;
    free_.clear();
    for (int32_t i = 0; i < kCacheItems; ++i) {
        // This pass reads the flags of the last frame, so it must run before the next loop clears
        // them.
        if (items_[static_cast<size_t>(i)].used) indexed_[static_cast<size_t>(indexedCount_++)] = i;
    }
    // Runs downwards so that the lowest free index ends up at the back. Items drawn last frame
    // stay off the free list, so their masks cannot be overwritten in this frame even if their
    // labels come late or not at all.
    for (int32_t i = kCacheItems - 1; i >= 0; --i) {
        LabelCacheItem& item = items_[static_cast<size_t>(i)];
        if (!item.used) free_.push_back(i);
        item.used = false;
    }
}

void LabelRenderer::EndFrame() {
    indexedCount_ = 0;
    free_.clear();
    for (LabelCacheItem& item : items_) {
        // The item keeps its old key, but without the used flag the next BeginFrame puts it on the
        // free list and not in the index.
        if (!item.used) item.mask.Release();
    }
    fonts_.ForgetCurrentFont();
}

int32_t LabelRenderer::FindCached(int64_t labelId, int32_t part, std::string_view text,
                                  int32_t width, int32_t height, int32_t fontSize,
                                  int32_t angle) const {
    for (int32_t k = 0; k < indexedCount_; ++k) {
        const int32_t i = indexed_[static_cast<size_t>(k)];
        const LabelCacheItem& item = items_[static_cast<size_t>(i)];
        if (item.labelId != labelId || item.part != part) continue;
        const bool fits = item.textWidth == width && item.textHeight == height &&
                          item.fontSize == fontSize && item.text == text &&
                          CloseAngle(angle, item.angle) && !item.mask.IsEmpty();
        // The first item with the key decides. If it does not fit, the search ends and the caller
        // renders a new mask; the old one goes at EndFrame unless it was drawn.
        return fits ? i : -1;
    }
    return -1;
}

int32_t LabelRenderer::RenderToCache(int64_t labelId, int32_t part, std::string_view text,
                                     int32_t w, int32_t h, int32_t m, int32_t fontSize,
                                     int32_t angle) {
    if (free_.empty()) return -1;
    // Only looked at here and taken off the list once the memory is there, so a failure below
    // leaves the item free.
    const int32_t index = free_.back();
    // Tenths of a degree become 16.16 degrees, then radians by 1144 / 65536, close to pi / 180: an
    // angle of 900 gives 5898240 and then 102960, about 1.571.
    int32_t theta = static_cast<int32_t>(int64_t{angle} * 65536 / 10);
    theta = static_cast<int32_t>((int64_t{theta} * 1144 + 0x8000) >> 16);
    int32_t s = 0, c = 0;
    FixedSin(&theta, &s);
    FixedCos(&theta, &c);

    // The bounding box of the turned text rectangle (y up), in 16.16.
    const int64_t hx = int64_t{w >> 1} << 16, hy = int64_t{h >> 1} << 16;
    int64_t maxX = INT64_MIN, maxY = INT64_MIN;
    for (const int64_t x : {-hx, hx}) {
        for (const int64_t y : {-hy, hy}) {
            maxX = std::max(maxX, Mul(x, c) - Mul(y, s));
            maxY = std::max(maxY, Mul(x, s) + Mul(y, c));
        }
    }
    // The rectangle is centred on the origin, so the box is twice the farthest corner: a text of
    // 100 x 20 gives 100 x 20 unturned and about 20 x 100 after a quarter turn. Halving drops an
    // odd pixel, so a width of 101 counts as 100.
    const int32_t boxW = Pixels(2 * maxX), boxH = Pixels(2 * maxY);
    // Room for the descent below the baseline, on the side the glyphs'
    // lower ends point to.
    const int64_t ms = Mul(int64_t{m} << 16, s), mc = Mul(int64_t{m} << 16, c);
    // Whole pixels plus one. With a descent of -4, a sine of 0 and a cosine of 1, es is 1 and ec
    // is 5.
    const int32_t es = static_cast<int32_t>((std::llabs(ms) + 65536) >> 16);
    const int32_t ec = static_cast<int32_t>((std::llabs(mc) + 65536) >> 16);
    const int32_t maskW = boxW + es + 1, maskH = boxH + ec + 1;
    // The turned bottom-left corner of the text rectangle.
    const int64_t vx = Mul(-hx, c) + Mul(hy, s), vy = Mul(-hx, s) - Mul(hy, c);
    // The descent is not positive, so ms is above 0 when the sine is negative and the glyphs'
    // lower ends point left; the pen then moves right by the room added.
    const int32_t penX = (boxW >> 1) + Pixels(vx) + 1 + (ms > 0 ? es : 0);
    // The corner is measured with y up and the mask runs down, hence the minus. An unturned text
    // of 100 x 20 has its corner at -50, -10 and its pen at 1, 21.
    const int32_t penY = (boxH >> 1) - Pixels(vy) + 1;

    const int64_t bytes = int64_t{maskW} * maskH;
    // The product is taken in 64 bits and checked because the allocator call takes a 32-bit size.
    if (maskW <= 0 || maskH <= 0 || bytes > INT32_MAX) return -1;
    // From the heap whatever the size: the masks of names that left the
    // picture go at every frame's end and new ones come at the next, and
    // the heap hands the same memory round again where the page arena
    // would give the pages back and fault them in anew each time.
    MemBlock block;
    if (!block.Allocate(AllocatorRegistry::Instance().GetAllocator("std"),
                        static_cast<int32_t>(bytes))) {
        return -1;
    }
    free_.pop_back();
    // Bytes that no glyph reaches must read as no coverage, and fresh heap memory need not be
    // zero.
    std::memset(block.data, 0, static_cast<size_t>(bytes));
    fonts_.RenderTextToMask(text, penX, penY, static_cast<uint8_t*>(block.data), maskW, maskH);
    ++renderCount_;

    LabelCacheItem& item = items_[static_cast<size_t>(index)];
    item.angle = angle;
    item.textWidth = w;
    item.textHeight = h;
    item.fontSize = fontSize;
    item.penX = penX;
    item.penY = penY;
    item.text.assign(text);
    item.labelId = labelId;
    item.part = part;
    item.maskWidth = maskW;
    item.maskHeight = maskH;
    // The item now owns the memory. The used flag is left to the caller, which sets it on drawing;
    // without it EndFrame would release the mask.
    item.mask.TakeFrom(block);
    return index;
}

int32_t LabelRenderer::FindOrRender(int64_t labelId, int32_t part, std::string_view text,
                                    int32_t width, int32_t height, int32_t descent,
                                    int32_t fontSize, int32_t angle) {
    const int32_t i = FindCached(labelId, part, text, width, height, fontSize, angle);
    if (i >= 0) return i;
    return RenderToCache(labelId, part, text, width, height, descent, fontSize, angle);
}

void LabelRenderer::Blend(const LabelCacheItem& item, int32_t x, int32_t y, bool bold) {
    const auto* mask = static_cast<const uint8_t*>(item.mask.data);
    if (bold) {
        fonts_.BlendMaskDouble(pixels_, width_, height_, x, y, 1, mask, item.maskWidth,
                               item.maskHeight);
    } else {
        fonts_.BlendMask(pixels_, width_, height_, x, y, mask, item.maskWidth, item.maskHeight);
    }
}

void LabelRenderer::FillBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t fill,
                            uint32_t border) {
    // The first corner is repeated at the end because FillPolygon takes five points, a closed
    // outline.
    const int32_t points[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    std::copy(points, points + 10, box_);
    FillPolygon(fill, border);
}

void LabelRenderer::FillPolygon(uint32_t fill, uint32_t border) {
    FillStyle style;
    style.fillColour = fill;
    style.border.colour = border;
    drawer_.FillConvexPolygon(box_, 5, style);
}

bool LabelRenderer::DrawLabel(const LabelCandidate& c) {
    if (!pixels_) return false;
    return c.composite ? DrawComposite(c) : DrawSimple(c);
}

bool LabelRenderer::DrawSimple(const LabelCandidate& c) {
    static const LabelStyle kDefault;
    const LabelStyle& style = c.style ? *c.style : kDefault;
    if (!SelectFont(style.fontFace, style.fontSize)) return false;
    // RenderToCache takes rotation and slant from the engine's state, so both are set before a
    // mask may be rendered.
    fonts_.SetRotation(c.angle * 0.1);
    if (style.italic) fonts_.ApplySlant(fonts_.SlantFactor());

    int32_t flip = 0;
    int32_t i =
        FindCached(c.labelId, 0, c.text, c.textWidth, c.textHeight, style.fontSize, c.angle);
    if (i >= 0) {
        const int32_t cachedAngle = items_[static_cast<size_t>(i)].angle;
        // The cached mask is half a turn from the label, so its pen is at the wrong end of the
        // text. For a label at 2700 with a mask made at 900, the text origin is the mask's top
        // left corner and nothing is subtracted.
        if (c.angle >= 2700 && cachedAngle <= 900) flip = -1;
        if (c.angle <= 900 && cachedAngle >= 2700) flip = 1;
    } else {
        i = RenderToCache(c.labelId, 0, c.text, c.textWidth, c.textHeight, c.textDescent,
                          style.fontSize, c.angle);
        if (i < 0) return false;
    }
    LabelCacheItem& item = items_[static_cast<size_t>(i)];
    int32_t x = c.box[LabelCandidate::kTextOrigin].x, y = c.box[LabelCandidate::kTextOrigin].y;
    if (flip == 0) {
        x -= item.penX;
        y -= item.penY;
    } else if (flip == 1) {
        // The opposite turn: the origin is now at the bottom right, so a text 60 wide and 12 high
        // starts 12 to the left and 60 above it.
        x -= item.textHeight;
        y -= item.textWidth;
    }
    const auto* mask = static_cast<const uint8_t*>(item.mask.data);
    const auto colour = [](int32_t v) { return static_cast<uint32_t>(v); };
    if (style.effect == LabelStyle::kRectangle) {
        // The box as placed, turned with the text when the label is.
        for (int k = 0; k < 5; ++k) {
            box_[2 * k] = c.box[k].x;
            box_[2 * k + 1] = c.box[k].y;
        }
        // Filled before any text is blended, so that the text lies on top; the halo colour serves
        // as the border.
        FillPolygon(colour(style.rectangleColour), colour(style.haloColour));
    }
    if (style.effect == LabelStyle::kHalo) {
        if (!style.bold) {
            fonts_.SetHaloColour(colour(style.haloColour));
            fonts_.SetTextColour(colour(style.fontColour));
            item.used = true;
            fonts_.BlendMaskHalo(pixels_, width_, height_, x, y, 1, 1, mask, item.maskWidth,
                                 item.maskHeight);
            return true;
        }
        // A bold label gets its halo as a blend of its own in the halo colour, then goes on below
        // to have the text blended over it. The plain halo above does both in one call and
        // returns.
        fonts_.SetTextColour(colour(style.haloColour));
        item.used = true;
        fonts_.BlendMaskBold(pixels_, width_, height_, x, y, 2, 1, mask, item.maskWidth,
                             item.maskHeight);
    }
    fonts_.SetTextColour(colour(style.fontColour));
    item.used = true;
    Blend(item, x, y, style.bold);
    return true;
}

bool LabelRenderer::DrawComposite(const LabelCandidate& c) {
    if (!c.partStyles) return false;
    const int32_t x0 = c.box[0].x, y0 = c.box[0].y, x1 = c.box[1].x;
    int32_t stack = 0;
    LabelPartReader parts(c.text);
    // Parts count from 1 because part 0 is the cache key of a whole label; parts past kMaxParts
    // are not read.
    for (int32_t n = 1; n <= kMaxParts && parts.Next(); ++n) {
        // Group 3 with part code 12 looks up style 312; a style of no kind gives way to style 0.
        const PartStyle* style = c.partStyles->Get(c.styleGroup * 100 + parts.Code());
        if (style->kind == PartStyle::kNone) style = c.partStyles->Get(0);
        if (!SelectFont(style->font, style->fontSize)) return false;
        fonts_.SetRotation(c.angle * 0.1);
        const bool bold = style->bold != 0;
        const std::string& name = parts.Name();
        int32_t w = 0, h = 0, index = -1, left = 0, baseline = 0, partHeight = 0;
        if (style->kind == PartStyle::kRectangle) {
            MeasurePart(name, *style, w, h);
            index = FindOrRender(c.labelId, n, name, w, h + 4, 0, style->fontSize, c.angle);
            if (index < 0) return false;
            // Centres the name: in a label 100 wide, a name 60 wide starts at 20 and its box runs
            // from 18 to 82. With an ascent of 12 the box is 16 high, the baseline 14 below its
            // top, and the next part starts at 16.
            left = (x1 - x0 - w) >> 1;
            FillBox(x0 + left - 2, y0 + stack, x1 - left + 2, y0 + stack + h + 4,
                    static_cast<uint32_t>(style->boxColour),
                    static_cast<uint32_t>(style->boxBorderColour));
            baseline = y0 + stack + h + 2;
            partHeight = h + 4;
        } else if (style->kind == PartStyle::kBitmap) {
            MeasurePart(name, *style, w, h);
            const Surface* icon = c.iconSource ? c.iconSource->IconFor(style->iconId) : nullptr;
            if (!icon || !icon->Pixels()) return false;
            // The taller of name and icon sets how far the next part moves down, and is also the
            // height in the cache key.
            partHeight = std::max(h, icon->height);
            index = FindOrRender(c.labelId, n, name, w, partHeight, 0, style->fontSize, c.angle);
            if (index < 0) return false;
            ImageView view;
            view.width = icon->width;
            view.height = icon->height;
            view.pixels = icon->Pixels();
            drawer_.DrawBitmap(x0 + (icon->width >> 1) + 2, y0 + (icon->height >> 1) + stack,
                               &view);
            left = (x1 - x0 - w) >> 1;
            // Centres the name on the icon's height: an icon 20 high and an ascent of 12 put the
            // baseline at 16, leaving 4 pixels above and below.
            baseline = y0 + stack + ((icon->height + h) >> 1);
        } else {
            return false;
        }
        LabelCacheItem& item = items_[static_cast<size_t>(index)];
        fonts_.SetTextColour(static_cast<uint32_t>(style->fontColour));
        item.used = true;
        Blend(item, x0 + left - item.penX, baseline - item.penY, bold);
        stack += partHeight;
    }
    return true;
}
