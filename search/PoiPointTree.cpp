#include "search/PoiPointTree.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Rows per bucket: a bucket is read whole, so small ones waste few
// distance checks while the tree stays shallow.
constexpr uint32_t kBucketRows = 12;

bool Before(const PoiPointTree::Hit& a, const PoiPointTree::Hit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.position < b.position;
}

int64_t Gap(int32_t value, int32_t low, int32_t high) {
    if (value < low) return int64_t(low) - value;
    if (value > high) return int64_t(value) - high;
    return 0;
}

}  // namespace

PoiPointTree::PoiPointTree(const std::vector<Point>& points, std::vector<uint32_t> cuts)
    : size_(uint32_t(points.size())) {
    entries_.reserve(points.size());
    for (uint32_t i = 0; i < size_; ++i) entries_.push_back({points[i].x, points[i].y, i});
    cuts.push_back(0);
    cuts.push_back(size_);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    nodes_.reserve(2 * (size_ / kBucketRows + 1) + cuts.size());
    for (size_t i = 0; i + 1 < cuts.size() && cuts[i] < size_; ++i) {
        const uint32_t last = std::min(cuts[i + 1], size_);
        runs_.push_back({cuts[i], last, Build(cuts[i], last)});
    }
}

int32_t PoiPointTree::Build(uint32_t begin, uint32_t end) {
    if (begin == end) return -1;
    Node node{
        entries_[begin].x, entries_[begin].y, entries_[begin].x, entries_[begin].y, begin, end};
    for (uint32_t i = begin + 1; i < end; ++i) {
        node.minX = std::min(node.minX, entries_[i].x);
        node.maxX = std::max(node.maxX, entries_[i].x);
        node.minY = std::min(node.minY, entries_[i].y);
        node.maxY = std::max(node.maxY, entries_[i].y);
    }
    const int32_t index = int32_t(nodes_.size());
    nodes_.push_back(node);
    if (end - begin <= kBucketRows) return index;
    const bool alongX = int64_t(node.maxX) - node.minX >= int64_t(node.maxY) - node.minY;
    const uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(
        entries_.begin() + begin, entries_.begin() + middle, entries_.begin() + end,
        [alongX](const Entry& a, const Entry& b) { return alongX ? a.x < b.x : a.y < b.y; });
    const int32_t low = Build(begin, middle);
    const int32_t high = Build(middle, end);
    nodes_[size_t(index)].low = low;
    nodes_[size_t(index)].high = high;
    return index;
}

void PoiPointTree::Nearest(int32_t x, int32_t y, uint32_t first, uint32_t last, size_t limit,
                           const std::function<bool(uint32_t)>& accept, Scratch& scratch) const {
    std::vector<Hit>& kept = scratch.hits;  // a heap by Before until the end
    kept.clear();
    if (limit == 0 || first >= last) return;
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
    for (const Run& run : runs_) {
        if (run.root >= 0 && run.first < last && run.last > first) push(bound(run.root), run.root);
    }
    auto full = [&] { return kept.size() >= limit; };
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
        for (uint32_t i = node.begin; i < node.end; ++i) {
            const Entry& e = entries_[i];
            if (e.position < first || e.position >= last) continue;
            const Hit hit{std::abs(int64_t(e.x) - x) + std::abs(int64_t(e.y) - y), e.position};
            if (full() && !Before(hit, kept.front())) continue;
            if (accept && !accept(e.position)) continue;
            kept.push_back(hit);
            std::push_heap(kept.begin(), kept.end(), Before);
            if (kept.size() > limit) {
                std::pop_heap(kept.begin(), kept.end(), Before);
                kept.pop_back();
            }
        }
    }
    std::sort_heap(kept.begin(), kept.end(), Before);
}
