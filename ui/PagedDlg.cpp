/*
 * Spreads a dialog's controls over the pages its layout names and turns between them by buttons or
 * by dragging. Controls wait in a parking panel until UpdateBars rebuilds the pages and hands them
 * out. A drag runs from kIdle through kPressed and kDragging to kSliding and back; the pointer
 * methods drive it up to the release, and StepDragAnimation finishes it. While pressed, offset_
 * holds the x of the press; afterwards it is the signed distance from fromPage_, negative towards
 * the next page. The target page is already current during the drag, so springing back has to
 * select fromPage_ again.
 */
#include "ui/PagedDlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutNode.h"
#include "ui/Panel.h"
#include "ui/ViewBox.h"

namespace {

// Lower bound of the drag threshold in pixels; it applies to dialogs narrower than 400, where a
// twentieth of the width is less.
constexpr int kMinThreshold = 20;

LabelButton* MakePageButton(const char* name, int id, ControlListener* listener) {
    auto* button = new LabelButton("", id, name);
    button->SetVisible(false);
    button->AddListener(listener);
    return button;
}

// Reaches direct children only, so the caller names each container. The loop runs over a copy, so
// a change to the child list during CancelPress cannot upset it.
void CancelPresses(const UiElement* parent) {
    if (!parent) return;
    for (UiElement* child : std::vector<UiElement*>(parent->Children())) child->CancelPress();
}

int Sign(int v) { return v < 0 ? -1 : 1; }

}  // namespace

PagedDlg::PagedDlg(std::string layoutName)
    : StdDialog(std::move(layoutName)), parking_(std::make_unique<Panel>("", -1, "")) {}

// The items belong to the dialog from AddItem on. Gathered in the parking panel, they are deleted
// with it here, and the pages are left empty for the base class.
PagedDlg::~PagedDlg() {
    // Off their pages first: a page deletes its children with it.
    for (UiElement* item : items_) parking_->AddChild(item);
    parking_.reset();
}

int PagedDlg::OnCreate() {
    next_ = MakePageButton("PageNext", kNextId, this);
    prev_ = MakePageButton("PagePrev", kPrevId, this);
    pageLabel_ = new Label("", "PageIdx");
    pageLabel_->SetTextAlignment(kAlignCenter);
    pageLabel_->SetFontId(kPageLabelFontId);
    // Read from the next button, which must therefore exist already; the label sits under it and
    // overlaps its last pixel row.
    pageLabel_->SetRect({next_->X(), next_->Y() + next_->Height() - 1, next_->Width(), 20});
    pageLabel_->SetVisible(false);
    StdDialog::OnCreate();
    AddChild(prev_);
    AddChild(next_);
    AddChild(pageLabel_);
    ShowOk(false);
    return 0;
}

// Takes ownership; null is ignored. The control's name must match a node inside a page group of
// the layout, or it stays parked and unseen. It reaches its page at the next UpdateBars.
void PagedDlg::AddItem(UiElement* control, bool autoSize) {
    if (!control) return;
    items_.push_back(control);
    parking_->AddChild(control);
    if (autoSize) control->SetAutoSize(true);
}

void PagedDlg::UpdateBars() {
    StdDialog::UpdateBars();
    if (!items_.empty()) Redistribute();
}

// Detached before the delete, so the parent keeps no dead pointer. The caller must have moved the
// items off, because the page takes its children with it.
void PagedDlg::RemovePage(Panel* page) {
    if (UiElement* parent = page->Parent()) parent->RemoveChild(page);
    delete page;
}

void PagedDlg::ShowPageControls(bool show) {
    for (UiElement* e : {static_cast<UiElement*>(next_), static_cast<UiElement*>(prev_),
                         static_cast<UiElement*>(pageLabel_)}) {
        // The pointers are null until OnCreate has made the controls.
        if (e) e->SetVisible(show);
    }
}

void PagedDlg::Redistribute() {
    // Must come before the pages are deleted, or the items would be deleted with them.
    for (UiElement* item : items_) parking_->AddChild(item);
    for (Panel* page : pages_) RemovePage(page);
    pages_.clear();

    layout_.Resolve();
    const LayoutGroupNode* root = layout_.Node();
    if (root) {
        for (const LayoutNode* node : root->InLineOrder()) {
            if (node->kind != LayoutNode::kPage) continue;
            // Ids follow the layout order and are given before empty pages are dropped, so they
            // can have gaps: if the second of three pages goes, the ids left are kFirstPageId and
            // kFirstPageId + 2, at indexes 0 and 1.
            auto* page = new Panel("", kFirstPageId + int(pages_.size()), node->name);
            page->ApplyLayout(node);
            page->SetAutoSize(true);
            pages_.push_back(page);
            AddChild(page);
        }
    }
    for (UiElement* item : items_) {
        // Without a layout there are no pages to try and the items stay parked. The search goes on
        // after a match, so an item named on two pages ends up on the later one.
        for (Panel* page : root ? pages_ : std::vector<Panel*>()) {
            const auto* group = dynamic_cast<const LayoutGroupNode*>(root->FindChild(page->Name()));
            const LayoutNode* node = group ? group->FindChild(item->Name()) : nullptr;
            if (!node) continue;
            item->ApplyLayout(node);
            page->AddChild(item);
        }
    }
    // The test also deletes the empty page, and erase_if then drops its pointer from the list.
    std::erase_if(pages_, [this](Panel* page) {
        if (!page->Children().empty()) return false;
        RemovePage(page);
        return true;
    });
    // Counted once the empty pages are gone: a dialog left with one page
    // shows no page controls.
    ShowPageControls(pages_.size() >= 2);
    for (Panel* page : pages_) page->Relayout(false);
    // Rebinding the layout is no page turn of the user's.
    animate_ = false;
    // The user stays on the same page if it still exists: index 3 with two pages left becomes 1.
    // With no pages the index is -1, and GoToPage just repaints.
    GoToPage(current_ >= PageCount() ? PageCount() - 1 : current_);
    // The pages were added after it and would otherwise lie over it.
    if (UiElement* busy = FindChild("Clepsydra")) busy->BringToFront();
}

Panel* PagedDlg::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[size_t(index)] : nullptr;
}

// Switches without animation; an index out of range keeps the current page. The label counts from
// one, so index 1 of three pages reads "2 / 3".
void PagedDlg::SelectPage(int index) {
    if (!Page(index)) return;
    for (Panel* page : pages_) page->SetVisible(false);
    pages_[size_t(index)]->SetVisible(true);
    current_ = index;
    if (pageLabel_) {
        pageLabel_->SetText(std::to_string(index + 1) + " / " + std::to_string(PageCount()));
    }
}

void PagedDlg::GoToPage(int index) {
    if (Page(index)) {
        // The flag is good for one turn. The animation starts while the old page is still visible
        // and current_ still holds its index, which gives the direction; SelectPage must come
        // after it.
        if (animate_) {
            animate_ = false;
            const bool back = index < current_;
            const int kind = IsDragAnimating() ? (back ? 8 : 9) : (back ? 2 : 3);
            StartSwapAnimation(this, kind, kSwapMs);
        }
        SelectPage(index);
    }
    InvalidateSelf();
}

void PagedDlg::OnControlEvent(UiElement* sender, int code) {
    animate_ = SwapAnimationsEnabled();
    if (!sender) return;
    switch (sender->Id()) {
        case kNextId:
            // Only the click turns: the same press also reports pressed
            // and released.
            if (code == 1) GoToPage(current_ + 1);
            break;
        case kPrevId:
            if (code == 1) GoToPage(current_ - 1);
            break;
        case kOkId:
        case kBackId:
        case kBackBackId:
            StdDialog::OnControlEvent(sender, code);
            break;
        default:
            break;
    }
}

// An offset of -120 on a width of 480 gives 0.25; the direction stays in the sign of offset_. A
// dialog without width counts as fully turned.
void PagedDlg::UpdateProgress() {
    const int width = Width();
    progress_ = width > 0 ? std::clamp(float(std::abs(offset_)) / float(width), 0.0f, 1.0f) : 1.0f;
}

// Resets the drag values only; a caller with a running swap animation clears that itself.
void PagedDlg::EndDrag() {
    drag_ = kIdle;
    offset_ = 0;
    speed_ = 0;
    progress_ = 0.0f;
}

// Used when the pen crosses its starting point and the other neighbour must slide in. The from
// page is shown again first, so that the new animation starts from it and not from the page of the
// old direction. The caller sets offset_ beforehand.
void PagedDlg::TurnTowards(int target) {
    animate_ = SwapAnimationsEnabled();
    SelectPage(fromPage_);
    ClearSwapAnimation();
    GoToPage(target);
    SetEnabled(true);
}

int PagedDlg::DispatchPointerDown(int button, int x, int y) {
    // A further press during a drag or a slide is swallowed.
    if (drag_ != kIdle) return 1;
    animate_ = SwapAnimationsEnabled();
    // The controls get the press first, since it may be a plain tap; the move handler cancels it
    // if it becomes a drag.
    const int handled = StdDialog::DispatchPointerDown(button, x, y);
    // Not while another animation (the dialog's opening) holds the screen.
    if (animate_ && PageCount() >= 2 && SwapAnimationKind() == 0) {
        drag_ = kPressed;
        offset_ = x;
    }
    return handled;
}

int PagedDlg::DispatchPointerMove(int button, int x, int y) {
    const uint32_t now = platform::CurrentClock().TickMs();
    switch (drag_) {
        case kIdle:
            return StdDialog::DispatchPointerMove(button, x, y);
        case kPressed: {
            const int dx = x - offset_;
            const int threshold = std::max(Width() / 20, kMinThreshold);
            // Small moves are swallowed, so a slightly shaky tap still counts as one.
            if (std::abs(dx) <= threshold) return 1;
            drag_ = kDragging;
            // The controls under the pen would otherwise take the release at the end of the drag
            // as a click.
            CancelPresses(Page(current_));
            CancelPresses(ViewBox());
            if (auto* box = dynamic_cast<::ViewBox*>(ViewBox())) CancelPresses(box->Box());
            // Only the distance beyond the threshold counts, so the page does not jump: at width
            // 480 the threshold is 24, and a move from 300 to 270 gives -6.
            offset_ = (std::abs(dx) - threshold) * Sign(dx);
            fromPage_ = current_;
            const int target =
                std::clamp(offset_ < 0 ? current_ + 1 : current_ - 1, 0, PageCount() - 1);
            prevX_ = lastX_ = x;
            prevTime_ = lastTime_ = now;
            // At the first or last page the clamp gives the same page back: no swap starts, but
            // the drag stays alive in case the pen turns round.
            if (target == fromPage_) {
                offset_ = 0;
                return 1;
            }
            animate_ = SwapAnimationsEnabled();
            GoToPage(target);
            SetEnabled(true);
            UpdateProgress();
            return 1;
        }
        case kDragging: {
            prevX_ = lastX_;
            lastX_ = x;
            prevTime_ = lastTime_;
            lastTime_ = now;
            const int moved = offset_ + (x - prevX_);
            // The pen crossed the start towards the next page: offset 5 and a move of 12 to the
            // left give -7. Zero counts as either side, so a drag that began against an end can
            // still turn the other way.
            if (moved < 0 && offset_ >= 0) {
                if (fromPage_ == PageCount() - 1) {
                    offset_ = 0;
                    current_ = fromPage_;
                } else {
                    offset_ = moved;
                    TurnTowards(fromPage_ + 1);
                }
            } else if (moved >= 1 && offset_ <= 0) {
                if (fromPage_ == 0) {
                    offset_ = 0;
                    current_ = 0;
                } else {
                    offset_ = moved;
                    TurnTowards(fromPage_ - 1);
                }
            } else {
                offset_ = moved;
            }
            UpdateProgress();
            return 1;
        }
        default:
            return 1;
    }
}

int PagedDlg::DispatchPointerUp(int button, int x, int y) {
    switch (drag_) {
        case kIdle:
            return StdDialog::DispatchPointerUp(button, x, y);
        case kPressed:
            // Idle before the base class handles the release, because the resulting click may
            // itself turn the page.
            drag_ = kIdle;
            offset_ = 0;
            return StdDialog::DispatchPointerUp(button, x, y);
        case kDragging: {
            if (SwapAnimationKind() == 0) {
                // No page lies in the drag direction.
                EndDrag();
                return 1;
            }
            const int width = Width();
            // At least 1 ms, so that two samples with the same time do not divide by zero.
            const uint32_t dt = std::max<uint32_t>(lastTime_ - prevTime_, 1);
            const int penSpeed = int(double(std::abs(lastX_ - prevX_)) / (double(dt) * 0.001));
            // Pixels per second, held between one and ten widths: 12 pixels in 16 ms give 750,
            // which stands at width 480. The sign carries the page on in the drag direction.
            speed_ = std::clamp(penSpeed, width, 10 * width) * Sign(offset_);
            // Short of an eighth of the screen the page springs back.
            if (std::abs(offset_) < (width >> 3)) speed_ = offset_ < 0 ? width : -width;
            drag_ = kSliding;
            // The slide is timed from the release, not from the last move.
            lastTime_ = platform::CurrentClock().TickMs();
            return 1;
        }
        default:
            return 1;
    }
}

void PagedDlg::StepDragAnimation() {
    if (drag_ != kSliding) return;
    // The page has travelled its full width. It was selected when the swap began, so only the
    // animation is left to clear.
    if (std::abs(offset_) >= Width()) {
        EndDrag();
        ClearSwapAnimation();
        InvalidateSelf();
        return;
    }
    const uint32_t now = platform::CurrentClock().TickMs();
    const uint32_t elapsed = now - lastTime_;
    // Too soon to move; lastTime_ is left alone so that the time adds up for the next call.
    if (elapsed <= 1) return;
    lastTime_ = now;
    // Capped at one second, so a long stall moves the page by no more than one second's travel.
    const double dt = std::min(double(elapsed) * 0.001, 1.0);
    double step = double(speed_) * dt;
    // At least one pixel, since the fraction is lost in the conversion below: 320 pixels per
    // second over 2 ms is 0.64, and the slide could stand still.
    if (std::abs(step) < 1.0) step = speed_ < 0 ? -1.0 : 1.0;
    const int moved = int(double(offset_) + step);
    // A spring-back is over when the offset reaches or passes zero, as from -4 by a step of 8 to
    // 4.
    if ((moved >= 0 && offset_ <= 0) || (moved <= 0 && offset_ >= 0)) {
        // Back across the start: the from page stays.
        EndDrag();
        ClearSwapAnimation();
        SelectPage(fromPage_);
        InvalidateSelf();
        return;
    }
    offset_ = moved;
    UpdateProgress();
}
