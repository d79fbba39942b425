/*
 * Turns a text drawing and a table of ways into a GraphInput, passes it to EncodeGraph and then
 * answers lookups by letter. The constructor does all the building in a fixed order: letters
 * become nodes, runs of '-' and '|' become roads, ways and then leftover roads become edges, and
 * bans and shortcuts refer to those edges by index. The lookups rest on one shared numbering: a
 * letter or a pair of letters gives an index into input_, and the same index selects the id in
 * encoded_.
 */
#include "tests/routing/AsciiGraph.h"

#include <cctype>
#include <stdexcept>
#include <utility>

namespace {

// The cast is needed because std::isalpha is undefined for negative values, which a plain char can
// hold.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Gives both orders of two letters the same map key, so a road drawn from A to B is also found as
// (B, A).
std::pair<char, char> Sorted(char a, char b) { return a < b ? std::pair(a, b) : std::pair(b, a); }

}  // namespace

AsciiGraph::AsciiGraph(const std::string& map, const AsciiGraphOptions& options) {
    std::vector<std::string> rows;
    size_t start = 0;
    while (start <= map.size()) {
        const size_t end = map.find('\n', start);
        rows.push_back(
            map.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Reads outside the drawing give a blank, so rows may differ in length and a run ends at the
    // border without a further check.
    auto at = [&rows](size_t row, size_t col) {
        return row < rows.size() && col < rows[row].size() ? rows[row][col] : ' ';
    };
    const int cell = options.metresPerCell;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char letter = rows[r][c];
            if (!IsLetter(letter)) continue;
            if (nodes_.count(letter) != 0) throw std::invalid_argument("a letter used twice");
            nodes_[letter] = static_cast<int>(input_.nodes.size());
            input_.nodes.push_back(
                {static_cast<int32_t>(c) * cell, static_cast<int32_t>(r) * cell, 0});
        }
    }
    // Roads as drawn, each from its left or upper letter.
    std::vector<std::pair<char, char>> drawn;
    std::vector<uint32_t> lengths;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char letter = rows[r][c];
            if (!IsLetter(letter)) continue;
            // Looking only right and down finds a road once. In "A---B" with A at column 0, k
            // stops at 4, so the length is 4 * 100 = 400 with the default cell. Letters side by
            // side (k == c + 1) are not joined, and a run that does not end at a letter is
            // dropped.
            size_t k = c + 1;
            while (at(r, k) == '-') ++k;
            if (k > c + 1 && IsLetter(at(r, k))) {
                drawn.emplace_back(letter, at(r, k));
                lengths.push_back(static_cast<uint32_t>((k - c) * static_cast<size_t>(cell)));
            }
            k = r + 1;
            while (at(k, c) == '|') ++k;
            if (k > r + 1 && IsLetter(at(k, c))) {
                drawn.emplace_back(letter, at(k, c));
                lengths.push_back(static_cast<uint32_t>((k - r) * static_cast<size_t>(cell)));
            }
        }
    }
    std::map<std::pair<char, char>, size_t> roadOf;
    for (size_t i = 0; i < drawn.size(); ++i) roadOf[Sorted(drawn[i].first, drawn[i].second)] = i;

    // Ways first, in their own direction; then the remaining roads.
    std::map<std::string, std::vector<int>> wayEdges;
    std::vector<bool> used(drawn.size(), false);
    for (const AsciiWay& way : options.ways) {
        if (way.letters.size() < 2) throw std::invalid_argument("a way needs two letters");
        for (size_t i = 0; i + 1 < way.letters.size(); ++i) {
            const char a = way.letters[i];
            const char b = way.letters[i + 1];
            const auto road = roadOf.find(Sorted(a, b));
            // A drawn road becomes exactly one edge, so a road already taken by a way is refused
            // too.
            if (road == roadOf.end() || used[road->second]) {
                throw std::invalid_argument("way over a road not drawn: " + way.name);
            }
            used[road->second] = true;
            GraphInputEdge e;
            // The ends follow the way's letters, not the drawing: "BA" over a road drawn A-B gives
            // an edge from B to A.
            e.from = nodes_.at(a);
            e.to = nodes_.at(b);
            e.length = lengths[road->second];
            e.speed = way.speed;
            e.classCode = way.classCode;
            e.oneWay = way.oneWay;
            e.penalties = way.penalties;
            e.kind = way.kind;
            e.firstPart = way.firstPart;
            // The size before the push_back below is the new edge's index; edgeNames_ grows in
            // step with it.
            edges_[Sorted(a, b)] = static_cast<int>(input_.edges.size());
            wayEdges[way.name].push_back(static_cast<int>(input_.edges.size()));
            edgeNames_.push_back(way.name);
            input_.edges.push_back(e);
        }
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (used[i]) continue;
        const auto [a, b] = drawn[i];
        GraphInputEdge e;
        e.from = nodes_.at(a);
        e.to = nodes_.at(b);
        e.length = lengths[i];
        edges_[Sorted(a, b)] = static_cast<int>(input_.edges.size());
        edgeNames_.push_back(std::string{a, b});
        input_.edges.push_back(e);
    }
    for (const std::string& ban : options.turnBans) {
        // "AB>BC" or "AB>BC>CD": roads of two letters between '>'.
        std::vector<int> roads;
        // Steps over two letters and a separator: "AB>BC" gives roads at 0 and 3, "AB>BC>CD" at 0,
        // 3 and 6. EdgeIndex reads edges_, so both edge loops must have run.
        for (size_t i = 0; i < ban.size(); i += 3) {
            if (i + 1 >= ban.size()) throw std::invalid_argument("turn ban: " + ban);
            const int road = EdgeIndex(ban[i], ban[i + 1]);
            if (road < 0) throw std::invalid_argument("turn ban over a road not drawn: " + ban);
            roads.push_back(road);
        }
        if (roads.size() == 2) {
            // The -1 stands for no road in between.
            input_.restrictions.push_back({roads[0], -1, roads[1]});
        } else if (roads.size() == 3) {
            input_.restrictions.push_back({roads[0], roads[1], roads[2]});
        } else {
            throw std::invalid_argument("turn ban: " + ban);
        }
    }
    for (const std::string& name : options.shortcuts) {
        const auto way = wayEdges.find(name);
        if (way == wayEdges.end()) throw std::invalid_argument("shortcut of no way: " + name);
        input_.shortcuts.push_back(way->second);
    }
    input_.graphId = options.graphId;
    input_.gridCells = options.gridCells;
    input_.classMasks = options.classMasks;
    input_.flagSets.assign(static_cast<size_t>(options.flagSets), {});
    // Has to come last, because later changes to input_ would not reach encoded_.
    encoded_ = EncodeGraph(input_);
}

uint32_t AsciiGraph::Node(char letter) const {
    const auto it = nodes_.find(letter);
    if (it == nodes_.end()) throw std::invalid_argument("unknown letter");
    return encoded_.nodeIds[static_cast<size_t>(it->second)];
}

int AsciiGraph::EdgeIndex(char a, char b) const {
    const auto it = edges_.find(Sorted(a, b));
    return it == edges_.end() ? -1 : it->second;
}

uint32_t AsciiGraph::Edge(char a, char b) const {
    const int index = EdgeIndex(a, b);
    return index < 0 ? 0 : encoded_.edgeIds[static_cast<size_t>(index)];
}

std::string AsciiGraph::WayOf(uint32_t edgeId) const {
    // The position of an id in edgeIds is the edge's index, which also selects its name. An id
    // that is not found gives an empty string.
    for (size_t i = 0; i < encoded_.edgeIds.size(); ++i) {
        if (encoded_.edgeIds[i] == edgeId) return edgeNames_[i];
    }
    return {};
}

// An unknown letter makes at() throw std::out_of_range, not the std::invalid_argument of Node.
int32_t AsciiGraph::X(char letter) const {
    return input_.nodes[static_cast<size_t>(nodes_.at(letter))].x;
}

int32_t AsciiGraph::Y(char letter) const {
    return input_.nodes[static_cast<size_t>(nodes_.at(letter))].y;
}
