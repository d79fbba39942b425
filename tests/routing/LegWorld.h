// A drawn graph of roads of one class (with extra edges the drawing cannot show, such as
// connectors) saved in a map set, with a route search, a blockade set and a
// leg builder over it, for the tests of leg building, turn-arounds and
// closures. Legs are described by the letters at the two ends of each
// segment, in travel direction.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "routing/BlockadeSet.h"
#include "routing/LegBuilder.h"
#include "routing/RouteSearch.h"
#include "tests/routing/AsciiGraph.h"
#include "tests/routing/GraphWorld.h"

class LegWorld {
public:
    LegWorld(const std::string& map, const AsciiGraphOptions& options,
             const std::vector<GraphInputEdge>& extra = {})
        : ascii_(map, options) {
        for (char c : map) {
            if (std::isalpha(static_cast<unsigned char>(c)) != 0) letters_ += c;
        }
        GraphInput in = ascii_.Input();
        for (const GraphInputEdge& e : extra) in.edges.push_back(e);
        // A closed edge decodes with class code 0: its word is refused by
        // every profile, and the roads themselves use code 1.
        in.classMasks = {0xFFFFFFFF, 0x2};
        for (GraphInputEdge& e : in.edges) e.classCode = 1;
        encoded_ = EncodeGraph(in);
        EXPECT_TRUE(world_.Add("1", encoded_));
        graph_ = &world_.Load();
        search_ = std::make_unique<RouteSearch>(*graph_);
        search_->SetLimit(100000);
        blockades_ = std::make_unique<BlockadeSet>(*graph_);
        builder_ = std::make_unique<LegBuilder>(*graph_, *search_, blockades_.get());
    }

    LegBuilder& Builder() { return *builder_; }
    RouteSearch& Search() { return *search_; }
    BlockadeSet& Blockades() { return *blockades_; }
    uint32_t Shortcut(size_t i) const { return encoded_.shortcutIds[i]; }
    // The letters of a list of edges, "AB BC ...", each as drawn.
    std::string Edges(const std::vector<uint32_t>& ids) const {
        std::string out;
        for (uint32_t id : ids) {
            if (!out.empty()) out += ' ';
            GraphEdge e;
            if (graph_->GetEdge(id, e) != 0) return out + "?";
            GraphNode a;
            GraphNode b;
            graph_->GetNode(e.first, a);
            graph_->GetNode(e.second, b);
            out += LetterAt(a.x, a.y);
            out += LetterAt(b.x, b.y);
        }
        return out;
    }
    GraphManager& Graph() { return *graph_; }
    const AsciiGraph& Ascii() const { return ascii_; }
    uint32_t Edge(char a, char b) const { return encoded_.edgeIds[size_t(ascii_.EdgeIndex(a, b))]; }
    uint32_t Extra(size_t i) const { return encoded_.edgeIds[ascii_.Input().edges.size() + i]; }
    uint32_t Node(char letter) const { return ascii_.Node(letter); }
    int NodeIndex(char letter) const {
        const std::vector<GraphInputNode>& nodes = ascii_.Input().nodes;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].x == ascii_.X(letter) && nodes[i].y == ascii_.Y(letter)) return int(i);
        }
        return -1;
    }

    char LetterAt(int32_t x, int32_t y) const {
        for (char c : letters_) {
            if (ascii_.X(c) == x && ascii_.Y(c) == y) return c;
        }
        return '?';
    }

    // "AB BC ...": each segment from its first to its second point.
    std::string Describe(const std::deque<EdgeSegment>& segments) const {
        std::string out;
        for (const EdgeSegment& s : segments) {
            if (!out.empty()) out += ' ';
            out += LetterAt(s.firstX, s.firstY);
            out += LetterAt(s.secondX, s.secondY);
        }
        return out;
    }

    // Builds and completes the leg; the segments' description, or the
    // error as "error <n>".
    std::string Leg(const RoadPosition& a, const RoadPosition& b, int32_t* length = nullptr) {
        std::deque<EdgeSegment> segments;
        int32_t metres = 0;
        const int r = builder_->ComputeLeg(a, b, segments, metres);
        graph_->UnblockAll(0);
        if (r != 0) return "error " + std::to_string(r);
        const int c = builder_->CompleteSegments(segments, a);
        if (c != 0) return "complete " + std::to_string(c);
        int32_t sum = 0;
        for (const EdgeSegment& s : segments) sum += s.length;
        EXPECT_EQ(metres, sum) << "the leg's length is the sum of its segments";
        if (length != nullptr) *length = metres;
        return Describe(segments);
    }

private:
    std::string letters_;
    AsciiGraph ascii_;
    EncodedGraph encoded_;
    GraphWorld world_;
    GraphManager* graph_ = nullptr;
    std::unique_ptr<RouteSearch> search_;
    std::unique_ptr<BlockadeSet> blockades_;
    std::unique_ptr<LegBuilder> builder_;
};

// A position on an edge, on a node when `node` is given.
inline RoadPosition On(uint32_t edge, int32_t position, uint32_t node = 0) {
    RoadPosition p;
    p.elementId = edge;
    p.position = position;
    p.node = node;
    return p;
}
