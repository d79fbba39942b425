// The occupancy grid of label placement: one byte per cell of a few pixels
// square over the screen, into which each label's collision quadrilateral
// is filled by scan lines. A label fits when none of its cells was taken.
// The grid remembers the cells the last fill took, so that a label that
// failed or is withdrawn can be taken out again (UndoLast).
//
// Two fill modes: strict either takes all its cells and fits, or changes
// nothing; keep-going takes every free cell it covers and reports a
// collision through its answer only. Quadrilaterals partly off the screen
// are cut by rows and columns; one with no row on the grid, or lying in a
// single row off the grid, does not fit. A fill allocates nothing.
//
// Rebuilt by the placer every frame (Resize, Clear). UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "maprender/LabelCandidate.h"

class LabelGrid {
public:
    enum class Mode : uint8_t { kStrict, kKeepGoing };

    LabelGrid() = default;
    virtual ~LabelGrid() = default;
    LabelGrid(const LabelGrid&) = delete;
    LabelGrid& operator=(const LabelGrid&) = delete;

    // A grid of ceil(width / cellWidth) x ceil(height / cellHeight) cells.
    // Nothing happens when all four values are unchanged; cell contents are
    // kept while the column and row counts stay. Cell sizes below 1 count
    // as 1.
    void Resize(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight);
    // Every cell free, nothing remembered.
    void Clear();
    // The candidate's box (ComputeBox), grown by a pixel when asked, then
    // its quad filled in the mode. True when it fits.
    bool TestAndMark(LabelCandidate& candidate, Mode mode, bool grow);
    // The quad's first four points filled in the mode; true when it fits.
    bool Fill(const LabelPoint* quad, Mode mode);
    // Whether the last fill stopped early: off the grid, or a strict
    // collision.
    bool WasAborted() const { return busy_; }
    // Frees the cells the last fill took.
    void UndoLast();
    // A rough box test of two placed candidates: their extents widened by
    // the text height overlap on both axes (edges included).
    virtual bool Overlaps(const LabelCandidate& a, const LabelCandidate& b) const;

    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    // Whether the cell is taken; false off the grid.
    bool IsTaken(int32_t column, int32_t row) const;

private:
    bool TestAndSet(int32_t column, int32_t row, Mode mode);
    // Frees the remembered cells and forgets them.
    void Unmark();

    int32_t width_ = 0, height_ = 0, cellWidth_ = 0, cellHeight_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    bool hit_ = false;
    bool busy_ = true;
    std::vector<uint8_t> cells_;   // row-major, 0 free, 1 taken
    std::vector<int32_t> marked_;  // cells taken by the last fill, capacity = cell count
    std::vector<int32_t> rowMin_;  // per row: column bound from upward edges
    std::vector<int32_t> rowMax_;  // per row: column bound from downward edges
};
