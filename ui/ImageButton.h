#pragma once
// The general picture button: a Button with a background image per state,
// an icon per state placed by flags (1 left, 2 centre, 4 right; 8 top, 0x10
// middle, 0x20 bottom; the first flag of each axis in that order wins; 0 no
// placement), and a multi-line text label child that takes the room the
// icon leaves. The label follows the button's text and enabled state. It
// takes its look from a BUTTON layout node. UI thread only.

#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "ui/Button.h"
#include "ui/FontCache.h"

class Label;
struct TextStyle;

class ImageButton : public Button {
public:
    // Push mode.
    ImageButton(std::string text, int id, std::string name);
    ImageButton(std::string text, int id, int mode, std::string name);
    ~ImageButton() override;

    // A BUTTON node: the Button part (place, images 7 to 9), then the label
    // font (field 6 unless -1), the label alignment (10, -1 as 0), the text
    // (11: a UI text id, -1 empty), the icons (12 normal, 13 pressed, 14
    // disabled, each unless -1) and the placement flags (15, -1 as 0).
    void ApplyLayout(const LayoutNode* node) override;
    void OnVisibleChanged(bool visible) override;
    void OnEnabledChanged(bool enabled) override;
    void OnTextChanged() override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    // Places the icon of the state and gives the label the rest.
    void OnLayout() override;
    bool ChildAffectsAutoSize(UiElement*) override { return false; }

    // Each takes the handle over, as Button::SetImage.
    void SetIcon(BitmapHandle& icon);
    void SetDisabledIcon(BitmapHandle& icon);
    void SetPressedIcon(BitmapHandle& icon);
    BitmapHandle& GetIcon() { return icon_; }
    void SetIconPlacement(int32_t flags);
    UiPoint IconOffset() const { return {iconX_, iconY_}; }

    // Forwarded to the label.
    void SetLabelFont(const FontHandle& font);
    const FontHandle& GetLabelFont() const;
    void SetLabelFontDesc(const TextStyle& style);
    void SetLabelFontId(int32_t fontId);
    void SetLabelKeepStyle(bool keep);
    void SetLabelMultiline(bool on);
    void SetLabelAlignment(int32_t flags);
    Label* GetLabel() const { return label_; }

protected:
    const BitmapHandle& StateIcon() const {
        return ForState(enabled_, press_.pressed, icon_, disabledIcon_, pressedIcon_);
    }

    Label* label_;  // owned as a child
    int32_t placement_ = 0;
    BitmapHandle icon_;
    BitmapHandle disabledIcon_;
    BitmapHandle pressedIcon_;
    int32_t iconX_ = 0;
    int32_t iconY_ = 0;
};
