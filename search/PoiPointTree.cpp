#include "search/PoiPointTree.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Rows per bucket: a bucket is read whole, so small ones waste few
// distance checks while the tree stays shallow.
constexpr uint32_t kBucketRows = 12;

// Up to this many rows in the runs a search meets are read one after another
// rather than through the trees: a plain pass over a few hundred rows costs
// less than opening nodes best first.
constexpr size_t kScanRows = 512;

// A function object rather than a function, so that the heap algorithms
// take the comparison inline.
constexpr auto Before = [](const PoiPointTree::Hit& a, const PoiPointTree::Hit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.rowid < b.rowid;
};

int64_t Gap(int32_t value, int32_t low, int32_t high) {
    if (value < low) return int64_t(low) - value;
    if (value > high) return int64_t(value) - high;
    return 0;
}

}  // namespace

void PoiPointTree::AddRun(int64_t firstRowid, int64_t lastRowid, const std::vector<Row>& rows) {
    const uint32_t begin = uint32_t(rows_.size());
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    runs_.push_back({firstRowid, lastRowid, Build(begin, uint32_t(rows_.size()))});
}

int32_t PoiPointTree::Build(uint32_t begin, uint32_t end) {
    if (begin == end) return -1;
    Node node{rows_[begin].x, rows_[begin].y, rows_[begin].x, rows_[begin].y, begin, end};
    for (uint32_t i = begin + 1; i < end; ++i) {
        node.minX = std::min(node.minX, rows_[i].x);
        node.maxX = std::max(node.maxX, rows_[i].x);
        node.minY = std::min(node.minY, rows_[i].y);
        node.maxY = std::max(node.maxY, rows_[i].y);
    }
    const int32_t index = int32_t(nodes_.size());
    nodes_.push_back(node);
    if (end - begin <= kBucketRows) return index;
    const bool alongX = int64_t(node.maxX) - node.minX >= int64_t(node.maxY) - node.minY;
    const uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(
        rows_.begin() + begin, rows_.begin() + middle, rows_.begin() + end,
        [alongX](const Row& a, const Row& b) { return alongX ? a.x < b.x : a.y < b.y; });
    const int32_t low = Build(begin, middle);
    const int32_t high = Build(middle, end);
    nodes_[size_t(index)].low = low;
    nodes_[size_t(index)].high = high;
    return index;
}

void PoiPointTree::Nearest(int32_t x, int32_t y, int64_t lowRowid, int64_t highRowid, size_t limit,
                           const std::function<bool(uint32_t)>& accept, Scratch& scratch) const {
    std::vector<Hit>& kept = scratch.hits;  // a heap by Before until the end
    kept.clear();
    if (limit == 0 || lowRowid > highRowid) return;
    auto bound = [&](int32_t node) {
        const Node& n = nodes_[size_t(node)];
        return Gap(x, n.minX, n.maxX) + Gap(y, n.minY, n.maxY);
    };
    // Nodes still to open, least bound on top; the rows kept, worst on top.
    using Open = std::pair<int64_t, int32_t>;
    std::vector<Open>& open = scratch.open;
    open.clear();
    const std::greater<Open> later;
    auto push = [&](int64_t d, int32_t node) {
        open.push_back({d, node});
        std::push_heap(open.begin(), open.end(), later);
    };
    auto full = [&] { return kept.size() >= limit; };
    // Keeps the rows from begin to end that are in the rowid range and
    // nearer than the worst kept.
    auto consider = [&](uint32_t begin, uint32_t end) {
        for (uint32_t i = begin; i < end; ++i) {
            const Row& r = rows_[i];
            if (r.rowid < lowRowid || r.rowid > highRowid) continue;
            const Hit hit{std::abs(int64_t(r.x) - x) + std::abs(int64_t(r.y) - y), r.rowid,
                          r.index};
            if (full() && !Before(hit, kept.front())) continue;
            if (accept && !accept(r.index)) continue;
            kept.push_back(hit);
            std::push_heap(kept.begin(), kept.end(), Before);
            if (kept.size() > limit) {
                std::pop_heap(kept.begin(), kept.end(), Before);
                kept.pop_back();
            }
        }
    };
    auto meets = [&](const Run& run) {
        return run.root >= 0 && run.firstRowid <= highRowid && run.lastRowid >= lowRowid;
    };
    size_t rowsMet = 0;
    for (const Run& run : runs_) {
        if (meets(run)) {
            rowsMet += nodes_[size_t(run.root)].end - nodes_[size_t(run.root)].begin;
        }
    }
    if (rowsMet <= kScanRows) {
        // Hits order by distance and then rowid, unique across runs, so the
        // rows kept do not depend on the order they are read in. Without a
        // filter every row is a hit, and the nearest are selected at once.
        for (const Run& run : runs_) {
            if (!meets(run)) continue;
            const Node& root = nodes_[size_t(run.root)];
            if (accept) {
                consider(root.begin, root.end);
                continue;
            }
            for (uint32_t i = root.begin; i < root.end; ++i) {
                const Row& r = rows_[i];
                if (r.rowid < lowRowid || r.rowid > highRowid) continue;
                kept.push_back(
                    {std::abs(int64_t(r.x) - x) + std::abs(int64_t(r.y) - y), r.rowid, r.index});
            }
        }
        if (accept) {
            std::sort_heap(kept.begin(), kept.end(), Before);
            return;
        }
        if (kept.size() > limit) {
            // The distance of the last row kept, selected among bare
            // distances; the rows up to it (ties included) are then few.
            std::vector<int64_t>& distances = scratch.distances;
            distances.clear();
            for (const Hit& hit : kept) distances.push_back(hit.distance);
            std::nth_element(distances.begin(), distances.begin() + long(limit - 1),
                             distances.end());
            const int64_t last = distances[limit - 1];
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [last](const Hit& hit) { return hit.distance > last; }),
                       kept.end());
        }
        std::sort(kept.begin(), kept.end(), Before);
        if (kept.size() > limit) kept.resize(limit);
        return;
    }
    for (const Run& run : runs_) {
        if (meets(run)) {
            push(bound(run.root), run.root);
        }
    }
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), later);
        const auto [distance, index] = open.back();
        open.pop_back();
        if (full() && distance > kept.front().distance) break;
        const Node& node = nodes_[size_t(index)];
        if (node.low >= 0 || node.high >= 0) {
            for (int32_t child : {node.low, node.high}) {
                if (child < 0) continue;
                const int64_t d = bound(child);
                if (!full() || d <= kept.front().distance) push(d, child);
            }
            continue;
        }
        consider(node.begin, node.end);
    }
    std::sort_heap(kept.begin(), kept.end(), Before);
}
