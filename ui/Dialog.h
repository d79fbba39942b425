#pragma once
// The least dialog that the main window and the main loop need: the flags
// the compositor reads, the modal loop over DialogHost::Idle, closing with an
// end code, painting a plain background, and stepping a swap animation. The
// toolkit's standard dialogs (layouts, controls, skins) derive from it.

#include "graphics/Bitmap.h"
#include "graphics/UiRect.h"
#include "platform/window.h"
#include "ui/UiElement.h"

class Dialog : public UiElement {
public:
    // End codes of the modal loop.
    static constexpr int kEndOk = 0;
    static constexpr int kEndBack = 1;
    static constexpr int kEndBackToMap = 3;
    static constexpr int kEndWindowClosed = 4;

    Dialog() = default;
    // A dialog still on the main window's stack takes itself off, so the
    // stack never holds a dialog that is gone.
    ~Dialog() override;

    // Releases the pointer capture of the dialog on top, then pushes the
    // dialog onto the main window's stack.
    static void Push(Dialog* dialog);

    // Runs the dialog's modal loop: pushes it, then repeats one main-loop step
    // and a short sleep (20 ms, 2 ms while a swap animation runs) until the
    // dialog is closed; pops it and returns the end code.
    int DoModal();
    // Ends the modal loop after its current pass; store the end code first.
    void Close() { closing_ = true; }
    // Pops the dialog from the main window.
    void CloseModal();
    bool IsRunning() const { return running_; }

    void SetEndCode(int code) { endCode_ = code; }
    int EndCode() const { return endCode_; }

    // Called once when the main window pushes the dialog.
    virtual void OnCreate() {}
    // Binds the dialog to its layout for the current size; attaches it.
    virtual void BindLayout() { attached_ = true; }
    // Paints the dialog's part of the rectangle into the picture.
    virtual void PaintTo(Bitmap& target, const UiRect& rect);
    // The area a swap animation of this kind covers.
    virtual UiRect GetAnimationRect(int kind);
    // Pointer events routed to the dialog (window coordinates).
    virtual int DispatchPointerUp(int button, int x, int y);
    virtual int DispatchPointerDown(int button, int x, int y);
    virtual int DispatchPointerMove(int button, int x, int y);
    // A key that no key binding took.
    virtual void OnKey(uint32_t key);
    // The back operations of the key bindings.
    virtual void OnBack();
    virtual void OnBackBack();

    // The redraw flag: while clear, the main window paints nothing of the dialog.
    bool RedrawEnabled() const { return redraw_; }
    void SuspendRedraw() { redraw_ = false; }
    void ResumeRedraw() { redraw_ = true; }

    // Swap animation: kind 0 when none runs.
    int SwapAnimationKind() const { return swapKind_; }
    // Starts a swap animation of this kind over the old dialog's picture (the
    // main window needs double buffering); false when it cannot run.
    bool StartSwapAnimation(Dialog* oldDialog, int kind, uint32_t durationMs);
    // One frame of the running animation: progress from the frame clock, the
    // frame composed into the screen image and presented. Ends the animation
    // after its last frame.
    void StepSwapAnimation();

    // The plain background painted by PaintTo: a 32-bit pixel (bytes red,
    // green, blue, alpha in memory).
    void SetBackground(uint32_t pixel) { background_ = pixel; }

protected:
    bool redraw_ = true;
    int swapKind_ = 0;
    uint32_t swapElapsed_ = 0;
    uint32_t swapDuration_ = 0;
    bool swapFirstFrame_ = false;
    int endCode_ = kEndOk;
    bool closing_ = false;
    bool running_ = false;
    uint32_t background_ = 0xFFFFFFFFu;  // opaque white
};
