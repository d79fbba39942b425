#pragma once
// The scrolling list: a frame holding a vertical stack of rows, one per
// entry (an ordered list of texts), with a scroll bar (id 1) on one side.
// Rows are dragged with the pen, glide on after a quick drag (at most 200
// pixels a second, slowing by 200 pixels a second squared) and spring back
// when pulled past either end, stepped by a 20 ms timer; the scroll bar
// pages through them. A tap on a row selects it and tells the listeners 1;
// a row held still for 2000 ms is selected and, once the posted message
// arrives, 2 is told; a row's secondary action (18) is selected and passed
// on as 18. The list is abstract: each concrete list creates its own rows
// (CreateRow); row i has id i + 2. Nothing is added until the layout has
// given the rows per page. Invalid row indices are ignored. UI thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "ui/Frame.h"
#include "ui/ListRow.h"

class ScrollBar;

class ListBox : public Frame {
public:
    static constexpr int kScrollBarId = 1;
    static constexpr int kFirstRowId = 2;
    // Codes told to the listeners (sender = the list).
    static constexpr int kTap = 1;
    static constexpr int kLongPress = 2;
    static constexpr int kRowAction = 18;
    static constexpr int kHoldTimerMs = 100;
    static constexpr int kMotionTimerMs = 20;
    static constexpr uint32_t kLongPressMs = 2000;
    static constexpr float kMaxGlideSpeed = 200.0f;
    static constexpr float kDeceleration = 200.0f;
    // Skin images: the scroll bar's track, arrows and thumb, and the rows'
    // normal and selected nine pieces (also the list's own frame).
    static constexpr int32_t kTrackImageId = 253;
    static constexpr int32_t kUpImageId = 254;
    static constexpr int32_t kDownImageId = 257;
    static constexpr int32_t kThumbImageId = 260;
    static constexpr int32_t kRowImageId = 235;
    static constexpr int32_t kSelectedRowImageId = 244;

    ListBox(std::string text, int id, std::string name);
    ~ListBox() override;

    // A new row, not yet added anywhere; null when the list builds no rows.
    virtual ListRow* CreateRow(const std::string& name, int id) = 0;
    // The row's index: its id - 2.
    virtual int GetRowIndex(const ListRow* row) const { return row->Id() - kFirstRowId; }

    // Appends a row filled from entry; nothing while rows per page is 0 or
    // when CreateRow answers null.
    void AddRow(const ListEntry& entry);
    // Removes and deletes every row and entry; no current row.
    void Clear();
    // The entry of the current row; null when there is none.
    const ListEntry* CurrentEntry() const;
    // Makes row index current and selects it (single selection) or advances
    // its state and flips its toggled flag; nothing for an invalid index.
    void SelectRow(int index);
    void ReselectCurrent();
    // Row index's SetState; nothing for an invalid index.
    void SetRowState(int index, int32_t state);
    void SetScrollBarTop(int32_t pixels);
    void SetSingleSelection(bool single) { singleSelection_ = single; }

    int OnPointerUp(int button, int x, int y) override;
    // Not handled: presses reach the rows.
    int OnPointerDown(int, int, int) override { return 0; }
    int OnPointerMove(int button, int x, int y) override;
    // A LISTBOX node also gives the scroll bar's top (field 10), its side
    // (field 7: 1 left) and the rows per page (field 8; a missing or
    // negative value leaves the list without rows).
    void ApplyLayout(const LayoutNode* node) override;
    void OnVisibleChanged(bool visible) override;
    void OnResize(UiSize size) override;
    void OnTimer() override;
    // Stacks the rows from the top, rebuilds the page offsets and places the
    // scroll bar.
    void OnLayout() override;
    // 1: the long press is told (2) and the press ends.
    void OnPostedMessage(int code) override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    void OnControlEvent(UiElement* sender, int code) override;

    int CurrentRow() const { return currentRow_; }
    const std::vector<ListRow*>& Rows() const { return rows_; }
    const std::vector<ListEntry>& Entries() const { return entries_; }
    ScrollBar* GetScrollBar() const { return scrollBar_; }
    int32_t RowsPerPage() const { return rowsPerPage_; }
    int32_t ScrollBarWidth() const { return scrollBarWidth_; }
    bool ScrollBarOnLeft() const { return scrollBarLeft_; }
    int32_t BottomLimit() const { return bottomLimit_; }
    // For scroll bar value k >= 1, entry k - 1's second value is how far the
    // rows are moved up.
    const std::vector<std::pair<int32_t, int32_t>>& PageOffsets() const { return pageOffsets_; }
    bool IsTracking() const { return tracking_; }
    // Whether a glide or spring-back is under way.
    bool IsMoving() const { return motion_.target > 0.0f; }
    // The frame's piece rectangles, narrowed by the scroll bar's strip.
    NinePieceRects FrameRects() const;
    // Pixels the pen must move from the press before it is a drag.
    int32_t DragThreshold() const;

protected:
    // For lists that build their rows themselves: the row list (rows are
    // also children), the current row and the bottom the rows spring to.
    std::vector<ListRow*>& MutableRows() { return rows_; }
    void SetCurrentRow(int index) { currentRow_ = index; }
    void SetBottomLimit(int32_t bottom) { bottomLimit_ = bottom; }
    // Starts a press on row (capture, tracking, hold timer) when the list is
    // enabled, visible and not tracking and the row's tap point lies inside
    // the list; answers whether it started.
    bool BeginRowPress(ListRow* row);

private:
    struct Motion {
        float speed = 0;
        float deceleration = 0;
        float travelled = 0;
        float target = 0;
        float t = 0;
        float end = 0;
        int32_t direction = 0;
        // Whole pixels the rows have been moved by this motion, so that the
        // fractions of each step add up instead of being lost.
        int32_t moved = 0;
    };

    void StackRows(int32_t top);
    void MoveRows(int32_t dy);
    void UpdateRowVisibility();
    void UpdateScrollValue();
    bool PenMoved() const;
    float ElapsedSeconds();
    void StartGlide(int32_t velocity);
    bool StepMotion();
    void SpringIntoRange();
    bool ValidRow(int index) const { return index >= 0 && size_t(index) < rows_.size(); }
    int32_t FirstRowY() const;
    int32_t LastRowBottom() const;

    int currentRow_ = -1;
    bool singleSelection_ = true;
    bool scrollBarLeft_ = false;
    NinePieceImages rowImages_;
    NinePieceImages selectedImages_;
    int32_t scrollBarTop_ = 0;
    int32_t rowsPerPage_ = 0;
    int32_t scrollBarWidth_ = 0;
    bool tracking_ = false;
    UiPoint pen_{0, 0};
    UiPoint previousPen_{0, 0};
    UiPoint start_{0, 0};
    uint32_t holdStartMs_ = 0;
    uint32_t lastMoveMs_ = 0;
    Motion motion_;
    int32_t topLimit_ = 0;
    int32_t bottomLimit_ = 0;
    ColumnMetrics metrics_;
    std::vector<std::pair<int32_t, int32_t>> pageOffsets_;
    ScrollBar* scrollBar_ = nullptr;  // owned as a child
    std::vector<ListRow*> rows_;      // owned as children
    std::vector<ListEntry> entries_;
    ListRow* pressedRow_ = nullptr;
};
