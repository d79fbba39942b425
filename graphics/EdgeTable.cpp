/*
 * Turns closed rings into edges sorted by starting row, ready for a scan fill that walks down the
 * picture. BuildEdgeTable empties the table and passes each sloping or vertical edge to Insert,
 * which links it into its row's bucket. Links are pool indices rather than pointers, so they
 * survive when the pool grows.
 */
#include "graphics/EdgeTable.h"

#include <algorithm>

#include "graphics/PointList.h"

EdgeTable::EdgeTable(int32_t rows) : heads_(static_cast<size_t>(std::max(rows, 0)), -1) {}

void EdgeTable::Insert(int32_t row, const PolygonEdge& edge) {
    if (row < 0 || row >= Rows()) return;
    const auto index = static_cast<int32_t>(edges_.size());
    edges_.push_back(edge);
    PolygonEdge& added = edges_.back();
    int32_t* link = &heads_[row];
    // link is the slot to rewrite, either the bucket head or some edge's next, so inserting at the
    // front needs no special case. Inserting x = 4 into 5, 3 gives 5, 4, 3.
    while (*link >= 0) {
        const PolygonEdge& e = edges_[*link];
        if (e.x < added.x || (e.x == added.x && e.dx <= added.dx)) break;
        link = &edges_[*link].next;
    }
    added.next = *link;
    *link = index;
    if (minRow_ < 0) {
        minRow_ = row;
        maxRow_ = row;
    } else {
        minRow_ = std::min(minRow_, row);
        maxRow_ = std::max(maxRow_, added.endRow);
    }
}

void EdgeTable::Clear() {
    // The heads must be reset together with the pool, since their indices would otherwise refer to
    // edges that no longer exist.
    std::fill(heads_.begin(), heads_.end(), -1);
    edges_.clear();
}

void BuildEdgeTable(EdgeTable& table, const PointList* rings, int32_t ringCount) {
    table.Clear();
    for (int32_t r = 0; r < ringCount; ++r) {
        const int32_t* p = rings[r].points;
        // Only consecutive points are joined, so a ring has to repeat its first point at the end
        // to be closed.
        for (int32_t k = 0; k + 1 < rings[r].count; ++k, p += 2) {
            int32_t xt = p[0], yt = p[1], xb = p[2], yb = p[3];
            // A horizontal edge covers no row and would divide by zero below.
            if (yt == yb) continue;
            if (yb < yt) {
                std::swap(xt, xb);
                std::swap(yt, yb);
            }
            PolygonEdge edge;
            edge.x = static_cast<int32_t>(int64_t{xt} * 65536);
            // The edge (10, 20) to (4, 8) is swapped to start at (4, 8): x = 262144, dx = 6 *
            // 65536 / 12 = 32768, half a pixel per row, for rows 8 to 19.
            edge.dx = static_cast<int32_t>((int64_t{xb} - xt) * 65536 / (int64_t{yb} - yt));
            edge.endRow = yb;
            table.Insert(yt, edge);
        }
    }
}
