// Draws the placed labels into the map's surface and measures label texts.
// Text is rendered by the font engine, turned to the label's angle, into
// 8-bit coverage masks; 64 cache items keep the masks across frames, so a
// label that stays on the map is rendered once and only blended later.
// Labels may have a halo, a filled rectangle behind them and a pseudo-bold
// weight; composite labels stack up to three parts, each a text in a box or
// on an icon.
//
// Cache items are keyed by (label id, part number: 0 for a whole label, n
// for part n of a composite label) and a cached mask is only reused for
// the same text, width, height and font size at an angle within 7 degrees
// (or turned by 180 to 187 degrees). Per frame: BeginFrame indexes the
// items drawn in the previous frame and frees the others; DrawLabel reuses
// an indexed item or fills a free one, so an item rendered in this frame is
// found from the next frame on; EndFrame releases the masks not drawn. With
// every item reserved, further labels of the frame are not drawn.
//
// Borrows the font engine (changing its current font, colours, rotation
// and slant; EndFrame makes the next user select its font again) and the
// target surface. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/MemBlock.h"
#include "graphics/DrawerAA.h"

class FontEngine;
class Surface;
struct LabelCandidate;
struct LabelStyle;
struct PartStyle;
struct RasterTarget;

struct LabelCacheItem {
    bool used = false;  // drawn in the current frame
    int32_t angle = 0;  // what the mask was rendered for
    int32_t textWidth = 0, textHeight = 0, fontSize = 0;
    int32_t penX = 0, penY = 0;  // the text origin inside the mask, y down
    std::string text;
    int64_t labelId = 0;
    int32_t part = 0;
    int32_t maskWidth = 0, maskHeight = 0;
    MemBlock mask;  // coverage bytes, maskWidth x maskHeight
};

class LabelRenderer {
public:
    static constexpr int32_t kCacheItems = 64;
    static constexpr int32_t kMinFontSize = 8;
    static constexpr int32_t kMaxFontSize = 36;
    static constexpr int32_t kMaxParts = 3;

    // Renders through the process-wide font engine.
    LabelRenderer();
    explicit LabelRenderer(FontEngine& fonts);
    virtual ~LabelRenderer();
    LabelRenderer(const LabelRenderer&) = delete;
    LabelRenderer& operator=(const LabelRenderer&) = delete;

    // Draws into the surface from now on.
    virtual void SetTarget(Surface& surface);
    // Added to every font size before it is clamped to 8..36 (the map
    // view's label size setting, -5..8).
    void SetSizeDelta(int32_t delta) { sizeDelta_ = delta; }
    int32_t SizeDelta() const { return sizeDelta_; }

    // Advance width and ascent of a part text in its style's font; false
    // when the font cannot be loaded.
    virtual bool MeasurePart(std::string_view text, const PartStyle& style, int32_t& width,
                             int32_t& height);
    // Advance width, ascent and (non-positive) descent in the label style's
    // font; false when the font cannot be loaded.
    virtual bool MeasureLabel(std::string_view text, const LabelStyle& style, int32_t& width,
                              int32_t& height, int32_t& descent);

    virtual void BeginFrame();
    // Draws the placed candidate at its text origin (composite labels from
    // the top of their box). False when nothing could be drawn: no target, a
    // font that cannot be loaded, no free cache item, a missing icon or a
    // part of another kind than box or icon (the parts before it stay).
    virtual bool DrawLabel(const LabelCandidate& candidate);
    virtual void EndFrame();

    // Masks rendered since construction (each a cache miss).
    int32_t RenderCount() const { return renderCount_; }
    const LabelCacheItem& Item(int32_t index) const { return items_[static_cast<size_t>(index)]; }

private:
    // The indexed item of the key when it was rendered for this text, size
    // and an angle close enough (or half a turn away); else -1.
    int32_t FindCached(int64_t labelId, int32_t part, std::string_view text, int32_t width,
                       int32_t height, int32_t fontSize, int32_t angle) const;
    // Renders the text with the font, rotation and slant set into a free
    // item's mask; -1 when no item is free or the mask cannot be had.
    int32_t RenderToCache(int64_t labelId, int32_t part, std::string_view text, int32_t width,
                          int32_t height, int32_t descent, int32_t fontSize, int32_t angle);
    int32_t FindOrRender(int64_t labelId, int32_t part, std::string_view text, int32_t width,
                         int32_t height, int32_t descent, int32_t fontSize, int32_t angle);
    // Selects the face at size + delta clamped; false when it cannot be had.
    bool SelectFont(const char* face, int32_t size);
    bool DrawSimple(const LabelCandidate& c);
    bool DrawComposite(const LabelCandidate& c);
    void Blend(const LabelCacheItem& item, int32_t x, int32_t y, bool bold);
    // The closed box x0, y0 .. x1, y1 filled and bordered.
    void FillBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t fill, uint32_t border);
    // The five points in box_ filled and bordered.
    void FillPolygon(uint32_t fill, uint32_t border);

    FontEngine& fonts_;
    int32_t sizeDelta_ = 0;
    DrawerAA drawer_;
    std::unique_ptr<RasterTarget> target_;
    uint32_t* pixels_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    int32_t box_[10] = {};
    std::array<LabelCacheItem, kCacheItems> items_;
    // Items drawn in the previous frame, ascending: the first of a key is its
    // index entry.
    std::array<int32_t, kCacheItems> indexed_{};
    int32_t indexedCount_ = 0;
    std::vector<int32_t> free_;  // handed out from the back: lowest index first
    int32_t renderCount_ = 0;
};
