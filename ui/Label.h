#pragma once
// The static text control and the text part of every button. It renders its
// text once into an 8-bit coverage mask (through the font engine's text
// blocks) and on each paint only blends that mask in the style's colours:
// the text colour, and the effect colour for a shadow (one copy one pixel
// up and left) or a halo (four diagonal copies, the block moved one pixel
// right and down). The whole block is placed by the alignment flags (1
// left, 2 centre, 4 right; 8 top, 0x10 middle, 0x20 bottom); there is no
// per-line alignment and no ellipsis.
//
// A new label takes skin font 2001; while disabled it shows the colours of
// skin font 2023 unless told to keep its style. Any change of text, font,
// style, wrap box or mode drops the measurement and the mask; the next
// GetSize or paint measures and renders again. Fonts come from the font
// cache (an owned handle when there is none) and are drawn by the process's
// font engine. UI thread only.

#include <cstdint>
#include <string>

#include "base/MemBlock.h"
#include "graphics/FontDesc.h"
#include "ui/FontCache.h"
#include "ui/UiElement.h"

class Label : public UiElement {
public:
    static constexpr int32_t kDefaultFontId = 2001;
    static constexpr int32_t kDisabledFontId = 2023;

    // Id -1, skin font 2001 (its style both requested and in effect).
    Label(std::string text, std::string name);
    // Empty text and name, the given style, no font until SetFont.
    explicit Label(const TextStyle& style);
    ~Label() override;

    // Measures when needed; the measured size.
    UiSize GetSize() const override;
    // One line's height in the label's font, shadow or halo included,
    // whatever the text: columns measured from it line up from row to row
    // although "3." stands a pixel taller than "1.".
    int32_t OneLineHeight() const;
    // A LABEL node also takes the skin font (field 6 unless -1), the text
    // alignment (field 7, -1 as 0) and the UI text (field 8 unless -1).
    void ApplyLayout(const LayoutNode* node) override;
    void OnVisibleChanged(bool visible) override;
    // Re-applies the requested style (the disabled one while disabled).
    void OnEnabledChanged(bool enabled) override;
    // Not under auto-size: the new size becomes the wrap box.
    void OnResize(UiSize size) override;
    void OnTextChanged() override;
    // Nothing for an empty text or a block that could not be rendered.
    void Paint(Bitmap& target, const UiRect& clip) override;

    // Loads the skin font of the id: its style and its font.
    void SetFontId(int32_t fontId);
    void SetFont(const FontHandle& font);
    const FontHandle& GetFont() const { return font_; }
    // The style in effect.
    TextStyle GetFontDesc() const { return style_; }
    // Stores the requested style; in effect while enabled or keeping the
    // style, else the colours and flags of skin font 2023.
    void SetFontDesc(const TextStyle& style);
    void SetKeepStyle(bool keep) { keepStyle_ = keep; }
    // The flags that place the text block inside the label (the element's
    // own placement in its parent stays UiElement::SetAlignment).
    void SetTextAlignment(int32_t flags);
    int32_t TextAlignment() const { return textAlignment_; }
    // The box words wrap at; counts only when both are non-zero.
    void SetWrapSize(int32_t width, int32_t height);
    void SetMultiline(bool on);
    // An over-long single line shows its end (an entry field).
    void SetEndAnchored(bool on);
    // An over-long single line is drawn shortened to whole characters and
    // an ellipsis; Text() stays whole.
    void SetEllipsis(bool on);
    // Characters [start, end) drawn inverted on a single line; both clamped
    // to the text; ignored when end < start; a range starting at 0 is not
    // drawn.
    void SetSelection(int32_t start, int32_t end);
    int32_t SkinFontId() const { return skinFontId_; }

    // The block's size after measuring (1 x 1 before).
    int32_t MeasuredWidth() const { return measuredWidth_; }
    int32_t MeasuredHeight() const { return measuredHeight_; }
    // Whether a mask is held (tests see that repaints reuse it).
    const uint8_t* Mask() const { return static_cast<const uint8_t*>(mask_.data); }

private:
    void Measure() const;
    // Measures when needed and renders the mask unless held; false when
    // there is nothing to draw.
    bool RenderMask();
    void DropMeasurement();
    void DropMask() { mask_.Release(); }
    void InvertSelection();

    FontHandle font_;
    mutable FontHandle effectiveFont_;
    TextStyle style_;
    int32_t skinFontId_ = kDefaultFontId;
    int32_t textAlignment_ = 0;
    int32_t wrapWidth_ = 0;
    int32_t wrapHeight_ = 0;
    bool multiline_ = false;
    bool endAnchored_ = false;
    bool ellipsis_ = false;
    mutable int32_t measuredWidth_ = 1;
    mutable int32_t measuredHeight_ = 1;
    // The measured width before an end-anchored rendering cut it to the box.
    mutable int32_t blockWidth_ = 1;
    // The height of a one-line text of the font that reaches below the
    // baseline, so that middle-aligned captions of one font share their
    // baseline whether or not their own letters have descenders.
    mutable int32_t lineBoxHeight_ = 1;
    TextStyle requested_;
    int32_t selectionStart_ = 0;
    int32_t selectionEnd_ = 0;
    mutable bool measured_ = false;
    bool keepStyle_ = false;
    MemBlock mask_;
    int32_t shift_ = 0;
};
