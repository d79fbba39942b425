#pragma once
// The platform-neutral part of the main window: the dialog stack, the dialog
// timers, the back, animation and device buffers, and the frame clock. It is
// the toolkit's DialogHost; the main window adds the main-loop step.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "base/MemBlock.h"
#include "base/TimerQueue.h"
#include "graphics/Bitmap.h"
#include "graphics/UiRect.h"
#include "platform/window.h"
#include "ui/DialogHost.h"

class Dialog;
class MainWindowBase;
class UiElement;

// A dialog timer: fires the element's OnTimer while the element or its host
// dialog is on top; a covered dialog's timer keeps running undelivered.
class TimerProxy : public TimerClient {
public:
    TimerProxy(MainWindowBase* window, UiElement* element) : window_(window), element_(element) {}
    void OnTimer() override;

private:
    MainWindowBase* window_;
    UiElement* element_;
};

class MainWindowBase : public DialogHost {
public:
    explicit MainWindowBase(TimerQueue* timers);
    ~MainWindowBase() override;
    MainWindowBase(const MainWindowBase&) = delete;
    MainWindowBase& operator=(const MainWindowBase&) = delete;

    // Window operations, in slot order.
    void SetCapture(bool) override {}
    virtual bool IsForeground() { return false; }
    virtual void Show() = 0;
    virtual void SendBehindDesktop() = 0;
    void Invalidate(const UiRect& rect) override = 0;
    void Update() override = 0;
    virtual void UpdateAgain() = 0;
    virtual void PostMsg(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
    virtual void PumpMessages() = 0;
    virtual void Present(const UiRect& rect) = 0;

    // The dialog stack.
    void PushDialog(Dialog* dialog) override;
    // Removes the dialog from the stack (the dialog itself, wherever it lies).
    void PopDialog(Dialog* dialog) override;
    // Takes a dialog that goes away off the stack, without repainting.
    void RemoveDialog(Dialog* dialog) override { stack_.remove(dialog); }
    Dialog* TopDialog() const override { return stack_.empty() ? nullptr : stack_.back(); }
    size_t DialogCount() const { return stack_.size(); }
    // The dialog under all others (the splash, once the start-up pushed it).
    Dialog* BottomDialog() const { return stack_.empty() ? nullptr : stack_.front(); }

    void SetDialogTimer(int periodMs, UiElement* element, int slackMs = 0) override;
    void KillDialogTimer(UiElement* element) override;
    bool HasDialogTimer(UiElement* element) const { return timers_.count(element) != 0; }
    size_t DialogTimerCount() const { return timers_.size(); }

    void SetDoubleBuffer(bool on);
    bool IsDoubleBuffered() const override { return doubleBuffer_; }

    void InvalidateTop(const UiRect& rect) override;
    void RedrawNow();
    void UpdateIfRedrawing();

    // Swap animations.
    void SnapshotForAnimation(Dialog* oldDialog, int kind) override;
    void RenderToAnimationBuffer(Dialog* newDialog) override;
    void ComposeSwapAnimation(Dialog* newDialog, int kind, float progress) override;
    void EndSwapAnimation() override;
    uint32_t FrameDelta() const override { return frameDelta_; }

    // Night dimming of the screen: 0 none, else the channel shift.
    int GetDimShift();
    // Converts a rectangle of a 32-bit picture into the device buffer.
    void CopyToDevice(const Bitmap& source, const UiRect& rect);
    // The device no longer shows a zoom frame to draw the next one over.
    void ForgetZoomFrame();

    void LoadLayoutsForSize();
    void RelayoutAll();
    void RelayoutAllDialogs() override { RelayoutAll(); }
    void OnSize(int width, int height);
    // Paints the top dialog within the rectangle and presents it (inside a paint only).
    void Compose(const UiRect& rect);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    Bitmap* BackBuffer() { return backBuffer_.get(); }
    // The new dialog's picture in a swap animation, made at first use; null
    // without double buffering.
    Bitmap* AnimationBuffer();
    bool HoldsAnimationBuffer() const { return animationBuffer_ != nullptr; }
    // Whether the new picture of the running swap animation lies in the
    // back buffer (a box growing over the picture on the screen) rather
    // than in an animation buffer.
    bool NewPictureInBackBuffer() const { return newInBackBuffer_; }
    // The screen image in the screen's colour depth: the window's own image
    // of a 32-bit screen where it offers one, else the device buffer.
    uint8_t* DeviceBuffer();
    // Whether the screen image is a buffer of the main window's own, which
    // the window's image makes needless on a 32-bit screen.
    bool HoldsDeviceBuffer() const { return device_.data != nullptr; }
    int DeviceDepth() const { return deviceDepth_; }
    int DeviceStrideBytes() const;
    bool LayoutsValid() const { return layoutsValid_; }

protected:
    // The window's image of a 32-bit screen of width x height pixels, which
    // the frames are written into in place of a device buffer; null where
    // the window has none (asked for again at each use).
    virtual uint8_t* ScreenImage(int /*width*/, int /*height*/) { return nullptr; }
    bool DrawsIntoScreenImage() const { return screenImage_; }
    // Runs the timer queue and frees retired proxies after the outermost run.
    void DispatchTimers();
    void TickFrameClock();
    // Whether a growing box may be animated from the back buffer alone.
    bool ZoomsOverShownPicture(Dialog* newDialog) const;
    void BlitToDevice(const Bitmap& source, int srcX, int srcY, int dstX, int dstY, int width,
                      int height, int dimShift);
    void BlitScaledToDevice(const Bitmap& source, const UiRect& from, int dstX, int dstY, int width,
                            int height, int dimShift);

    std::list<Dialog*> stack_;
    TimerQueue* timerQueue_;
    std::map<UiElement*, std::unique_ptr<TimerProxy>> timers_;
    // Killed timers whose state the queue may still hold. The queue knows
    // clients by address, so a proxy is freed only once the queue has
    // forgotten it; otherwise a new proxy at the same address would inherit
    // the old one's state (a firing one would never be armed).
    std::vector<std::unique_ptr<TimerProxy>> retired_;
    int dispatchDepth_ = 0;
    int width_ = 0;
    int height_ = 0;
    uint32_t lastTick_ = 0;
    uint32_t frameDelta_ = 0;
    bool layoutsValid_ = false;
    bool behindDesktop_ = false;
    std::unique_ptr<Bitmap> backBuffer_;
    std::unique_ptr<Bitmap> animationBuffer_;
    bool doubleBuffer_ = false;
    MemBlock device_;
    int deviceDepth_ = 0;
    bool screenImage_ = false;  // the window's image is the screen image
    bool newInBackBuffer_ = false;  // see NewPictureInBackBuffer
    UiRect animationRect_;
    // The scaled picture of a zoom animation as the device shows it now,
    // over the whole picture, with the kind and dimming it was drawn with;
    // kind 0 when the device holds anything else. The next frame redraws
    // the whole picture only where the scaled one no longer covers it.
    UiRect zoomShown_;
    int zoomKind_ = 0;
    int zoomDim_ = 0;
};
