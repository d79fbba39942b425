#include "tools/OsmMapCompilerWideViews.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "mapdata/Rect.h"

namespace {

// A map unit is 10^-5 degree; one pixel of the 640-pixel view spans about
// the view scale / 56 units, so a tolerance of scale / 75 is three quarters
// of a pixel.
constexpr int32_t ToleranceAt(int32_t viewScale) { return viewScale / 75; }

// The distance of p from the segment a-b (from a alone when a is b).
double Distance(const std::pair<int32_t, int32_t>& p, const std::pair<int32_t, int32_t>& a,
                const std::pair<int32_t, int32_t>& b) {
    const double dx = double(b.first) - a.first, dy = double(b.second) - a.second;
    const double px = double(p.first) - a.first, py = double(p.second) - a.second;
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0) return std::hypot(px, py);
    const double t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
    return std::hypot(px - t * dx, py - t * dy);
}

// Whether the shape's box is narrower than `size` both ways.
bool Smaller(const WidePoints& points, int32_t size) {
    if (points.empty()) return true;
    Rect r;
    Hull(WrittenGeometry{2, points, {}}, r);
    return int64_t(r.x1) - r.x0 < size && int64_t(r.y1) - r.y0 < size;
}

}  // namespace

std::vector<OsmWideLevel> OsmWideLevels(int32_t detailTo) {
    // Each level is simplified for its first scale step: 2, 4, 10, 40 and
    // 100 km.
    return {{detailTo + 1, 3000, ToleranceAt(2000)},
            {3001, 9000, ToleranceAt(4000)},
            {9001, 30000, ToleranceAt(10000)},
            {30001, 70000, ToleranceAt(40000)},
            {70001, 1000000, ToleranceAt(100000)}};
}

WidePoints SimplifyLine(const WidePoints& line, int32_t tolerance) {
    if (line.size() < 3) return line;
    std::vector<bool> keep(line.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = -1;
        size_t at = first;
        for (size_t i = first + 1; i < last; ++i) {
            const double d = Distance(line[i], line[first], line[last]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        if (farthest > tolerance) {
            keep[at] = true;
            spans.push_back({first, at});
            spans.push_back({at, last});
        }
    }
    WidePoints out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (keep[i]) out.push_back(line[i]);
    }
    return out;
}

std::vector<WidePoints> ChainLines(std::vector<WidePoints> lines) {
    // The lines by each end point; a line is taken once.
    std::multimap<std::pair<int32_t, int32_t>, size_t> ends;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() < 2) continue;
        ends.insert({lines[i].front(), i});
        ends.insert({lines[i].back(), i});
    }
    std::vector<bool> used(lines.size(), false);
    // The next untaken line that ends at p, turned to begin there.
    const auto next = [&](const std::pair<int32_t, int32_t>& p, WidePoints& out) {
        const auto [from, to] = ends.equal_range(p);
        for (auto it = from; it != to; ++it) {
            if (used[it->second]) continue;
            used[it->second] = true;
            out = std::move(lines[it->second]);
            if (out.front() != p) std::reverse(out.begin(), out.end());
            return true;
        }
        return false;
    };
    std::vector<WidePoints> chains;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (used[i] || lines[i].size() < 2) continue;
        used[i] = true;
        WidePoints chain = std::move(lines[i]);
        WidePoints piece;
        while (next(chain.back(), piece)) chain.insert(chain.end(), piece.begin() + 1, piece.end());
        std::reverse(chain.begin(), chain.end());
        while (next(chain.back(), piece)) chain.insert(chain.end(), piece.begin() + 1, piece.end());
        chains.push_back(std::move(chain));
    }
    return chains;
}

void WideLayerCopies::AddLine(int32_t kind, const WidePoints& points) {
    lines_.push_back({kind, points});
}

void WideLayerCopies::AddArea(int32_t kind, const WrittenGeometry& area) {
    areas_.push_back({kind, area});
}

std::vector<WrittenObject> WideLayerCopies::Build(
    const std::vector<OsmWideLevel>& levels,
    const std::function<uint64_t(int32_t, int32_t)>& order) const {
    std::vector<std::tuple<int32_t, uint64_t, WrittenObject>> keyed;
    const auto add = [&](int32_t kind, WrittenGeometry geometry) {
        Rect r;
        Hull(geometry, r);
        const uint64_t place = order(int32_t((int64_t(r.x0) + r.x1) / 2),
                                     int32_t((int64_t(r.y0) + r.y1) / 2));
        keyed.emplace_back(kind, place,
                           WrittenObject{{static_cast<uint32_t>(kind)}, std::move(geometry)});
    };
    std::map<int32_t, std::vector<WidePoints>> linesOf;
    for (const auto& [kind, points] : lines_) linesOf[kind].push_back(points);
    for (size_t level = 0; level < levels.size(); ++level) {
        const int32_t tolerance = levels[level].tolerance;
        const int32_t offset = static_cast<int32_t>(level) * kWideLevelKinds;
        for (const auto& [kind, lines] : linesOf) {
            // Chains by place, packed into objects of up to
            // kWideObjectPoints points; a longer chain is cut.
            std::vector<std::pair<uint64_t, WidePoints>> chains;
            for (WidePoints& chain : ChainLines(lines)) {
                if (Smaller(chain, tolerance)) continue;
                WidePoints simple = SimplifyLine(chain, tolerance);
                for (size_t at = 0; at + 1 < simple.size(); at += kWideObjectPoints - 1) {
                    const size_t end = std::min(simple.size(), at + kWideObjectPoints);
                    WidePoints piece(simple.begin() + static_cast<std::ptrdiff_t>(at),
                                     simple.begin() + static_cast<std::ptrdiff_t>(end));
                    Rect r;
                    Hull(WrittenGeometry{2, piece, {}}, r);
                    chains.push_back({order(int32_t((int64_t(r.x0) + r.x1) / 2),
                                            int32_t((int64_t(r.y0) + r.y1) / 2)),
                                      std::move(piece)});
                }
            }
            std::stable_sort(chains.begin(), chains.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            WrittenGeometry packed{66, {}, {}};
            size_t points = 0;
            // A copy: clang 14 cannot capture a structured binding.
            const int32_t packedKind = kind + offset;
            const auto flush = [&] {
                if (packed.parts.empty()) return;
                if (packed.parts.size() == 1) {
                    add(packedKind, std::move(packed.parts.front()));
                } else {
                    add(packedKind, std::move(packed));
                }
                packed = WrittenGeometry{66, {}, {}};
                points = 0;
            };
            for (auto& [place, piece] : chains) {
                if (points + piece.size() > kWideObjectPoints) flush();
                points += piece.size();
                packed.parts.push_back({2, std::move(piece), {}});
            }
            flush();
        }
        for (const auto& [kind, area] : areas_) {
            // Each ring simplified on its own; a ring that shrinks below a
            // triangle or under the tolerance across is left out.
            WrittenGeometry simple{67, {}, {}};
            const auto ring = [&](const WidePoints& points) {
                if (Smaller(points, tolerance)) return;
                WidePoints closed = points;
                closed.push_back(points.front());
                WidePoints kept = SimplifyLine(closed, tolerance);
                kept.pop_back();
                if (kept.size() >= 3) simple.parts.push_back({3, std::move(kept), {}});
            };
            if (area.parts.empty()) ring(area.points);
            for (const WrittenGeometry& part : area.parts) ring(part.points);
            if (simple.parts.empty()) continue;
            if (simple.parts.size() == 1) {
                add(kind + offset, std::move(simple.parts.front()));
            } else {
                add(kind + offset, std::move(simple));
            }
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<WrittenObject> objects;
    objects.reserve(keyed.size());
    for (auto& k : keyed) objects.push_back(std::move(std::get<2>(k)));
    return objects;
}
