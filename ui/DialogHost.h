#pragma once
// The window the toolkit draws in, as elements and dialogs see it: the dialog
// stack, the dialog timers, pointer capture, repainting, swap animations and
// one step of the main loop. The application's main window implements it and
// makes itself current, so the toolkit reaches the window without knowing the
// application. UI thread only.

#include <cstdint>

#include "graphics/UiRect.h"

class Dialog;
class UiElement;

class DialogHost {
public:
    // The host that elements and dialogs use; null while there is none.
    static DialogHost* Current();
    // Makes the host current (null: none). The host clears itself before it goes.
    static void SetCurrent(DialogHost* host);

    virtual ~DialogHost() = default;

    // The dialog stack: pushes on top; takes a dialog off wherever it lies
    // (and repaints); takes a dialog that goes away off without repainting.
    virtual void PushDialog(Dialog* dialog) = 0;
    virtual void PopDialog(Dialog* dialog) = 0;
    virtual void RemoveDialog(Dialog* dialog) = 0;
    // Null when the stack is empty.
    virtual Dialog* TopDialog() const = 0;

    // Starts (or restarts) the element's periodic dialog timer, which fires
    // only while the element or its host dialog is on top; with slack it may
    // fire up to slackMs late to share a wake-up (TimerQueue::Start).
    virtual void SetDialogTimer(int periodMs, UiElement* element, int slackMs = 0) = 0;
    // Stops the element's dialog timer (nothing when it has none).
    virtual void KillDialogTimer(UiElement* element) = 0;
    // Drops the messages still posted to an element that goes away.
    virtual void DropPostedMessages(UiElement* element) = 0;
    virtual void SetCapture(bool on) = 0;
    // Posts message 1025 that later runs the target's OnPostedMessage (code)
    // on the UI thread; false, posting nothing, for a code outside 1 to 100.
    virtual bool PostToElement(UiElement* target, int code) = 0;
    // Reads the layouts again for the screen size and binds every dialog on
    // the stack again.
    virtual void RelayoutAllDialogs() = 0;

    // Repaints the rectangle when the top dialog redraws.
    virtual void InvalidateTop(const UiRect& rect) = 0;
    virtual void Invalidate(const UiRect& rect) = 0;
    virtual void Update() = 0;

    // One step of the main loop, which every modal dialog loop repeats.
    virtual void Idle() = 0;
    // Between two steps of a modal loop: waits until there is something to
    // do. This plain host waits one pass of kPassMs; the program's window
    // waits for input, a post, a part of the window to paint or its next
    // timer, so that a screen where nothing changes costs nothing.
    virtual void WaitForWork();
    static constexpr uint32_t kPassMs = 20;

    // The program is to end: the main-loop step ends every dialog on the
    // stack with the window-closed code, and every dialog opened later at
    // its first step, so that the program ends whatever box stands on top
    // (a box ended alone would leave the screen under it waiting for
    // nothing). Never taken back.
    void RequestProgramEnd() { programEndRequested_ = true; }
    bool ProgramEndRequested() const { return programEndRequested_; }

    // Swap animations, which need double buffering.
    virtual bool IsDoubleBuffered() const = 0;
    virtual void SnapshotForAnimation(Dialog* oldDialog, int kind) = 0;
    virtual void RenderToAnimationBuffer(Dialog* newDialog) = 0;
    virtual void ComposeSwapAnimation(Dialog* newDialog, int kind, float progress) = 0;
    // A swap animation is over: what it alone needed may go.
    virtual void EndSwapAnimation() {}
    // Milliseconds between the last two main-loop steps.
    virtual uint32_t FrameDelta() const = 0;

    virtual int Width() const = 0;
    virtual int Height() const = 0;

private:
    bool programEndRequested_ = false;
};
