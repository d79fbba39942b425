/*
 * Turns a label's quadrilateral into grid cells and takes them if they are free. Fill converts the
 * corners to cell coordinates, records two column bounds per row from the edges, then passes each
 * cell between them to TestAndSet. The list of cells taken by the current fill is shared by
 * TestAndSet, Unmark and UndoLast, and only the latest fill can be undone. Resize must give the
 * grid its dimensions before a fill can succeed.
 */
#include "maprender/LabelGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rounds up for a non-negative a and a positive b, so a partial cell at the edge counts: 10 pixels
// in cells of 4 give 2 + 1 = 3.
int32_t CeilDiv(int32_t a, int32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

void LabelGrid::Resize(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight) {
    cellWidth = std::max(cellWidth, 1);
    cellHeight = std::max(cellHeight, 1);
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_ && cellWidth == cellWidth_ &&
        cellHeight == cellHeight_) {
        return;
    }
    width_ = width;
    height_ = height;
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    const int32_t columns = CeilDiv(width, cellWidth), rows = CeilDiv(height, cellHeight);
    // A new pixel size may leave the counts alone: 797 and 800 pixels both make 200 columns of 4,
    // and the taken cells then stay valid.
    if (columns != columns_ || rows != rows_) {
        columns_ = columns;
        rows_ = rows;
        const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
        cells_.assign(count, 0);
        marked_.clear();
        // A fill remembers a cell only when it turns from free to taken, so the list cannot
        // outgrow this capacity.
        marked_.reserve(count);
        hit_ = false;
    }
    rowMin_.assign(static_cast<size_t>(rows_), 0);
    rowMax_.assign(static_cast<size_t>(rows_), 0);
}

void LabelGrid::Clear() {
    std::fill(cells_.begin(), cells_.end(), 0);
    hit_ = false;
    marked_.clear();
}

bool LabelGrid::TestAndMark(LabelCandidate& candidate, Mode mode, bool grow) {
    candidate.ComputeBox();
    if (grow) candidate.GrowQuad();
    return Fill(candidate.quad, mode);
}

bool LabelGrid::Fill(const LabelPoint* quad, Mode mode) {
    // Set first and cleared only at the end, so each early return below reads as aborted.
    busy_ = true;
    hit_ = false;
    // Forgets the previous fill without freeing its cells: that label stays on the grid.
    marked_.clear();
    if (columns_ == 0 || rows_ == 0) return false;
    int32_t col[4], row[4];
    for (int i = 0; i < 4; ++i) {
        col[i] = quad[i].x / cellWidth_;
        row[i] = quad[i].y / cellHeight_;
    }
    int32_t first = *std::min_element(row, row + 4);
    int32_t last = *std::max_element(row, row + 4);
    const bool singleRow = first == last;
    if (first < 0) {
        if (singleRow) return false;
        first = 0;
    }
    if (last >= rows_) {
        if (singleRow) return false;
        last = rows_ - 1;
    }
    // A quad wholly above or below ends up here: rows -5 to -2 become first 0, last -2.
    if (first > last) return false;
    if (singleRow) {
        rowMin_[first] = std::max(*std::min_element(col, col + 4), 0);
        rowMax_[first] = std::min(*std::max_element(col, col + 4), columns_ - 1);
    } else {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            // A flat edge has no slope, and the edges next to it supply its end columns.
            if (row[i] == row[j]) continue;
            // Upward edges bound one side and downward edges the other;
            // which side is which depends on the winding, so the spans
            // below run between the two whatever their order.
            std::vector<int32_t>& table = row[j] < row[i] ? rowMin_ : rowMax_;
            const int32_t dy = row[j] - row[i], dx = col[j] - col[i];
            const int32_t stepRow = dy > 0 ? 1 : -1;
            // Columns per row walked, signed by dx alone because stepRow already carries the
            // vertical direction. From column 10, row 5 to column 4, row 2 the step is -2: 10, 8,
            // 6, 4.
            const double step = std::copysign(std::fabs(static_cast<double>(dx) / dy), dx);
            double x = col[i];
            // Rows off the grid are walked too, to keep x in step, but not recorded.
            for (int32_t r = row[i];; r += stepRow) {
                if (r >= 0 && r < rows_) {
                    const auto rounded = static_cast<int32_t>(std::floor(x + 0.5));
                    table[static_cast<size_t>(r)] = std::clamp(rounded, 0, columns_ - 1);
                }
                if (r == row[j]) break;
                x += step;
            }
        }
    }
    // The closed outline crosses each of these rows both upward and downward, so no bound left by
    // an earlier fill is read.
    for (int32_t r = first; r <= last; ++r) {
        const int32_t a = rowMin_[static_cast<size_t>(r)], b = rowMax_[static_cast<size_t>(r)];
        for (int32_t c = std::min(a, b); c <= std::max(a, b); ++c) {
            if (!TestAndSet(c, r, mode)) return false;
        }
    }
    busy_ = false;
    return !hit_;
}

// The answer means "carry on", not "was free": a keep-going fill gets true on a taken cell and
// learns of the collision through hit_.
bool LabelGrid::TestAndSet(int32_t column, int32_t row, Mode mode) {
    const int64_t index = int64_t{row} * columns_ + column;
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_ ||
        index >= static_cast<int64_t>(cells_.size())) {
        // A strict fill leaves nothing behind, whichever way it fails.
        if (mode == Mode::kStrict) Unmark();
        return false;
    }
    uint8_t& cell = cells_[static_cast<size_t>(index)];
    if (cell != 0) {
        hit_ = true;
        if (mode == Mode::kStrict) {
            Unmark();
            return false;
        }
        return true;
    }
    cell = 1;
    // Only newly taken cells are listed, so undoing cannot free another label's.
    marked_.push_back(static_cast<int32_t>(index));
    return true;
}

void LabelGrid::Unmark() {
    for (int32_t index : marked_) cells_[static_cast<size_t>(index)] = 0;
    marked_.clear();
    // After a strict collision Fill's false answer alone tells of it, since hit_ is reset here.
    hit_ = false;
}

void LabelGrid::UndoLast() { Unmark(); }

bool LabelGrid::IsTaken(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return false;
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                  static_cast<size_t>(column)] != 0;
}

// Compares upright extents without consulting the grid, so slanted labels that share no cell can
// still overlap here. Reaches of 20 around y 100 and y 140 touch at 120 and count.
bool LabelGrid::Overlaps(const LabelCandidate& a, const LabelCandidate& b) const {
    const auto meet = [](int64_t ca, int64_t ra, int64_t cb, int64_t rb) {
        return ca - ra <= cb + rb && cb - rb <= ca + ra;
    };
    return meet(a.y, a.textHeight + a.extentY / 2, b.y, b.textHeight + b.extentY / 2) &&
           meet(a.x, a.extentX / 2 + a.textHeight, b.x, b.extentX / 2 + b.textHeight);
}
