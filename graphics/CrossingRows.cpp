/*
 * Turns polygon edges into per-row slices of x crossings. Gather records each edge as a run of
 * rows, sums the runs into row counts, lays the slices out back to back in xs_ and fills them;
 * TakeSpans then orders each slice with SortRow and empties the rows. Resize must come first,
 * since with zero rows Gather keeps nothing.
 */
#include "graphics/CrossingRows.h"

#include <cstdlib>

#include "graphics/PointList.h"

void CrossingRows::Resize(int32_t rows, int32_t width) {
    width_ = width;
    rows = std::max(rows, int32_t{0});
    if (rows != rows_ || count_.empty()) {
        rows_ = rows;
        count_.assign(static_cast<size_t>(rows) + 1, 0);
        start_.assign(static_cast<size_t>(rows) + 1, 0);
        // The fresh arrays are all zero, and the old range could lead Reset past the end of a
        // shorter count_.
        lo_ = hi_ = 0;
    }
    Reset();
}

void CrossingRows::Reset() {
    // Gather writes only entries lo_ to hi_ inclusive, so clearing these leaves the whole array
    // zero.
    for (int32_t r = lo_; r <= hi_ && lo_ < hi_; ++r) count_[r] = 0;
    runs_.clear();
    minRow_ = rows_;
    maxRow_ = 0;
    lo_ = hi_ = 0;
}

void CrossingRows::Gather(const PointList* rings, int32_t count) {
    Reset();
    const int32_t height = rows_;
    if (height <= 0) return;
    int32_t lo = height, hi = 0;
    for (int32_t ring = 0; ring < count; ++ring) {
        const int32_t* p = rings[ring].points;
        for (int32_t k = 0; k + 1 < rings[ring].count; ++k, p += 2) {
            const int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
            if (y0 == y1) continue;
            // Start points are enough: on a closed ring a flat stretch shares its row with the
            // edge that leaves it.
            maxRow_ = std::min(std::max(maxRow_, y0), height - 1);
            minRow_ = std::max(std::min(minRow_, y0), 0);
            // Rows cut off above or below the target; an edge wholly on one
            // side of it, or within one row, has no crossings.
            const int32_t row0 = std::clamp(y0, 0, height - 1);
            const int32_t row1 = std::clamp(y1, 0, height - 1);
            int side0 = 0, side1 = 0;
            int32_t cut0 = 0, cut1 = 0;
            if (y0 < 0) cut0 = -y0, side0 = -1;
            if (y0 > height - 1) cut0 = y0 - (height - 1), side0 = 1;
            if (y1 < 0) cut1 = -y1, side1 = -1;
            if (y1 > height - 1) cut1 = y1 - (height - 1), side1 = 1;
            if ((side0 != 0 && side0 == side1) || row0 == row1) continue;
            // Walked downwards from the upper end.
            const bool down = row0 < row1;
            const int32_t xs = down ? x0 : x1, xe = down ? x1 : x0;
            const int32_t cutStart = down ? cut0 : cut1, cutEnd = down ? cut1 : cut0;
            const int32_t row = down ? row0 : row1;
            int32_t n = std::abs(y1 - y0);
            if (n <= 0) continue;
            auto x = static_cast<int32_t>(int64_t{xs} * 65536);
            // The slope uses the uncut height, so cutting does not bend the edge: (10, 2) to (13,
            // 6) steps 0.75 a row and crosses rows 2 to 5 at 10, 10.75, 11.5 and 12.25.
            const auto dx = static_cast<int32_t>((int64_t{xe} - xs) * 65536 / n);
            if (cutStart > 0) {
                x = static_cast<int32_t>(x + int64_t{dx} * cutStart);
                n -= cutStart;
            }
            n = std::min(n - cutEnd, height - row);
            if (n <= 0) continue;
            runs_.push_back({row, n, x, dx});
            // Marks where the run opens and closes, for the running sum below: runs over rows 2 to
            // 5 and 3 to 4 give counts 1, 2, 2, 1 and slices starting at 0, 1, 3 and 5.
            ++count_[row];
            --count_[row + n];
            lo = std::min(lo, row);
            hi = std::max(hi, row + n);
        }
    }
    if (runs_.empty()) return;
    lo_ = lo;
    hi_ = hi;
    // Per-row counts from the run ends, then each row's slice; count_ turns
    // into the rows' write positions.
    int32_t total = 0, open = 0;
    for (int32_t r = lo; r < hi; ++r) {
        open += count_[r];
        start_[r] = total;
        count_[r] = total;
        total += open;
    }
    // Closes the last slice, whose length TakeSpans reads as start_[r + 1] - start_[r].
    start_[hi] = total;
    count_[hi] = 0;
    if (xs_.size() < static_cast<size_t>(total)) xs_.resize(static_cast<size_t>(total));
    int32_t* xs = xs_.data();
    int32_t* at = count_.data();
    for (const Run& run : runs_) {
        auto x = static_cast<uint32_t>(run.x);
        for (int32_t r = run.row, end = run.row + run.rows; r < end; ++r) {
            xs[at[r]++] = static_cast<int32_t>(x);
            x += static_cast<uint32_t>(run.dx);
        }
    }
}

void CrossingRows::SortRow(int32_t* x, int32_t n) {
    if (n == 2) {
        if (Round(x[1]) < Round(x[0])) std::swap(x[0], x[1]);
        return;
    }
    for (int32_t i = 1; i < n; ++i) {
        const int32_t v = x[i];
        const int32_t key = Round(v);
        int32_t j = i;
        // The strict comparison keeps equal columns in order: 11.2 followed by 10.6 stays put, as
        // both round to 11.
        for (; j > 0 && Round(x[j - 1]) > key; --j) x[j] = x[j - 1];
        x[j] = v;
    }
}
