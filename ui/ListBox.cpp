/*
 * Builds a column of rows beside a scroll bar and turns pen, timer and scroll bar events into row
 * movement and selection. A row's event reaches OnControlEvent, which can start a press; moves
 * then drag the rows, and the release either selects the row or starts a timed glide. One timer
 * serves both phases: tracking_ tells OnTimer whether to test for a long press or to step motion_.
 * OnLayout stacks the rows and derives the page offsets that tie scroll bar values to row
 * positions. The layout must set the rows perage before AddRow has any effect.
 */
#include "ui/ListBox.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/Bitmap.h"
#include "platform/clock.h"
#include "ui/Button.h"
#include "ui/LayoutNode.h"
#include "ui/Panel.h"
#include "ui/ScrollBar.h"

namespace {

uint32_t NowMs() { return platform::CurrentClock().TickMs(); }

// Three skin images from firstId on: normal, pressed, disabled.
void LoadButtonImages(BitmapHandle (&images)[3], int32_t firstId) {
    // Ids are consecutive: the up arrow's 254 takes 254 to 256, so the down arrow's set can begin
    // at 257.
    for (int32_t i = 0; i < 3; ++i) Button::SkinImage(images[i], firstId + i);
}

// Borrowed copies of the pieces for a row; the list keeps its own.
NinePieceImages Share(NinePieceImages& pieces) {
    NinePieceImages copy;
    for (size_t i = 0; i < 9; ++i) copy[i].Assign(pieces[i]);
    return copy;
}

}  // namespace

ListBox::ListBox(std::string text, int id, std::string name)
    : Frame(std::move(text), id, std::move(name)) {
    BitmapHandle up[3];
    LoadButtonImages(up, kUpImageId);
    // The up arrow's width becomes the width of the strip that rows and frame leave free; without
    // that image it stays 0.
    if (const Bitmap* b = up[0].Get()) scrollBarWidth_ = b->width;
    BitmapHandle down[3];
    BitmapHandle thumb[3];
    BitmapHandle track;
    LoadButtonImages(down, kDownImageId);
    LoadButtonImages(thumb, kThumbImageId);
    Button::SkinImage(track, kTrackImageId);

    scrollBar_ = new ScrollBar("scrollbar", kScrollBarId, "");
    scrollBar_->SetRect({0, scrollBarTop_, 43, 42});
    scrollBar_->SetTrackImage(track);
    scrollBar_->SetUpImages(up[0], up[1], up[2]);
    scrollBar_->SetDownImages(down[0], down[1], down[2]);
    scrollBar_->SetThumbImages(thumb[0], thumb[1], thumb[2]);
    scrollBar_->SetMin(0);
    scrollBar_->SetMax(0);
    scrollBar_->SetValue(0);
    scrollBar_->SetEnabled(false);
    scrollBar_->SetVisible(true);
    // Never wider than the room the rows leave it, so that it cannot take
    // taps meant for the rows beside it.
    scrollBar_->SetMinSize(scrollBarWidth_, 42);
    scrollBar_->AddListener(this);
    AddChild(scrollBar_);
    scrollBar_->SetValue(scrollBar_->GetValue());

    LoadNinePieces(rowImages_, kRowImageId);
    NinePieceImages own = Share(rowImages_);
    SetImages(own);
    LoadNinePieces(selectedImages_, kSelectedRowImageId);
}

ListBox::~ListBox() {
    for (BitmapHandle& h : rowImages_) h.Release();
    for (BitmapHandle& h : selectedImages_) h.Release();
}

// --- Rows ---------------------------------------------------------------

void ListBox::AddRow(const ListEntry& entry) {
    // The slot arithmetic below divides by the rows per page, so zero must not get past here.
    if (rowsPerPage_ <= 0) return;
    const int n = int(rows_.size());
    // The id encodes the index, which OnControlEvent and GetRowIndex recover by subtracting 2: the
    // sixth row has index 5 and id 7.
    ListRow* row = CreateRow("", n + kFirstRowId);
    if (!row) return;
    NinePieceImages normal = Share(rowImages_);
    NinePieceImages selected = Share(selectedImages_);
    row->SetImages(normal);
    row->SetSelectedImages(selected);
    row->SetVisible(true);
    row->SetAlignment(0);
    row->Relayout(false);
    row->SetMetrics(&metrics_);
    // A page's rows share the list's height between them, a pixel more or
    // less each, so that they fill it: rows of a height's even share would
    // leave the pixels it does not divide into to a sliver of the next
    // page's first row.
    const int32_t slot = n % rowsPerPage_;
    // Both edges are rounded down from the full height, so neighbours meet exactly. With height
    // 200 and 3 rows per page the tops are 0, 66 and 133 and the heights 66, 67 and 67; the fifth
    // row (n = 4) lands at 200 + 66 = 266.
    const int32_t top = slot * height_ / rowsPerPage_;
    const int32_t h = (slot + 1) * height_ / rowsPerPage_ - top;
    const int32_t x = scrollBarLeft_ ? scrollBarWidth_ : 0;
    row->SetRect({x, (n / rowsPerPage_) * height_ + top, width_ - scrollBarWidth_, h});
    row->SetData(entry);
    row->SetToggled(false);
    row->InvalidateSelf();
    row->SetState(0);
    row->AddListener(this);
    rows_.push_back(row);
    AddChild(row);
    entries_.push_back(entry);
    // Only the first page's rows raise the limit. Two rows of the 200 pixel example give 133, so a
    // part-filled list rests at its own end; from the third row on it stays at 200.
    if (int32_t(rows_.size()) <= rowsPerPage_) bottomLimit_ += row->Height();
    // One scroll step for each row beyond the first page: 7 rows at 5 per page give a maximum of
    // 2.
    const int32_t k = int32_t(rows_.size()) - rowsPerPage_;
    scrollBar_->SetMax(k > 0 ? k : 0);
    scrollBar_->SetEnabled(k > 0);
}

void ListBox::Clear() {
    metrics_.clear();
    scrollBar_->SetEnabled(false);
    for (ListRow* row : rows_) {
        Content()->RemoveChild(row);
        delete row;
    }
    rows_.clear();
    entries_.clear();
    // The row it pointed to has just been deleted; pen moves and releases test for null before
    // using it.
    pressedRow_ = nullptr;
    currentRow_ = -1;
    bottomLimit_ = 0;
    Relayout(false);
}

const ListEntry* ListBox::CurrentEntry() const {
    // The second size test matters for lists that fill MutableRows themselves, since their rows
    // have no matching entry here.
    return ValidRow(currentRow_) && size_t(currentRow_) < entries_.size()
               ? &entries_[size_t(currentRow_)]
               : nullptr;
}

void ListBox::SelectRow(int index) {
    if (!ValidRow(index)) return;
    currentRow_ = index;
    ListRow* chosen = rows_[size_t(index)];
    if (singleSelection_) {
        for (ListRow* row : rows_) row->SetSelected(false);
        chosen->SetSelected(true);
    } else {
        // Without single selection the other rows keep their state, and choosing the same row
        // again flips its toggle back.
        chosen->AdvanceState();
        chosen->SetToggled(!chosen->IsToggled());
        chosen->InvalidateSelf();
    }
}

void ListBox::ReselectCurrent() {
    if (currentRow_ >= 0) SelectRow(currentRow_);
}

void ListBox::SetRowState(int index, int32_t state) {
    if (ValidRow(index)) rows_[size_t(index)]->SetState(state);
}

void ListBox::SetScrollBarTop(int32_t pixels) {
    scrollBarTop_ = pixels;
    Relayout(false);
}

// --- Layout -------------------------------------------------------------

void ListBox::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    Frame::ApplyLayout(node);
    Content()->SetRect({0, 0, width_, height_});
    // A node of another kind gives only what the frame takes from it; the list's own settings stay
    // as they were.
    const auto* list = dynamic_cast<const LayoutListNode*>(node);
    if (!list) return;
    // A line that leaves a value out reads -1: no scroll bar offset, and no
    // rows rather than a negative row height.
    scrollBarTop_ = std::max(list->secondValue, 0);
    Relayout(false);
    scrollBarLeft_ = list->firstFlag == 1;
    Relayout(false);
    // Only AddRow reads this, so rows added earlier keep the heights they were given.
    rowsPerPage_ = std::max(list->firstValue, 0);
}

void ListBox::OnVisibleChanged(bool visible) {
    if (visible) return;
    ReleaseCapture();
    // Left set, this would make BeginRowPress refuse the next press once the list is shown again.
    tracking_ = false;
}

void ListBox::OnResize(UiSize size) {
    Frame::OnResize(size);
    // The rows live in the content, which spans the whole list, so that row
    // and list coordinates agree.
    if (size.width > 0 && size.height > 0) Content()->SetRect({0, 0, size.width, size.height});
    scrollBar_->SetValue(scrollBar_->GetValue());
}

void ListBox::OnLayout() {
    if ((!autoSize_ && width_ <= 0) || height_ <= 0) return;
    const int32_t x = scrollBarLeft_ ? 0 : width_ - scrollBarWidth_;
    scrollBar_->SetRect({x, scrollBarTop_, scrollBarWidth_, height_ - scrollBarTop_});
    // Rows go back to the top first, because the offsets below are measured from the unscrolled
    // position. A relayout therefore also undoes scrolling.
    StackRows(0);
    pageOffsets_.clear();
    for (ListRow* row : rows_) {
        const int32_t bottom = row->Y() + row->Height();
        // Each row ending below the list adds one stop, the shift that brings its bottom to the
        // list's edge. Seven rows of 40 in a height of 200 end at 240 and 280 at the last two,
        // giving offsets 40 and 80 and a maximum of 2.
        if (bottom > height_) pageOffsets_.emplace_back(0, bottom - height_);
    }
    scrollBar_->SetMax(0);
    scrollBar_->SetEnabled(false);
    if (!pageOffsets_.empty()) {
        scrollBar_->SetEnabled(true);
        scrollBar_->SetMax(int32_t(pageOffsets_.size()));
    }
}

NinePieceRects ListBox::FrameRects() const {
    NinePieceRects rects = PieceRects();
    // Narrowed once: a frame already narrower than the list is left alone.
    if (rects[1].width + rects[3].width + rects[5].width < width_) return rects;
    const int32_t w = scrollBarWidth_;
    for (size_t i = 0; i < 9; ++i) {
        const size_t column = i % 3;
        // Take a list 240 wide with columns of 10, 220 and 10 and a strip of 43. The middle
        // shrinks to 177; with the strip on the right, the right column moves from 230 to 187.
        // With it on the left, the left column moves to 43 and the middle to 53, ending at 230
        // where the right column stays.
        if (column == 1) rects[i].width -= w;
        // The column on the scroll bar's side moves off its strip, and so
        // does the middle one when the strip is on the left (it would
        // otherwise leave a gap before the right column).
        if (scrollBarLeft_ && column != 2) rects[i].x += w;
        if (!scrollBarLeft_ && column == 2) rects[i].x -= w;
    }
    return rects;
}

void ListBox::Paint(Bitmap& target, const UiRect& clip) {
    PaintNinePieces(target, Pieces(), FrameRects(), GetAbsolutePos(), {width_, height_}, clip);
}

// --- Moving the rows ----------------------------------------------------

int32_t ListBox::FirstRowY() const { return rows_.empty() ? 0 : rows_.front()->Y(); }

int32_t ListBox::LastRowBottom() const {
    return rows_.empty() ? 0 : rows_.back()->Y() + rows_.back()->Height();
}

// Positions come from the row heights alone, so this also closes gaps between rows; top is zero or
// negative when paging.
void ListBox::StackRows(int32_t top) {
    int32_t y = top;
    for (ListRow* row : rows_) {
        if (row->Y() != y) row->SetPos(row->X(), y);
        y += row->Height();
    }
    UpdateRowVisibility();
}

void ListBox::MoveRows(int32_t dy) {
    if (dy == 0) return;
    for (ListRow* row : rows_) row->SetPos(row->X(), row->Y() + dy);
    UpdateRowVisibility();
}

void ListBox::UpdateRowVisibility() {
    // Rows scrolled out of view stop laying themselves out and invalidating.
    const UiRect area{0, 0, width_, height_};
    for (ListRow* row : rows_) {
        if (UiRect::Intersect(row->Rect(), area).IsEmpty()) {
            row->Detach(false);
        } else {
            row->Attach(false);
        }
    }
}

void ListBox::UpdateScrollValue() {
    const int32_t first = FirstRowY();
    int32_t pages = 0;
    // Counts the stops already passed, the inverse of the paging in OnControlEvent. With offsets
    // 40 and 80 and the first row at -50, one is passed and the value is 1.
    for (const auto& offset : pageOffsets_) pages += first <= -offset.second ? 1 : 0;
    scrollBar_->SetValue(pages);
}

// Low rows need a drag of their full height, taller ones a smaller share: 35 gives 35, 36 gives 18
// and 60 gives 20. An empty list answers 0.
int32_t ListBox::DragThreshold() const {
    const int32_t h0 = rows_.empty() ? 0 : rows_.front()->Height();
    if (h0 <= 35) return h0;
    if (h0 <= 59) return h0 / 2;
    return h0 / 3;
}

bool ListBox::PenMoved() const { return std::abs(pen_.y - start_.y) > DragThreshold(); }

float ListBox::ElapsedSeconds() {
    const uint32_t now = NowMs();
    const uint32_t ms = now - lastMoveMs_;  // unsigned: the tick wrap is harmless
    lastMoveMs_ = now;
    // The lower bound keeps StartGlide from dividing by zero when release and last move share a
    // tick; the upper one caps a single step after a long pause.
    if (ms < 10) return 0.01f;
    if (ms > 1000) return 1.0f;
    return float(ms) * 0.001f;
}

// Picks one of three motions: back up when the first row is below the top limit, back down when
// the last row ends above the bottom limit, both at a steady two list heights a second, or a
// slowing glide in between.
void ListBox::StartGlide(int32_t velocity) {
    if (rows_.empty()) return;
    float speed = 2.0f * float(height_);
    if (speed <= 0.0f) speed = 1.0f;
    motion_ = Motion{};
    const float dt = ElapsedSeconds();
    const int32_t first = FirstRowY();
    const int32_t last = LastRowBottom();
    int32_t distance = 0;
    if (first > topLimit_) {
        distance = first - topLimit_;
        motion_.direction = -1;
    } else if (last >= bottomLimit_) {
        speed = std::min(float(std::abs(velocity)) / dt, kMaxGlideSpeed);
        motion_.deceleration = kDeceleration;
        motion_.end = speed / kDeceleration;
        // Distance covered until the speed reaches zero. At 200 pixels a second that is 1 second
        // and 100 pixels; at 100 it is half a second and 25 pixels. It is then cut so that the
        // rows stop at the limit.
        distance = int32_t(speed * motion_.end - motion_.end * motion_.end * kDeceleration * 0.5f);
        if (velocity <= 0) {
            motion_.direction = -1;
            if (last - distance < bottomLimit_) distance = last - bottomLimit_;
        } else {
            motion_.direction = 1;
            if (first + distance > topLimit_) distance = topLimit_ - first;
        }
    } else {
        distance = bottomLimit_ - last;
        motion_.direction = 1;
    }
    motion_.speed = speed;
    motion_.target = float(distance);
    if (motion_.deceleration == 0.0f) motion_.end = motion_.target / speed;
}

bool ListBox::StepMotion() {
    if (motion_.target <= 0.0f) return true;
    motion_.t += ElapsedSeconds();
    // Past the end time the travel formula would turn back, so the time is held at the point of
    // standstill.
    if (motion_.t > motion_.end && motion_.deceleration > 0.0f) motion_.t = motion_.end;
    const float t = motion_.t;
    const float s = motion_.speed * t - t * t * motion_.deceleration * 0.5f;
    const float step = s - motion_.travelled;
    if (step > 0.0f && s < motion_.target) {
        motion_.travelled = s;
        // Moves by the difference of whole totals: travel of 1.6 and then 3.2 pixels moves the
        // rows 1 and then 2, making 3.
        const int32_t whole = int32_t(s);
        MoveRows(motion_.direction * (whole - motion_.moved));
        motion_.moved = whole;
        return false;
    }
    // The last step covers whatever is left to the whole-pixel target, then clears the motion so
    // that IsMoving answers false.
    MoveRows(motion_.direction * (int32_t(motion_.target) - motion_.moved));
    motion_ = Motion{};
    return true;
}

// Puts the rows back at the limit in one jump, unlike the timed return that StartGlide sets up.
void ListBox::SpringIntoRange() {
    if (rows_.empty()) return;
    const int32_t first = FirstRowY();
    const int32_t last = LastRowBottom();
    if (first > topLimit_) {
        MoveRows(topLimit_ - first);
    } else if (last < bottomLimit_) {
        MoveRows(bottomLimit_ - last);
    }
}

// --- Pen, timer and events ----------------------------------------------

void ListBox::OnControlEvent(UiElement* sender, int code) {
    if (!sender) return;
    if (sender == scrollBar_) {
        if (rows_.empty()) return;
        const int32_t page = scrollBar_->GetValue();
        int32_t offset = 0;
        // Value k uses entry k - 1, and 0 means the top. A value with no offset yet also stacks
        // from the top.
        if (page > 0 && size_t(page) <= pageOffsets_.size())
            offset = -pageOffsets_[size_t(page - 1)].second;
        StackRows(offset);
        // A glide still running would otherwise carry the rows away from the chosen page.
        KillTimer(this);
        motion_ = Motion{};
        InvalidateSelf();
        UpdateNow();
        return;
    }
    const int i = sender->Id() - kFirstRowId;
    if (ValidRow(i) && sender == rows_[size_t(i)] && enabled_ && visible_ && !tracking_) {
        const UiPoint tap = rows_[size_t(i)]->TapPoint();
        // Adds the list's own position so that the tap can be compared with Rect(), the same space
        // pen_ and start_ use.
        const UiPoint p{tap.x + x_, tap.y + y_};
        if (UiRect::Contains(Rect(), p)) {
            currentRow_ = i;
            if (code == kRowAction) {
                SelectRow(i);
            } else {
                BeginRowPress(rows_[size_t(i)]);
            }
        }
    }
    if (code == kRowAction && ValidRow(i) && sender == rows_[size_t(i)])
        NotifyListeners(this, kRowAction);
}

bool ListBox::BeginRowPress(ListRow* row) {
    if (!row || !enabled_ || !visible_ || tracking_) return false;
    const UiPoint tap = row->TapPoint();
    const UiPoint p{tap.x + x_, tap.y + y_};
    if (!UiRect::Contains(Rect(), p)) return false;
    SetCapture(this);
    // All three points start equal, so a release without any move counts as a tap.
    pen_ = previousPen_ = start_ = p;
    tracking_ = true;
    holdStartMs_ = lastMoveMs_ = NowMs();
    SetTimer(kHoldTimerMs, this);
    pressedRow_ = row;
    return true;
}

int ListBox::OnPointerMove(int, int, int y) {
    if (!tracking_) return 0;
    const int32_t penY = y + y_;
    int32_t dy = penY - pen_.y;
    if (penY < y_) {
        // Rows follow the pen only as far as the list's edge. For a list from 100 to 300, a pen
        // going from 290 to 320 moves them 10 pixels, not 30.
        dy = y_ - pen_.y;
    } else if (penY > y_ + height_) {
        dy = y_ + height_ - pen_.y;
    }
    previousPen_ = pen_;
    // Only y is followed; x stays where the press began, so sideways movement does not end the
    // press.
    pen_.y = penY;
    MoveRows(dy);
    UpdateScrollValue();
    if (!UiRect::Contains(Rect(), pen_)) {
        // The pen left the list: the press ends without a tap, but the row
        // stays remembered so that a release back over the list still counts.
        ReleaseCapture();
        tracking_ = false;
        if (!rows_.empty() && pressedRow_) {
            if (PenMoved()) {
                StartGlide(dy);
                SetTimer(kMotionTimerMs, this);
            } else {
                KillTimer(this);
                SelectRow(GetRowIndex(pressedRow_));
                SpringIntoRange();
            }
        }
    } else {
        lastMoveMs_ = NowMs();
    }
    InvalidateSelf();
    return 1;
}

int ListBox::OnPointerUp(int, int, int) {
    ReleaseCapture();
    tracking_ = false;
    if (!rows_.empty() && pressedRow_) {
        const int i = GetRowIndex(pressedRow_);
        if (PenMoved()) {
            // The last move's distance is divided by the time since that move, so pausing before
            // the release slows the glide: 10 pixels after 100 ms give 100 pixels a second.
            StartGlide(pen_.y - previousPen_.y);
            SetTimer(kMotionTimerMs, this);
        } else {
            SelectRow(i);
            KillTimer(this);
            // No motion after a tap: a spring-back computed here would never
            // run (its timer is gone) yet would still count as under way.
            motion_ = Motion{};
            lastMoveMs_ = NowMs();
            NotifyListeners(this, kTap);
            SpringIntoRange();
        }
        InvalidateSelf();
        pressedRow_ = nullptr;
    }
    return 0;
}

void ListBox::OnTimer() {
    const uint32_t now = NowMs();
    if (tracking_) {
        if (PenMoved()) {
            // Beyond the drag threshold the hold time starts over at each tick, so a long press
            // needs the full 2000 ms near the starting point.
            holdStartMs_ = now;
        } else if (now - holdStartMs_ >= kLongPressMs) {
            // Posted rather than told here, so listeners hear of the long press after this handler
            // has selected the row; OnPostedMessage then ends the press.
            PostMessage(1, this);
            KillTimer(this);
            SpringIntoRange();
            if (currentRow_ >= 0) SelectRow(currentRow_);
        }
        return;
    }
    const bool finished = StepMotion();
    // Follows the step so that the scroll bar shows where the rows are now.
    UpdateScrollValue();
    if (finished) {
        SpringIntoRange();
        KillTimer(this);
    }
    InvalidateSelf();
}

void ListBox::OnPostedMessage(int code) {
    if (code != 1) return;
    NotifyListeners(this, kLongPress);
    ReleaseCapture();
    tracking_ = false;
}
