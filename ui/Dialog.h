#pragma once
// A dialog: the root of one element tree and one screen. Dialogs stack on the
// main window (reached through DialogHost); only the top one is painted, gets
// input and fires its elements' timers. DoModal pushes the dialog, repeats
// the main-loop step until the dialog is closed, pops it and answers the end
// code. The dialog routes pointer events into its tree (or to the element
// holding the capture), turns invalidations into screen repaints while it is
// on top, keeps the elements' timers and posts their messages. Its opener
// (the dialog on top when it was constructed) is its parent and its host.
// UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "graphics/UiRect.h"
#include "ui/LayoutNode.h"
#include "ui/UiElement.h"

class SettingsStore;

class Dialog : public UiElement {
public:
    // End codes of the modal loop; dialogs define other results for their
    // callers.
    static constexpr int kEndOk = 0;
    static constexpr int kEndBack = 1;
    static constexpr int kEndBackToMap = 3;
    static constexpr int kEndWindowClosed = 4;

    // The layout name names the dialog and its layout; with a view box every
    // later child moves into the view box. The dialog is shown, detached, at
    // (0, 0), with the current top dialog as opener.
    explicit Dialog(std::string layoutName = "", bool hasViewBox = false);
    // A dialog still on the main window's stack takes itself off, so the
    // stack never holds a dialog that is gone. Timers are stopped by closing.
    ~Dialog() override;

    // Releases the pointer capture of the dialog on top, then pushes the
    // dialog onto the main window's stack.
    static void Push(Dialog* dialog);

    // Runs the dialog's modal loop and answers its end code: at least one
    // main-loop pass, each but the one that closed the dialog followed by a
    // 20 ms sleep (2 ms while a swap animation runs), then CloseModal.
    int DoModal();
    // Ends the modal loop after its current pass; store the end code first.
    void Close() { running_ = false; }
    // OnClose, capture released, every timer unregistered, the dialog popped;
    // a dialog left on top after end code 3 or 4 stops redrawing (it is about
    // to close as well).
    void CloseModal();
    bool IsRunning() const { return running_; }
    // End code 4 and Close.
    void OnWindowClose();

    void SetEndCode(int code) { endCode_ = code; }
    int EndCode() const { return endCode_; }

    void SetLayoutName(const std::string& name) { layoutName_ = name; }
    const std::string& GetLayoutName() const { return layoutName_; }
    // Detaches the tree; resolves the layout name among the loaded layouts
    // and, when found, places the view box and every named element in it
    // from the dialog's tree (not found: nothing moves); lets the bars
    // follow the state, attaches the tree again and lays it out.
    virtual void BindLayout();
    // The dialog's layout tree as last resolved; none before a binding found
    // it and after the layouts were reloaded.
    const LayoutGroupNode* LayoutRoot() const { return layout_.Node(); }

    virtual UiRect GetAnimationRect(int kind);
    // Called once when the main window pushes the dialog; answers 0.
    virtual int OnCreate() { return 0; }
    // Called when the modal loop ends; answers 1.
    virtual int OnClose() { return 1; }
    // A key that no key binding took.
    virtual void OnKey(uint32_t key);
    virtual void UpdateBars() {}
    virtual void OnBack();
    virtual void OnBackBack();
    virtual void OnOk();
    // Pointer events in screen coordinates: to the capture element (in its
    // own coordinates, then to the dialog itself when it does not take them),
    // else routed through the tree.
    virtual int DispatchPointerUp(int button, int x, int y);
    virtual int DispatchPointerDown(int button, int x, int y);
    virtual int DispatchPointerMove(int button, int x, int y);

    // Paints the dialog within clip (screen coordinates): the opener under an
    // overlay, else the plain background; the background image tiled from
    // the screen origin; the dialog and its tree.
    virtual void PaintTo(Bitmap& target, const UiRect& clip);

    // Element operations the dialog carries out for its tree.
    void Invalidate(const UiRect& rect) override;
    void UpdateNow() override;
    void OnChildAdded(UiElement* child) override;
    void SetTimer(int periodMs, UiElement* target, int slackMs = 0) override;
    void KillTimer(UiElement* target) override;
    UiElement* SetCapture(UiElement* element) override;
    void ReleaseCapture() override;
    UiElement* GetHost() const override { return parent_; }
    // 1 when posted: only from the top dialog, only codes 1 to 100.
    int PostMessage(int code, UiElement* target) override;
    void OnResize(UiSize size) override;

    UiElement* CaptureElement() const { return capture_; }
    UiElement* ViewBox() const { return viewBox_; }
    Dialog* Opener() const;
    bool IsTopDialog() const;
    const std::vector<UiElement*>& TimerTargets() const { return timerTargets_; }

    // The redraw flag: while clear and the dialog is on top, nothing of it
    // reaches the screen. ResumeRedraw repaints the dialog.
    bool RedrawEnabled() const { return redraw_; }
    void SuspendRedraw() { redraw_ = false; }
    void ResumeRedraw();
    // Asks the main window to read the layouts again and bind every dialog.
    void RelayoutAllDialogs();

    void SetOverlay(bool on) { overlay_ = on; }
    bool IsOverlay() const { return overlay_; }
    void SetSkinBackground(bool on) { skinBackground_ = on; }
    bool HasSkinBackground() const { return skinBackground_; }
    // Takes the image over (the given handle is left without ownership).
    void SetBackgroundImage(BitmapHandle& image);
    const BitmapHandle& BackgroundImage() const { return backgroundImage_; }

    // Swap animation: kind 0 when none runs.
    int SwapAnimationKind() const { return swapKind_; }
    // Starts a swap animation of this kind (2 to 9) over the old dialog's
    // picture; the dialog stays disabled while it runs. False when it cannot
    // run: no double buffering, no old dialog, another kind, or an animation
    // already running (which goes on unchanged).
    bool StartSwapAnimation(Dialog* oldDialog, int kind, uint32_t durationMs);
    // Ends the animation at once and enables the dialog again.
    void ClearSwapAnimation();
    // One step of the running animation: the first renders the dialog into
    // the animation buffer, the next starts the clock; later ones add the
    // frame time, compose and present the frame, and end the animation once
    // the progress reaches 1. A dialog that drags its own animation gives the
    // progress instead.
    void StepSwapAnimation();
    // Steps and repaints until the animation has ended.
    void RunSwapAnimation();
    // With the setting DlgSwap on and a "DlgSwapType" node in the layout:
    // the open kind over the opener (AnimateOpen, run by BindLayout), or the
    // close kind on the opener over this dialog (AnimateClose).
    void AnimateOpen();
    void AnimateClose();
    // Pop-up boxes, with DlgSwap on: opening runs kind 6 over the opener;
    // closing runs kind 7 on the opener over this dialog (nothing without
    // an opener). 300 ms each.
    void AnimatePopupOpen();
    void AnimatePopupClose();
    // 0 clears the end code; 3 and 4 store it and close; others are ignored.
    void EndWithCode(int code);
    // Drag animation hooks: a dialog answering true drives the progress.
    virtual bool IsDragAnimating() { return false; }
    virtual float GetDragProgress() { return 0.0f; }
    virtual void StepDragAnimation() {}
    // The settings that hold DlgSwap for every dialog; null (the default):
    // animations on. Not owned.
    static void SetSettings(SettingsStore* settings);
    // The setting DlgSwap of those settings; true without them.
    static bool SwapAnimationsEnabled();

    // The plain background under a dialog that is no overlay: a 32-bit pixel
    // (bytes red, green, blue, alpha in memory); opaque white unless set.
    void SetBackground(uint32_t pixel) { background_ = pixel; }

protected:
    void ForgetElement(UiElement* element) override;

    UiElement* viewBox_ = nullptr;
    UiElement* capture_ = nullptr;
    bool running_ = false;
    bool overlay_ = false;
    int endCode_ = kEndOk;
    std::string layoutName_;
    DialogLayoutRef layout_;
    int swapKind_ = 0;
    uint32_t swapElapsed_ = 0;
    uint32_t swapDuration_ = 0;
    bool swapFirstFrame_ = false;
    bool opened_ = false;
    bool skinBackground_ = true;
    bool skinBackgroundTaken_ = false;  // asked the skin for it since the last binding
    BitmapHandle backgroundImage_;
    std::vector<UiElement*> timerTargets_;
    bool redraw_ = true;
    uint32_t background_ = 0xFFFFFFFFu;  // opaque white
};
