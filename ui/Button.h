#pragma once
// The push or toggle button with one image per state (normal, pressed,
// disabled) and the press machine that every picture button shares: pen
// capture on press, long press (after 1000 ms held), auto-repeat (a click
// every 150 ms held), and the codes it tells its listeners (sender = the
// button): 1 click, 2 long press, 3 pressed, 4 released (only in long-press
// or auto-repeat mode), 21 its own timer fired while not pressed, 22 and 23
// a held pen entered or left it (capture on press off).
//
// A disabled button ignores press, release, enter and leave. The button
// shows frame 0 of a frame strip and is never scaled; its natural size is
// the image's width and frame height. It draws nothing without an image.
// UI thread only.

#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "ui/PressState.h"
#include "ui/UiElement.h"

class Button : public UiElement {
public:
    static constexpr int kPush = 1;
    static constexpr int kToggle = 2;
    static constexpr int kLongPressMs = PressState::kLongPressMs;
    static constexpr int kRepeatMs = PressState::kRepeatMs;

    // Notification codes.
    static constexpr int kClick = 1;
    static constexpr int kLongPress = 2;
    static constexpr int kPressed = 3;
    static constexpr int kReleased = 4;
    static constexpr int kIdleTick = 21;
    static constexpr int kPenEntered = 22;
    static constexpr int kPenLeft = 23;

    // Any mode other than kToggle pushes.
    Button(std::string text, int id, int mode, std::string name);
    ~Button() override;

    int OnPointerUp(int button, int x, int y) override;
    int OnPointerDown(int button, int x, int y) override;
    // Handled, nothing done.
    int OnPointerMove(int button, int x, int y) override;
    int OnPointerEnter(int button) override;
    int OnPointerLeave(int button) override;
    // Enabled and pressed: no longer pressed (a running timer keeps running).
    void CancelPress() override;
    // The first image among normal, pressed, disabled: its width and frame
    // height; without one, the UiElement answer.
    UiSize GetSize() const override;
    // A BUTTON or NAVIPANEL node also installs the skin images of fields 7,
    // 8 and 9 (normal, pressed, disabled; -1 leaves the state's image).
    void ApplyLayout(const LayoutNode* node) override;
    void OnVisibleChanged(bool visible) override;
    void OnEnabledChanged(bool enabled) override;
    void OnTimer() override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    void PaintOver(Bitmap& target, const UiRect& clip) override;
    bool ChildAffectsAutoSize(UiElement*) override { return true; }

    BitmapHandle& GetImage() { return image_; }
    BitmapHandle& GetDisabledImage() { return disabledImage_; }
    BitmapHandle& GetPressedImage() { return pressedImage_; }
    // Each takes the handle over (the argument is left borrowing, see
    // BitmapHandle::Assign); the member itself changes nothing.
    void SetImage(BitmapHandle& image);
    void SetDisabledImage(BitmapHandle& image);
    void SetPressedImage(BitmapHandle& image);
    // Only while enabled (radio groups show their selected member so).
    void SetPressed(bool pressed);
    bool IsPressed() const { return press_.pressed; }
    int Mode() const { return mode_; }

    // Press modes, set by the owner after construction.
    void SetLongPress(bool on) { press_.longPress = on; }
    // Switching auto-repeat on switches long press off and stops the timer.
    void SetAutoRepeat(bool on);
    void SetCaptureOnPress(bool on) { press_.captureOnPress = on; }
    bool LongPress() const { return press_.longPress; }
    bool AutoRepeat() const { return press_.autoRepeat; }
    bool CaptureOnPress() const { return press_.captureOnPress; }

    // The open skin's image of the id (empty without a skin manager).
    static void SkinImage(BitmapHandle& out, int32_t imageId);

protected:
    // The image of the state: disabled (when set) while disabled, pressed
    // (when set) while enabled and pressed, else normal.
    static const BitmapHandle& ForState(bool enabled, bool pressed, const BitmapHandle& normal,
                                        const BitmapHandle& disabledOne,
                                        const BitmapHandle& pressedOne);
    // Takes handle over into member unless it is the member itself; whether
    // an image is now set.
    static bool TakeOver(BitmapHandle& member, BitmapHandle& handle);
    void RelayoutIfVisible() {
        if (visible_) Relayout(false);
    }

    PressState press_;
    int mode_;
    BitmapHandle image_;
    BitmapHandle disabledImage_;
    // The layout gave the disabled state the normal picture (or none): a
    // disabled button is greyed over.
    bool veilWhenDisabled_ = false;
    BitmapHandle pressedImage_;
};
