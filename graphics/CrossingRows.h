// Per-row crossings of polygon edges in one flat array, for the even-odd
// fills of the anti-aliased drawers: the crossings of a fill are counted
// per row first, then written into each row's slice in the order the edges
// come, so that a crossing costs a store instead of a node and a walk along
// a linked list. Every row's crossings are then ordered by rounded column,
// equal columns keeping their order of arrival, and paired off left to
// right: the spans are those of ScanRasterizer's crossing lists. The arrays
// grow to the largest fill seen and are kept; UI thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

struct PointList;

// The span between a pair of crossings at columns xa and xb of a row in a
// target width columns wide: none where they meet or both lie off the same
// side, else span(row, left, right) with both ends brought inside.
template <typename Span>
inline void SpanBetweenCrossings(int32_t row, int32_t xa, int32_t xb, int32_t width, Span& span) {
    if (xa == xb) return;
    if ((xa < 0 && xb < 0) || (xa >= width && xb >= width)) return;
    xa = xa < 0 ? 0 : (xa > width - 1 ? width - 1 : xa);
    xb = xb < 0 ? 0 : (xb > width - 1 ? width - 1 : xb);
    if (xb < xa) std::swap(xa, xb);
    span(row, xa, xb);
}

class CrossingRows {
public:
    // Rows 0..rows - 1 of a target width columns wide; drops what was
    // gathered.
    void Resize(int32_t rows, int32_t width);

    // Gathers the crossings of every edge of rings (clipped already) that
    // is not horizontal: an edge covers its upper end's row, not its lower
    // one, starting at the upper end's x and moving by the truncated 16.16
    // slope per row. What an earlier Gather left untaken is dropped.
    void Gather(const PointList* rings, int32_t count);

    // Calls span(row, xa, xb) (xa <= xb, inside the columns) for each pair
    // of crossings of each row whose rounded columns differ, bottom row
    // first and left to right, and empties the rows.
    template <typename Span>
    void TakeSpans(Span span) {
        if (lo_ < hi_) {
            const int32_t top = std::max(minRow_ < 0 ? 0 : minRow_, lo_);
            const int32_t bottom = std::min(std::min(maxRow_, rows_), hi_) - 1;
            for (int32_t r = bottom; r >= top; --r) {
                int32_t* x = xs_.data() + start_[r];
                const int32_t n = start_[r + 1] - start_[r];
                if (n < 2) continue;
                SortRow(x, n);
                for (int32_t i = 0; i + 1 < n; i += 2) {
                    SpanBetweenCrossings(r, Round(x[i]), Round(x[i + 1]), width_, span);
                }
            }
        }
        Reset();
    }

private:
    // One edge's run of crossings.
    struct Run {
        int32_t row;
        int32_t rows;
        int32_t x;   // 16.16 at the first row
        int32_t dx;  // 16.16 per row
    };

    static int32_t Round(int32_t x) { return static_cast<int32_t>((int64_t{x} + 0x8000) >> 16); }
    // Stable by rounded column: equal columns keep their order.
    static void SortRow(int32_t* x, int32_t n);
    void Reset();

    int32_t rows_ = 0;
    int32_t width_ = 0;
    int32_t minRow_ = 0;  // the lowest and highest end rows of the edges,
    int32_t maxRow_ = 0;  // which bound the rows whose spans are taken
    int32_t lo_ = 0;      // rows holding crossings: lo_ .. hi_ - 1
    int32_t hi_ = 0;
    std::vector<Run> runs_;
    std::vector<int32_t> count_;  // rows + 1: per-row counts, zero between fills
    std::vector<int32_t> start_;  // rows + 1: where each row's slice begins
    std::vector<int32_t> xs_;     // 16.16 crossings, row slices one after another
};
