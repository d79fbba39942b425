#pragma once
// The base of the dialogs whose controls do not fit on one screen. The
// dialog registers its controls once (AddItem); every layout binding builds
// one page (a Panel, ids 1001, 1002, ... in creation order) per PAGE group
// of the dialog's layout, in the order of the layout's lines, puts each
// control on the page whose group names it and drops the pages left empty.
// One page shows at a time, labelled "n / count" in "PageIdx"; "PageNext"
// (2001) and "PagePrev" (2002) turn the pages and show only while there
// are two or more. With swap animations on, the pen can also drag the
// screen sideways: past a threshold the next or previous page follows the
// pen, and the release either completes the turn or lets the page spring
// back. Without double buffering pages change at once (a drag past the
// threshold turns the page); with the setting DlgSwap off the pen drags
// nothing. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/StdDialog.h"

class Label;
class LabelButton;
class Panel;

class PagedDlg : public StdDialog {
public:
    static constexpr int kFirstPageId = 1001;
    static constexpr int kNextId = 2001;
    static constexpr int kPrevId = 2002;
    static constexpr int kPageLabelFontId = 2000;
    static constexpr uint32_t kSwapMs = 300;

    // Drag states.
    static constexpr int kIdle = 0;
    static constexpr int kPressed = 1;
    static constexpr int kDragging = 2;
    static constexpr int kSliding = 3;

    explicit PagedDlg(std::string layoutName);
    // Deletes the registered controls, wherever they lie.
    ~PagedDlg() override;

    // Makes the two page buttons and the page label (all hidden), then the
    // standard dialog; hides OK. Subclasses call it first and register their
    // controls after. Answers 0.
    int OnCreate() override;
    // The standard bars, then, once a control is registered, the pages are
    // built again from the layout as it now resolves; the current page
    // survives, limited to the new count.
    void UpdateBars() override;
    // Page buttons (on their click), then the standard OK, Back and BackBack.
    void OnControlEvent(UiElement* sender, int code) override;

    // Takes the control over (deleted with the dialog) and registers it
    // under its name; auto-size when asked. It goes on a page at the next
    // layout binding; a control that no PAGE group names stays outside the
    // dialog.
    void AddItem(UiElement* control, bool autoSize);
    // Shows page index alone and labels it (nothing for an index outside
    // the pages).
    void SelectPage(int index);
    // Within the pages: with an animation asked for, slides the page in
    // (from the left when going back), then selects it. Always repaints.
    void GoToPage(int index);

    int PageCount() const { return int(pages_.size()); }
    int CurrentPage() const { return current_; }
    // The page of that index; none outside the pages.
    Panel* Page(int index) const;
    LabelButton* NextButton() const { return next_; }
    LabelButton* PrevButton() const { return prev_; }
    Label* PageLabel() const { return pageLabel_; }
    int DragState() const { return drag_; }
    // The signed drag distance in pixels (negative: towards the next page).
    int DragOffset() const { return drag_ == kPressed ? 0 : offset_; }

    // Pointer input with the page drag on top of the normal dispatch.
    int DispatchPointerDown(int button, int x, int y) override;
    int DispatchPointerMove(int button, int x, int y) override;
    int DispatchPointerUp(int button, int x, int y) override;

    bool IsDragAnimating() override { return drag_ != kIdle; }
    float GetDragProgress() override { return progress_; }
    // One slide step after the release: the page moves on at the release
    // speed until it has turned or sprung back.
    void StepDragAnimation() override;

private:
    void Redistribute();
    void RemovePage(Panel* page);
    void ShowPageControls(bool show);
    void UpdateProgress();
    // The drag crossed the from page: the page on the other side follows.
    void TurnTowards(int target);
    void EndDrag();

    std::vector<Panel*> pages_;
    std::vector<UiElement*> items_;
    // Owns the registered controls while they are on no page.
    std::unique_ptr<Panel> parking_;
    int current_ = 0;
    LabelButton* next_ = nullptr;
    LabelButton* prev_ = nullptr;
    Label* pageLabel_ = nullptr;
    bool animate_ = false;
    int drag_ = kIdle;
    int fromPage_ = 0;
    int offset_ = 0;
    int prevX_ = 0;
    int lastX_ = 0;
    uint32_t prevTime_ = 0;
    uint32_t lastTime_ = 0;
    int speed_ = 0;
    float progress_ = 0.0f;
};
