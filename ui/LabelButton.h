#pragma once
// The standard text button of the dialogs: a nine-piece frame per state
// (normal, pressed, disabled), a caption line and a main text (two labels),
// an optional list of states (texts and/or images) that a completed press
// cycles through, and a state image placed by alignment flags. Its press
// machine is the one of Button without a toggle mode, sending the same
// codes (1 click, 2 long press, 3 pressed, 4 released, 21, 22, 23).
//
// A release moves the state on only when it completes a press of this
// button: a stray pen-up (a dialog closed at pen-down, a drag ending over
// it) changes neither the state nor what the setting behind it shows.
// UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "ui/FontCache.h"
#include "ui/NinePieces.h"
#include "ui/PressState.h"
#include "ui/UiElement.h"

class Label;
struct TextStyle;

class LabelButton : public UiElement {
public:
    // Normal, disabled, pressed.
    struct StateImage {
        BitmapHandle normal;
        BitmapHandle disabled;
        BitmapHandle pressed;
    };

    LabelButton(std::string text, int id, std::string name);
    ~LabelButton() override;

    int OnPointerUp(int button, int x, int y) override;
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerMove(int, int, int) override { return 1; }
    int OnPointerEnter(int button) override;
    int OnPointerLeave(int button) override;
    // Enabled: not pressed, capture released (when taken on press), timer
    // stopped.
    void CancelPress() override;
    // A FRAMEBUTTON node: frames (fields 7, 8, 9), caption font and text
    // (10, 11), text offset (12, 13), text alignment and font (14, 15), state
    // image placement (16), state texts (list A) and state images (list B).
    void ApplyLayout(const LayoutNode* node) override;
    void OnVisibleChanged(bool visible) override;
    // Disabled: no longer pressed.
    void OnEnabledChanged(bool enabled) override;
    // Borders and piece layout; with an incomplete frame (an edge piece
    // missing) the borders are 0 and the pieces keep their rectangles.
    void OnResize(UiSize size) override;
    void OnTextChanged() override;
    void OnTimer() override { PressTimerTick(*this, press_); }
    void Paint(Bitmap& target, const UiRect& clip) override;
    void PaintOver(Bitmap& target, const UiRect& clip) override;
    // Places caption, text and state image.
    void OnLayout() override;

    // The text label.
    void SetTextAlignment(int32_t flags);
    void SetTextMultiline(bool on);
    void SetTextFontDesc(const TextStyle& style);
    void SetTextFontId(int32_t fontId);
    void SetTextFont(const FontHandle& font);
    void SetTextRect(const UiRect& rect);
    UiSize GetTextSize() const;
    void SetCaption(const std::string& text);
    Label* Caption() const { return caption_; }
    Label* TextLabel() const { return textLabel_; }

    // (left + right, top + bottom).
    UiSize GetBorderSize() const;
    const NinePieceRects& PieceRects() const { return rects_; }

    void SetPressed(bool pressed);
    bool IsPressed() const { return press_.pressed; }
    // Clearing it also releases the capture.
    void SetCaptureOnPress(bool on);
    // Each mode switches the other off and stops the timer.
    void SetLongPress(bool on);
    void SetAutoRepeat(bool on);
    void ClearPressModes();
    void SetCycleStates(bool on);

    // The nine pieces of the state: skin images firstId .. firstId + 8.
    void LoadNormalImages(int32_t firstId) {
        LoadNinePieces(normal_, firstId);
        normalFrameId_ = firstId;
    }
    void LoadPressedImages(int32_t firstId) { LoadNinePieces(pressedFrame_, firstId); }
    void LoadDisabledImages(int32_t firstId) {
        LoadNinePieces(disabled_, firstId);
        disabledFrameId_ = firstId;
    }
    NinePieceImages& NormalImages() { return normal_; }

    // The first text added fills an empty text label.
    void AddStateText(const std::string& text);
    void ClearStateTexts();
    void ClearStateImages();
    // Skin image ids of the normal, pressed and disabled state image.
    void AddStateImages(int32_t normalId, int32_t pressedId, int32_t disabledId);
    // Takes the handles over.
    void AddStateImages(BitmapHandle& normal, BitmapHandle& disabled, BitmapHandle& pressed);
    // Only for 0 <= index < state count: the state's text (empty when it has
    // none) shows. Repaints in every case.
    void SetState(int32_t index);
    // The first state whose text is text; nothing when none.
    void SelectStateText(const std::string& text);
    // Empty when the current state has no text.
    std::string GetStateText() const;
    int32_t CurrentState() const { return state_; }
    int32_t StateCount() const { return stateCount_; }
    void SetStateImagePlacement(int32_t flags);
    UiPoint StateImageOffset() const { return {imageX_, imageY_}; }

private:
    void RecountStates();
    // The current record (the last when the index lies beyond); null when
    // there are none.
    const StateImage* CurrentStateImage() const;

    Label* caption_;
    Label* textLabel_;
    NinePieceImages normal_;
    NinePieceImages pressedFrame_;
    NinePieceImages disabled_;
    // The first skin ids of the normal and disabled frames (-1: none); a
    // disabled button whose skin frame is the normal one is greyed over.
    int32_t normalFrameId_ = -1;
    int32_t disabledFrameId_ = -1;
    PressState press_;
    int32_t placement_ = 0;
    int32_t imageX_ = 0;
    int32_t imageY_ = 0;
    std::vector<StateImage> stateImages_;
    FrameBorders borders_;
    int32_t textOffsetX_ = 0;
    int32_t textOffsetY_ = 0;
    NinePieceRects rects_{};
    int32_t state_ = 0;
    int32_t stateCount_ = 0;
    std::vector<std::string> stateTexts_;
    bool cycleStates_ = true;
};
