// The points of a POI index held for nearest searches: the rows in their
// stored order (their position is the tie-break between equal distances),
// cut into runs at given positions, each run under a k-d tree of small
// buckets with the bounding box of every node. A search walks the nodes of
// the runs it may use best first, by the least Manhattan distance from the
// point to a node's box, and stops once the worst of the N kept is nearer
// than every node not yet opened; a filter on the rows (a name pattern) is
// asked only of rows near enough to be kept.
//
// Built once, then only read: searches from several threads may share it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class PoiPointTree {
public:
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };
    // One row found: its Manhattan distance and its position.
    struct Hit {
        int64_t distance = 0;
        uint32_t position = 0;
    };

    PoiPointTree() = default;
    // The rows' positions in their order; `cuts` are positions where a run
    // ends and the next begins (any order; out-of-range ones are ignored).
    PoiPointTree(const std::vector<Point>& points, std::vector<uint32_t> cuts);

    uint32_t Size() const { return size_; }

    // Working memory of searches, kept by the caller between them so that a
    // search allocates nothing once the largest has run.
    struct Scratch {
        std::vector<std::pair<int64_t, int32_t>> open;  // least bound, node
        std::vector<Hit> hits;                          // the answer
    };

    // The at most `limit` rows of positions [first, last) nearest (x, y),
    // nearest first, equal distances by position, among those `accept`
    // takes (null: all), into scratch.hits.
    void Nearest(int32_t x, int32_t y, uint32_t first, uint32_t last, size_t limit,
                 const std::function<bool(uint32_t)>& accept, Scratch& scratch) const;

private:
    struct Node {
        int32_t minX, minY, maxX, maxY;
        uint32_t begin, end;  // into entries_
        int32_t low = -1;     // child nodes; -1 on a bucket
        int32_t high = -1;
    };
    struct Entry {
        int32_t x, y;
        uint32_t position;
    };
    struct Run {
        uint32_t first, last;  // positions
        int32_t root;          // -1 when empty
    };

    int32_t Build(uint32_t begin, uint32_t end);

    std::vector<Node> nodes_;
    std::vector<Entry> entries_;
    std::vector<Run> runs_;
    uint32_t size_ = 0;
};
