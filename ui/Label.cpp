#include "ui/Label.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/AllocatorForSize.h"
#include "base/TextEncoding.h"
#include "graphics/Bitmap.h"
#include "graphics/FontEngine.h"
#include "graphics/TextBlock.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"

namespace {

// The cache's font for the descriptor; an owned handle over the same key
// when there is no cache.
FontHandle FontFor(const FontDesc& desc) {
    FontHandle out;
    if (FontCache* cache = FontCache::Current()) {
        cache->GetFontForDesc(out, desc);
    } else {
        out = FontHandle(new FontPlaceholder, {desc.faceName, desc.size, desc.fontFlag1,
                                               desc.fontFlag2, desc.fontFlag3});
    }
    return out;
}

FontReference ReferenceOf(const FontHandle& font) { return {font.Key().face, font.Key().size}; }

// Byte offset of character index in UTF-8 text (the end when beyond it).
size_t ByteOffset(std::string_view text, int32_t index) {
    size_t at = 0;
    for (int32_t i = 0; i < index && at < text.size(); ++i) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

int32_t TextWidth(FontEngine& engine, std::string_view text) {
    int32_t width = 0;
    int32_t ascent = 0;
    engine.MeasureText(text, width, ascent);
    return width;
}

// The longest start of the text cut after a whole character, without the
// blanks and commas before the cut, that fits in width with an ellipsis.
std::string Shortened(const std::string& text, const FontReference& font, int32_t width) {
    static constexpr const char* kEllipsis = "\xE2\x80\xA6";
    for (size_t at = text.size(); at > 0;) {
        do {
            --at;
        } while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
        std::string start = text.substr(0, at);
        while (!start.empty() && (start.back() == ' ' || start.back() == ',')) start.pop_back();
        start += kEllipsis;
        if (MeasureTextBlock(FontEngine::Instance(), start, font, TextLayout{}).width <= width)
            return start;
    }
    return kEllipsis;
}

// The text with each line too wide for width shortened on its own, and the
// widest line's width after it: a text of several lines is as wide as its
// widest line, so a line that fits keeps all of it.
std::string ShortenedLines(const std::string& text, const FontReference& font, int32_t width,
                           int32_t& widest) {
    std::string out;
    widest = 0;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        int32_t lineWidth =
            MeasureTextBlock(FontEngine::Instance(), line, font, TextLayout{}).width;
        if (lineWidth > width) {
            line = Shortened(line, font, width);
            lineWidth = MeasureTextBlock(FontEngine::Instance(), line, font, TextLayout{}).width;
        }
        widest = std::max(widest, lineWidth);
        out += line;
        if (end == std::string::npos) return out;
        out += '\n';
        start = end + 1;
    }
}

// Blends the mask (its top left at origin, screen coordinates) in colour,
// cut at the clip: every copy stays inside the clip, whatever its offset.
void BlendClipped(Bitmap& target, const uint8_t* mask, int32_t width, int32_t height,
                  UiPoint origin, const UiRect& clip, uint32_t colour) {
    const UiRect r = UiRect::Intersect({origin.x, origin.y, width, height}, clip);
    if (r.IsEmpty()) return;
    UiRect source{r.x - origin.x, r.y - origin.y, r.width, r.height};
    UiPoint dest{r.x, r.y};
    target.BlendMask(kBlitBlend, mask, width, height, source, dest, colour);
}

}  // namespace

Label::Label(std::string text, std::string name) : UiElement(std::move(text), -1, std::move(name)) {
    const FontDesc desc = FontDesc::LoadFromSkin(kDefaultFontId);
    style_ = desc.Style();
    requested_ = style_;
    font_ = FontFor(desc);
}

Label::Label(const TextStyle& style) : style_(style), requested_(style) {}

Label::~Label() {
    mask_.Release();
    effectiveFont_.Release();
    font_.Release();
}

void Label::DropMeasurement() {
    measured_ = false;
    mask_.Release();
}

void Label::Measure() const {
    if (measured_) return;
    const bool box = wrapWidth_ != 0 && wrapHeight_ != 0 && !endAnchored_;
    TextLayout layout;
    // Without a box to wrap at, a multi-line text breaks only at its line
    // ends.
    layout.mode = multiline_ && box ? kTextWordWrap : kTextLinesOnly;
    if (box) {
        layout.width = wrapWidth_;
        layout.height = wrapHeight_;
    }
    const TextBlockSize size =
        MeasureTextBlock(FontEngine::Instance(), text_, ReferenceOf(font_), layout);
    measuredWidth_ = size.width;
    measuredHeight_ = size.height;
    effectiveFont_ = font_;
    if (measuredWidth_ > 0 && measuredHeight_ > 0) {
        const int32_t grow = style_.halo ? 2 : style_.shadow ? 1 : 0;
        measuredWidth_ += grow;
        measuredHeight_ += grow;
    }
    blockWidth_ = measuredWidth_;
    lineBoxHeight_ = measuredHeight_;
    if (measuredHeight_ > 0) {
        // A text of one line without descenders is placed as one with them;
        // texts of several lines keep their own height.
        const int32_t line = OneLineHeight();
        if (measuredHeight_ < line) lineBoxHeight_ = line;
    }
    measured_ = true;
}

int32_t Label::OneLineHeight() const {
    const int32_t grow = style_.halo ? 2 : style_.shadow ? 1 : 0;
    return MeasureTextBlock(FontEngine::Instance(), "Mg", ReferenceOf(font_), TextLayout{})
               .height +
           grow;
}

UiSize Label::GetSize() const {
    Measure();
    return {measuredWidth_, measuredHeight_};
}

bool Label::RenderMask() {
    // Measured whenever the measurement was dropped, whatever the size: a
    // label sized like its old text must not draw the new one in that box.
    Measure();
    if (measuredWidth_ <= 0 || measuredHeight_ <= 0) return false;
    if (!mask_.IsEmpty()) return true;
    // The full width, not the one cut to the box by an earlier rendering.
    int32_t w = blockWidth_;
    shift_ = 0;
    if (endAnchored_ && wrapWidth_ > 0 && wrapWidth_ < w) {
        // Whole characters scroll away at the start, so that the first one
        // shown is never cut in half.
        FontEngine& engine = FontEngine::Instance();
        const FontReference font = ReferenceOf(effectiveFont_);
        engine.SelectFont(engine.GetFont(font.faceName, font.size, font.size, false));
        for (int32_t i = 1; shift_ < w - wrapWidth_; ++i) {
            const size_t at = ByteOffset(text_, i);
            shift_ = TextWidth(engine, std::string_view(text_).substr(0, at));
            if (at >= text_.size()) break;
        }
        w = std::max(0, w - shift_);
    }
    // The text drawn, when it is not the whole text.
    std::string shortened;
    if (ellipsis_ && !endAnchored_ && !multiline_ && wrapWidth_ > 0 && wrapWidth_ < w) {
        const int32_t grow = style_.halo ? 2 : style_.shadow ? 1 : 0;
        const FontReference font = ReferenceOf(effectiveFont_);
        if (text_.find('\n') == std::string::npos) {
            shortened = Shortened(text_, font, wrapWidth_ - grow);
            w = std::min(
                wrapWidth_,
                MeasureTextBlock(FontEngine::Instance(), shortened, font, TextLayout{}).width +
                    grow);
        } else {
            int32_t widest = 0;
            shortened = ShortenedLines(text_, font, wrapWidth_ - grow, widest);
            w = std::min(wrapWidth_, widest + grow);
        }
    }
    measuredWidth_ = w;
    const int64_t bytes = int64_t{w} * measuredHeight_;
    if (w <= 0 || bytes > INT32_MAX) return false;
    if (!mask_.Allocate(AllocatorForSize(size_t(bytes)), int32_t(bytes))) return false;
    const bool box = wrapWidth_ != 0 && wrapHeight_ != 0 && !endAnchored_;
    TextLayout layout;
    layout.mode = multiline_ && box ? kTextWordWrap : kTextLinesOnly;
    layout.x = -shift_;
    layout.width = w;
    layout.height = measuredHeight_;
    DrawTextBlockToMask(FontEngine::Instance(), shortened.empty() ? text_ : shortened,
                        ReferenceOf(effectiveFont_), layout,
                        static_cast<uint8_t*>(mask_.data));
    if (!multiline_) InvertSelection();
    return true;
}

void Label::InvertSelection() {
    if (selectionStart_ == 0 || selectionEnd_ == 0) return;
    FontEngine& engine = FontEngine::Instance();
    const FontReference font = ReferenceOf(effectiveFont_);
    engine.SelectFont(engine.GetFont(font.faceName, font.size, font.size, false));
    const size_t from = ByteOffset(text_, selectionStart_);
    const size_t to = ByteOffset(text_, selectionEnd_);
    const int32_t left = TextWidth(engine, std::string_view(text_).substr(0, from)) - shift_;
    const int32_t right = left + TextWidth(engine, std::string_view(text_).substr(from, to - from));
    const int32_t x0 = std::clamp(left, 0, measuredWidth_);
    const int32_t x1 = std::clamp(right, 0, measuredWidth_);
    auto* mask = static_cast<uint8_t*>(mask_.data);
    for (int32_t y = 0; y < measuredHeight_; ++y) {
        uint8_t* row = mask + size_t(y) * size_t(measuredWidth_);
        for (int32_t x = x0; x < x1; ++x) row[x] = static_cast<uint8_t>(~row[x]);
    }
}

void Label::Paint(Bitmap& target, const UiRect& clip) {
    if (text_.empty() || !RenderMask()) return;
    const int32_t w = measuredWidth_;
    const int32_t h = measuredHeight_;
    int32_t x = 0;
    if (textAlignment_ & kAlignLeft) {
        x = 0;
    } else if (textAlignment_ & kAlignRight) {
        x = width_ - w;
    } else if (textAlignment_ & kAlignCenter) {
        x = width_ < w ? 0 : (width_ - w) / 2;
    }
    int32_t y = 0;
    if (textAlignment_ & kAlignTop) {
        y = 0;
    } else if (textAlignment_ & kAlignBottom) {
        y = height_ - h;
    } else if (textAlignment_ & kAlignMiddle) {
        // The text's top where the font's line box would be centred.
        const int32_t d = height_ - lineBoxHeight_;
        y = d >= 0 ? d / 2 : -((-d + 1) / 2);  // towards minus infinity
    }
    const UiPoint abs = GetAbsolutePos();
    const int32_t halo = style_.halo ? 1 : 0;
    const UiPoint block{abs.x + x + halo, abs.y + y + halo};
    const auto* mask = static_cast<const uint8_t*>(mask_.data);
    const auto effect = static_cast<uint32_t>(style_.effectColour);
    if (style_.shadow || style_.halo) {
        BlendClipped(target, mask, w, h, {block.x - 1, block.y - 1}, clip, effect);
    }
    if (style_.halo) {
        for (const UiPoint d : {UiPoint{1, 1}, UiPoint{-1, 1}, UiPoint{1, -1}}) {
            BlendClipped(target, mask, w, h, {block.x + d.x, block.y + d.y}, clip, effect);
        }
    }
    BlendClipped(target, mask, w, h, block, clip, static_cast<uint32_t>(style_.textColour));
}

void Label::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    UiElement::ApplyLayout(node);
    const auto* label = dynamic_cast<const LayoutTextNode*>(node);
    if (!label || node->kind != LayoutNode::kLabel) return;
    if (node->extra != -1) SetFontId(node->extra);
    SetTextAlignment(label->textAlignment == -1 ? 0 : label->textAlignment);
    if (label->textId != -1) SetTextById(label->textId);
}

void Label::OnVisibleChanged(bool) { InvalidateSelf(); }

void Label::OnEnabledChanged(bool) { SetFontDesc(requested_); }

void Label::OnResize(UiSize size) {
    if (!autoSize_) SetWrapSize(size.width, size.height);
}

void Label::OnTextChanged() {
    DropMeasurement();
    Relayout(false);
}

void Label::SetFontId(int32_t fontId) {
    skinFontId_ = fontId;
    const FontDesc desc = FontDesc::LoadFromSkin(fontId);
    SetFontDesc(desc.Style());
    font_.Release();
    font_ = FontFor(desc);
    DropMeasurement();
    Relayout(false);
}

void Label::SetFont(const FontHandle& font) {
    if (&font != &font_) {
        font_.Release();
        font_ = font;
    }
    effectiveFont_ = font;
    DropMeasurement();
    Relayout(false);
}

void Label::SetFontDesc(const TextStyle& style) {
    requested_ = style;
    style_ = enabled_ || keepStyle_ ? style : FontDesc::LoadFromSkin(kDisabledFontId).Style();
    DropMeasurement();
    Relayout(false);
}

void Label::SetTextAlignment(int32_t flags) {
    textAlignment_ = flags;
    Relayout(false);
}

void Label::SetWrapSize(int32_t width, int32_t height) {
    if (width != wrapWidth_ || height != wrapHeight_) measured_ = false;
    wrapWidth_ = width;
    wrapHeight_ = height;
    mask_.Release();
    Relayout(false);
}

void Label::SetMultiline(bool on) {
    DropMeasurement();
    multiline_ = on;
    Relayout(false);
}

void Label::SetEndAnchored(bool on) {
    DropMeasurement();
    endAnchored_ = on;
    Relayout(false);
}

void Label::SetEllipsis(bool on) {
    DropMeasurement();
    ellipsis_ = on;
    Relayout(false);
}

void Label::SetSelection(int32_t start, int32_t end) {
    const auto length = static_cast<int32_t>(Utf8CharacterCount(text_));
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (end < start) return;
    selectionStart_ = start;
    selectionEnd_ = end;
    mask_.Release();
    Relayout(false);
}
