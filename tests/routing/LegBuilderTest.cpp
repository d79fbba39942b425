// Legs between snapped positions on small drawn graphs: the segments in
// travel order, each named by the letters at its two ends as CompleteSegments
// oriented them and gave them coordinates. Every case runs on the graph in
// one block and cut into a 2 x 2 grid of blocks, where the route crosses
// border twins.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "routing/ConnectorEdges.h"
#include "routing/LegBuilder.h"
#include "routing/RouteSearch.h"
#include "tests/routing/AsciiGraph.h"
#include "tests/routing/GraphWorld.h"

namespace {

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
        encoded_ = EncodeGraph(in);
        EXPECT_TRUE(world_.Add("1", encoded_));
        graph_ = &world_.Load();
        search_ = std::make_unique<RouteSearch>(*graph_);
        search_->SetLimit(100000);
        builder_ = std::make_unique<LegBuilder>(*graph_, *search_, nullptr);
    }

    LegBuilder& Builder() { return *builder_; }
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
    std::unique_ptr<LegBuilder> builder_;
};

RoadPosition On(uint32_t edge, int32_t position, uint32_t node = 0) {
    RoadPosition p;
    p.elementId = edge;
    p.position = position;
    p.node = node;
    return p;
}

// B-C is one-way from B to C and slow, so that the way from A to F runs
// through E.
const char kStreets[] =
    "A---B---C---D\n"
    "    |       |\n"
    "    E-------F\n";

AsciiGraphOptions StreetOptions(int gridCells) {
    AsciiGraphOptions o;
    o.gridCells = gridCells;
    o.ways = {{"one-way BC", "BC", true, 20}};
    o.classMasks = {0x2};
    return o;
}

TEST(LegBuilderTest, LegsRunFromAsEdgeToBsEdgeInTravelDirection) {
    struct Case {
        const char* name;
        char a0, a1;
        int32_t aPos;
        char b0, b1;
        int32_t bPos;
        const char* leg;
        int32_t length;
    };
    const Case cases[] = {
        {"one two-way edge, B behind A: the whole edge", 'A', 'B', 700, 'A', 'B', 300, "AB", 400},
        {"one two-way edge, B ahead", 'A', 'B', 300, 'A', 'B', 700, "AB", 400},
        {"one one-way edge, B ahead", 'B', 'C', 300, 'B', 'C', 700, "BC", 400},
        {"one one-way edge, B behind A: leave it, turn round, come back", 'B', 'C', 700, 'B', 'C',
         300, "BC CD DF FE EB BC", 2400},
        {"edges sharing A's first node: A's edge is not repeated", 'E', 'F', 500, 'B', 'E', 500,
         "FE EB", 1000},
        {"apart: from A's near node, B's edge appended", 'A', 'B', 200, 'D', 'F', 500,
         "AB BE EF FD", 1600},
        {"apart, reaching B's one-way edge at its start", 'C', 'D', 500, 'B', 'C', 500,
         "CD DF FE EB BC", 2000},
    };
    for (int grid : {1, 2}) {
        LegWorld world(kStreets, StreetOptions(grid));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", grid " << grid);
            int32_t length = 0;
            EXPECT_EQ(world.Leg(On(world.Edge(c.a0, c.a1), c.aPos),
                                On(world.Edge(c.b0, c.b1), c.bPos), &length),
                      c.leg);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(LegBuilderTest, AConnectorEdgeBecomesTheTwoEdgesItStandsFor) {
    // The one-way connector A-C stands for A-B, B-C; turning from X-A into
    // A-B is banned, so eastwards the search can only take the connector,
    // and the leg shows the two edges it stands for. Westwards the road is
    // plain.
    const char map[] = "X---A---B---C---D\n";
    LegWorld probe(map, {});
    GraphInputEdge connector;
    connector.from = probe.NodeIndex('A');
    connector.to = probe.NodeIndex('C');
    connector.length = 800;
    connector.connector = true;
    connector.oneWay = true;
    {
        AsciiGraphOptions o;
        o.classMasks = {0x2};
        o.turnBans = {"XA>AB"};
        LegWorld world(map, o, {connector});
        uint32_t first = 0;
        uint32_t second = 0;
        ASSERT_EQ(FindConnectorPair(world.Graph(), world.Extra(0), first, second), 0);
        EXPECT_EQ(first, world.Edge('A', 'B'));
        EXPECT_EQ(second, world.Edge('B', 'C'));
        EXPECT_EQ(FindConnectorPair(world.Graph(), world.Edge('A', 'B'), first, second),
                  kNoConnectorPair);
        std::vector<uint32_t> users;
        EXPECT_EQ(FindConnectorsUsing(world.Graph(), world.Edge('B', 'C'), users), 1);
        EXPECT_EQ(users, std::vector<uint32_t>{world.Extra(0)});
        EXPECT_EQ(world.Leg(On(world.Edge('X', 'A'), 400), On(world.Edge('C', 'D'), 500)),
                  "XA AB BC CD");
        EXPECT_EQ(world.Leg(On(world.Edge('C', 'D'), 500), On(world.Edge('X', 'A'), 400)),
                  "DC CB BA AX");
    }
}

}  // namespace
