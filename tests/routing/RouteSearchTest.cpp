// The route search against plain Dijkstra searches on generated networks,
// and the cases drawn small: ties, one-ways, bans, penalties, shortcuts,
// limits and the ends of the search.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Callback.h"
#include "routing/RouteSearch.h"
#include "tests/routing/AsciiGraph.h"
#include "tests/routing/GraphWorld.h"
#include "tests/routing/SearchOracle.h"
#include "tools/GraphGrid.h"

namespace {

using oracle::Cost;
using oracle::Profile;

// A graph saved in a map set, with its search.
class SearchWorld {
public:
    SearchWorld(const GraphInput& input, const EncodedGraph& encoded) : input_(input) {
        EXPECT_TRUE(world_.Add("1", encoded));
        graph_ = &world_.Load();
        search_ = std::make_unique<RouteSearch>(*graph_);
        search_->SetLimit(1000000);
        for (size_t e = 0; e < encoded.edgeIds.size(); ++e) edgeOf_[encoded.edgeIds[e]] = int(e);
        nodeIds_ = encoded.nodeIds;
    }

    RouteSearch& Search() { return *search_; }
    GraphManager& Graph() { return *graph_; }
    uint32_t Node(int i) const { return nodeIds_[size_t(i)]; }

    void Apply(const Profile& p) {
        static const int blend = 30;
        EdgeCostFunction f = p.cost == Cost::kDistance ? &DistanceCost
                             : p.cost == Cost::kTime   ? &TimeCost
                                                       : &BlendedCost;
        ASSERT_EQ(p.cost != Cost::kBlended || p.blend == blend, true);
        search_->Clear();
        ASSERT_EQ(search_->SetCostFunction(f, p.cost == Cost::kBlended ? &blend : nullptr), 1);
        search_->SetForbiddenClasses(p.forbidden);
        search_->SetPenaltyMask(p.penaltyMask);
    }

    // Walks the path from caller node s: every edge must leave the node
    // reached so far in a direction the profile allows. The summed cost, or
    // kUnreached with a failure when the path is broken or does not end at t.
    uint64_t WalkPath(const std::vector<uint32_t>& path, int s, int t, const Profile& p) const {
        int at = s;
        uint64_t sum = 0;
        for (uint32_t id : path) {
            const auto it = edgeOf_.find(id);
            if (it == edgeOf_.end()) {
                ADD_FAILURE() << "unknown edge " << id;
                return oracle::kUnreached;
            }
            const GraphInputEdge& e = input_.edges[size_t(it->second)];
            const int dir = e.from == at ? 0 : e.to == at ? 1 : -1;
            const uint64_t c = dir < 0 ? oracle::kUnreached
                                       : oracle::DirectionCost(input_, size_t(it->second), dir, p);
            if (c == oracle::kUnreached) {
                ADD_FAILURE() << "edge " << it->second << " does not leave node " << at;
                return oracle::kUnreached;
            }
            sum += c;
            at = dir == 0 ? e.to : e.from;
        }
        if (at != t) ADD_FAILURE() << "the path ends at " << at << ", not " << t;
        return sum;
    }

    int EdgeIndex(uint32_t id) const { return edgeOf_.at(id); }

private:
    GraphInput input_;
    GraphWorld world_;
    GraphManager* graph_ = nullptr;
    std::unique_ptr<RouteSearch> search_;
    std::map<uint32_t, int> edgeOf_;
    std::vector<uint32_t> nodeIds_;
};

struct ProfileCase {
    const char* name;
    Profile profile;
    int flagSet;  // -1: arc flags off
};

// Flag sets written by the encoder for the network tests.
std::vector<ExactFlagSet> NetworkFlagSets() {
    return {{&TimeCost, nullptr, 1}, {&DistanceCost, nullptr, 1}};
}

TEST(RouteSearchTest, CostsEqualAPlainDijkstraWithAndWithoutArcFlags) {
    const ProfileCase cases[] = {
        {"time", {Cost::kTime}, -1},
        {"distance", {Cost::kDistance}, -1},
        {"blended", {Cost::kBlended, 30}, -1},
        {"time avoiding tolls and ferries", {Cost::kTime, 50, 1, 0x9}, -1},
        {"distance avoiding every class", {Cost::kDistance, 50, 1, 0xF}, -1},
        {"walking: one-ways both ways, class 8 refused", {Cost::kDistance, 50, 8}, -1},
        {"time with exact flags", {Cost::kTime}, 0},
        {"distance with exact flags", {Cost::kDistance}, 1},
    };
    for (uint32_t seed : {1u, 2u, 3u}) {
        GraphInput in = oracle::RandomNetwork({seed, 12, 3, 0});
        in.exactFlagSets = NetworkFlagSets();
        in.flagThreads = 2;
        SearchWorld world(in, EncodeGraph(in));
        std::mt19937 rng(seed);
        std::vector<std::pair<int, int>> pairs;
        for (int k = 0; k < 30; ++k) {
            pairs.push_back({int(rng() % in.nodes.size()), int(rng() % in.nodes.size())});
        }
        std::map<std::string, uint64_t> labelled;
        for (const ProfileCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << c.name);
            world.Apply(c.profile);
            ASSERT_EQ(world.Search().SetArcFlags(c.flagSet >= 0), 1);
            ASSERT_EQ(world.Search().SelectFlagSet(c.flagSet), 1);
            int found = 0;
            for (const auto& [s, t] : pairs) {
                SCOPED_TRACE(testing::Message() << s << " -> " << t);
                const uint64_t expected = oracle::Distances(in, s, c.profile)[size_t(t)];
                world.Search().Run(world.Node(s), world.Node(t), 0, 0);
                labelled[c.name] += world.Search().LabelledNodes();
                if (expected == oracle::kUnreached) {
                    EXPECT_EQ(world.Search().Status(), SearchStatus::kFailed);
                    continue;
                }
                ASSERT_EQ(world.Search().Status(), SearchStatus::kFound);
                EXPECT_EQ(world.Search().BestCost(), expected);
                std::vector<uint32_t> path;
                ASSERT_EQ(world.Search().ExtractPath(path, true), 0);
                EXPECT_EQ(world.WalkPath(path, s, t, c.profile), expected);
                ++found;
            }
            EXPECT_GT(found, 20);
        }
        // The flags prune: fewer nodes labelled for the same costs.
        EXPECT_LT(labelled["time with exact flags"], labelled["time"]);
        EXPECT_LT(labelled["distance with exact flags"], labelled["distance"]);
    }
}

TEST(RouteSearchTest, BlocksSearchedTogetherForTheirFlagsLeaveEveryRouteAsItWas) {
    // With too few flag searches allowed for 16 blocks, blocks share theirs:
    // the flags prune less, but the search with them finds the very route
    // (the same edges, not only the same cost) that it finds without them,
    // turn bans and one-way streets included.
    for (uint32_t seed : {4u, 5u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GraphInput in = oracle::RandomNetwork({seed, 16, 4, 6});
        in.exactFlagSets = NetworkFlagSets();
        in.flagSearches = 40;
        in.flagWork = 0;
        SearchWorld world(in, EncodeGraph(in));
        std::mt19937 rng(seed);
        for (const int flagSet : {0, 1}) {
            world.Apply({flagSet == 0 ? Cost::kTime : Cost::kDistance});
            uint64_t labelled[2] = {};
            int found = 0;
            for (int k = 0; k < 40; ++k) {
                const int s = int(rng() % in.nodes.size()), t = int(rng() % in.nodes.size());
                SCOPED_TRACE(testing::Message() << "set " << flagSet << ", " << s << " -> " << t);
                std::vector<uint32_t> paths[2];
                SearchStatus status[2] = {};
                for (const bool flags : {false, true}) {
                    ASSERT_EQ(world.Search().SetArcFlags(flags), 1);
                    ASSERT_EQ(world.Search().SelectFlagSet(flagSet), 1);
                    world.Search().Run(world.Node(s), world.Node(t), 0, 0);
                    status[flags] = world.Search().Status();
                    labelled[flags] += world.Search().LabelledNodes();
                    if (status[flags] == SearchStatus::kFound) {
                        EXPECT_EQ(world.Search().ExtractPath(paths[flags], false), 0);
                    }
                    world.Search().Clear();
                }
                EXPECT_EQ(status[1], status[0]);
                EXPECT_EQ(paths[1], paths[0]);
                found += status[0] == SearchStatus::kFound ? 1 : 0;
            }
            EXPECT_GT(found, 25);
            EXPECT_LT(labelled[1], labelled[0]);
        }
    }
}

TEST(RouteSearchTest, AGraphAloneInItsSetIsSearchedNoWiderWithTheOverview) {
    // The grid's shortcuts under exact flags by distance. A graph beside
    // others keeps its shortcuts for routes that come from them, and a
    // search with level transitions climbs; alone in its set it gives them
    // no bit of its own graph, and the search labels exactly what it labels
    // without the overview. The routes are the same in every case.
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "alone" : "beside others");
        GraphInput in = MakeGridGraph(GraphGridOptions{});
        ASSERT_FALSE(in.shortcuts.empty());
        in.classMasks.assign(32, 2);  // no class the car profile refuses
        in.exactFlagSets = {{&DistanceCost, nullptr, 1}};
        in.onlyGraph = alone;
        SearchWorld world(in, EncodeGraph(in));
        world.Apply({Cost::kDistance});
        ASSERT_EQ(world.Search().SelectFlagSet(0), 1);
        EXPECT_EQ((world.Graph().OverviewFlags(in.graphId) >> in.graphId & 1) != 0, !alone);
        std::mt19937 rng(7);
        uint64_t labelledWith = 0, labelledWithout = 0;
        for (int k = 0; k < 30; ++k) {
            const int s = int(rng() % in.nodes.size()), t = int(rng() % in.nodes.size());
            SCOPED_TRACE(testing::Message() << s << " -> " << t);
            std::vector<uint32_t> paths[2];
            uint32_t costs[2] = {};
            SearchStatus status[2] = {};
            for (const bool levels : {false, true}) {
                ASSERT_EQ(world.Search().SetLevelTransitions(levels), 1);
                world.Search().Run(world.Node(s), world.Node(t), 0, 0);
                status[levels] = world.Search().Status();
                costs[levels] = world.Search().BestCost();
                (levels ? labelledWith : labelledWithout) += world.Search().LabelledNodes();
                if (status[levels] == SearchStatus::kFound) {
                    EXPECT_EQ(world.Search().ExtractPath(paths[levels], false), 0);
                }
                world.Search().Clear();
            }
            EXPECT_EQ(status[1], status[0]);
            EXPECT_EQ(costs[1], costs[0]);
            if (alone) {
                EXPECT_EQ(paths[1], paths[0]);
            }
        }
        if (alone) {
            EXPECT_EQ(labelledWith, labelledWithout);
        } else {
            EXPECT_GT(labelledWith, labelledWithout);
        }
    }
}

TEST(RouteSearchTest, TurnBansAreNeverTakenOnGeneratedNetworks) {
    // Near a junction with a ban the search keeps other approaches beside
    // the node's label, so it finds the way round a ban that comes back
    // through a node. Its path never takes a banned turn, costs what it
    // reports, and costs what the edge-based search finds.
    for (uint32_t seed : {4u, 5u}) {
        const GraphInput in = oracle::RandomNetwork({seed, 10, 2, 40});
        ASSERT_EQ(in.restrictions.size(), 40u);
        SearchWorld world(in, EncodeGraph(in));
        const Profile p{Cost::kDistance};
        world.Apply(p);
        world.Search().SetArcFlags(false);
        std::mt19937 rng(seed);
        int found = 0, optimal = 0;
        for (int k = 0; k < 25; ++k) {
            const int s = int(rng() % in.nodes.size());
            const int t = int(rng() % in.nodes.size());
            SCOPED_TRACE(testing::Message() << "seed " << seed << ": " << s << " -> " << t);
            const uint64_t expected = oracle::DistanceWithBans(in, s, t, p);
            world.Search().Run(world.Node(s), world.Node(t), 0, 0);
            if (expected == oracle::kUnreached) {
                EXPECT_NE(world.Search().Status(), SearchStatus::kFound);
                continue;
            }
            ASSERT_EQ(world.Search().Status(), SearchStatus::kFound);
            const uint64_t cost = world.Search().BestCost();
            EXPECT_GE(cost, expected);
            ++found;
            optimal += cost == expected ? 1 : 0;
            std::vector<uint32_t> path;
            ASSERT_EQ(world.Search().ExtractPath(path, true), 0);
            EXPECT_EQ(world.WalkPath(path, s, t, p), cost);
            for (size_t i = 1; i < path.size(); ++i) {
                const int before = i >= 2 ? world.EdgeIndex(path[i - 2]) : -1;
                const int last = world.EdgeIndex(path[i - 1]);
                const int next = world.EdgeIndex(path[i]);
                for (const GraphInputRestriction& r : in.restrictions) {
                    const bool hit =
                        r.to == next &&
                        (r.via < 0 ? r.from == last : r.via == last && r.from == before);
                    EXPECT_FALSE(hit) << "banned turn into edge " << next;
                }
            }
        }
        EXPECT_GT(found, 15);
        EXPECT_EQ(optimal, found);
    }
}

// Ways named by their letters, e.g. {"AB", "BC"}.
std::vector<std::string> WayNames(const AsciiGraph& g, const std::vector<uint32_t>& path) {
    std::vector<std::string> names;
    for (uint32_t id : path) names.push_back(g.WayOf(id));
    return names;
}

class DrawnSearch {
public:
    explicit DrawnSearch(const AsciiGraph& g) : graph_(g), world_(g.Input(), g.Encoded()) {
        world_.Search().SetArcFlags(false);
    }
    RouteSearch& Search() { return world_.Search(); }
    GraphManager& Graph() { return world_.Graph(); }
    // The path's way names, or {"status N"} when not found.
    std::vector<std::string> Route(char from, char to) {
        Search().Run(graph_.Node(from), graph_.Node(to), 0, 0);
        if (Search().Status() != SearchStatus::kFound) {
            return {"status " + std::to_string(int(Search().Status()))};
        }
        std::vector<uint32_t> path;
        if (Search().ExtractPath(path, true) != 0) return {"no path"};
        return WayNames(graph_, path);
    }

private:
    const AsciiGraph& graph_;
    SearchWorld world_;
};

using Names = std::vector<std::string>;

TEST(RouteSearchTest, OneWaysAreWalkedAgainstTheirWayOnlyByTheProfileForbidding8) {
    //   A---B---C      "ABC" is one-way eastwards; the detour A-D-E-C is
    //   |       |      three times as long.
    //   D-------E
    const AsciiGraph g("A---B---C\n|       |\nD-------E",
                       {100, 1, 1, {{"ABC", "ABC", true}}, {}, {}, 0, {0x2}});
    DrawnSearch s(g);
    s.Search().SetCostFunction(&DistanceCost, nullptr);
    EXPECT_EQ(s.Route('A', 'C'), (Names{"ABC", "ABC"}));
    EXPECT_EQ(s.Route('C', 'A'), (Names{"CE", "DE", "AD"}));
    s.Search().SetForbiddenClasses(8);
    EXPECT_EQ(s.Route('C', 'A'), (Names{"ABC", "ABC"}));
    s.Search().SetForbiddenClasses(9);
    EXPECT_EQ(s.Route('C', 'A'), (Names{"CE", "DE", "AD"}));
}

TEST(RouteSearchTest, EqualCostsExpandTheLowerNodeIdFirst) {
    //   A---B          Both ways to D cost the same; D is labelled from
    //   |   |          whichever of B and C is expanded first, and an equal
    //   |   |          cost never takes the label over.
    //   |   |
    //   C---D
    const AsciiGraph g("A---B\n|   |\n|   |\n|   |\nC---D", {100, 1, 1, {}, {}, {}, 0, {0x2}});
    DrawnSearch s(g);
    s.Search().SetCostFunction(&DistanceCost, nullptr);
    const Names route = s.Route('A', 'D');
    const bool bFirst = int32_t(g.Node('B')) < int32_t(g.Node('C'));
    EXPECT_EQ(route, bFirst ? (Names{"AB", "BD"}) : (Names{"AC", "CD"}));
}

TEST(RouteSearchTest, TurnBansWithAndWithoutAViaEdge) {
    //   A---B---C
    //       |   |
    //   F---D---E
    const std::string map = "A---B---C\n    |   |\nF---D---E";
    const struct {
        const char* name;
        std::vector<std::string> bans;
        char from, to;
        Names route;
    } cases[] = {
        {"no ban", {}, 'A', 'E', {"AB", "BD", "DE"}},
        {"plain ban", {"AB>BD"}, 'A', 'E', {"AB", "BC", "CE"}},
        {"via ban: both edges match", {"AB>BD>DE"}, 'A', 'E', {"AB", "BC", "CE"}},
        {"via ban: only the via edge matches", {"AB>BD>DE"}, 'F', 'E', {"FD", "DE"}},
        {"via ban elsewhere", {"CB>BD>DF"}, 'A', 'E', {"AB", "BD", "DE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AsciiGraphOptions options{100, 1, 1, {}, c.bans, {}, 0, {0x2}};
        const AsciiGraph g(map, options);
        DrawnSearch s(g);
        s.Search().SetCostFunction(&DistanceCost, nullptr);
        EXPECT_EQ(s.Route(c.from, c.to), c.route);
        s.Search().SetTurnRestrictions(false);
        EXPECT_EQ(s.Route(c.from, c.to),
                  c.from == 'F' ? (Names{"FD", "DE"}) : (Names{"AB", "BD", "DE"}));
    }
}

TEST(RouteSearchTest, PenaltyTableMultipliesAndAddsUpToTheCap) {
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", AsciiGraph("A---B", {}).Encoded()));
    RouteSearch search(world.Load());
    search.SetCostFunction(&DistanceCost, nullptr);
    GraphEdge e;
    e.length = 7;
    e.speed = 50;
    const struct {
        const char* name;
        uint32_t mask;
        uint32_t flags;
        uint32_t kind;
        uint32_t cost;
    } cases[] = {
        {"no class", 0xB, 0, 0, 7},
        {"toll avoided", 0xB, 0x8, 0, 70},
        {"ferry that is a toll road", 0xB, 0x8, 1, 700},
        {"three avoided classes: the cap", 0xB, 0x18, 1, 7000},
        {"class not in the mask", 0xB, 0x20, 0, 7},
        {"mask off", 0x0, 0x38, 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search.SetPenaltyMask(c.mask);
        e.flags = c.flags;
        e.kind = c.kind;
        EXPECT_EQ(search.EdgeCost(e), c.cost);
    }
    search.SetPenaltyMask(0x1);
    search.SetPenalty(0, 3, 25);
    e.flags = 0x8;
    e.kind = 0;
    EXPECT_EQ(search.EdgeCost(e), 25u + 3u * 7u);
}

TEST(RouteSearchTest, CostFunctions) {
    GraphEdge e;
    e.length = 250;
    e.speed = 50;
    const int p = 30;
    EXPECT_EQ(DistanceCost(e, nullptr), 250u);
    EXPECT_EQ(TimeCost(e, nullptr), 250u * 16 / 50 + 1);  // 81
    // 250*16*30/50 = 2400, 70*250*16/60 = 4666, + 1
    EXPECT_EQ(BlendedCost(e, &p), 2400u + 4666u + 1u);
}

TEST(RouteSearchTest, AllSixteenEdgesOfANodeAreExpanded) {
    // A hub with sixteen spokes; the target hangs off the sixteenth.
    GraphInput in;
    in.gridCells = 1;
    in.classMasks = {0x2};
    in.nodes.push_back({0, 0, 0});
    for (int i = 0; i < 16; ++i) {
        in.nodes.push_back({100 * (i + 1), 50, 0});
        in.edges.push_back({0, i + 1, 100});
    }
    in.nodes.push_back({5000, 5000, 0});
    in.edges.push_back({16, 17, 100});
    SearchWorld world(in, EncodeGraph(in));
    GraphNode hub;
    ASSERT_EQ(world.Graph().GetNode(world.Node(0), hub), 0);
    ASSERT_EQ(hub.edgeCount, 16);
    world.Search().SetArcFlags(false);
    world.Search().Run(world.Node(0), world.Node(17), 0, 0);
    ASSERT_EQ(world.Search().Status(), SearchStatus::kFound);
    std::vector<uint32_t> path;
    EXPECT_EQ(world.Search().ExtractPath(path, true), 0);
    EXPECT_EQ(path.size(), 2u);
}

class CountingStop : public Callback {
public:
    explicit CountingStop(int stopAt) : stopAt_(stopAt) {}
    int Invoke() override { return ++calls_ >= stopAt_ ? 1 : 0; }
    int calls_ = 0;

private:
    int stopAt_;
};

TEST(RouteSearchTest, EndsOfTheSearch) {
    //   A---B---C   E   (E stands alone behind a one-way street into it)
    //           |   |
    //           D   F
    const AsciiGraph g("A---B---C   E\n        |   |\n        D   F",
                       {100, 1, 1, {{"FE", "FE", true}}, {}, {}, 0, {0x2}});
    DrawnSearch s(g);
    RouteSearch& search = s.Search();

    // Start equal to target: found at cost 0 with an empty path.
    search.Run(g.Node('B'), g.Node('B'), 0, 0);
    EXPECT_EQ(search.Status(), SearchStatus::kFound);
    EXPECT_EQ(search.BestCost(), 0u);
    std::vector<uint32_t> path{42};
    EXPECT_EQ(search.ExtractPath(path, true), 0);
    EXPECT_EQ(path, std::vector<uint32_t>{42});
    EXPECT_EQ(search.Status(), SearchStatus::kIdle);

    // No target reachable: E's only street leads into it.
    search.Run(g.Node('E'), g.Node('A'), 0, 0);
    EXPECT_EQ(search.Status(), SearchStatus::kFailed);
    EXPECT_EQ(search.Failure(), SearchFailure::kStartIsolated);
    search.Run(g.Node('A'), g.Node('F'), 0, 0);
    EXPECT_EQ(search.Status(), SearchStatus::kFailed);
    EXPECT_EQ(search.Failure(), SearchFailure::kNone);
    EXPECT_EQ(search.ExtractPath(path, true), 3);

    // Unreadable ends, a limit of 0 before anything is read, a limit
    // exceeded and a stop request.
    search.Run(g.Node('A') + 100, g.Node('C'), 0, 0);
    EXPECT_EQ(search.Failure(), SearchFailure::kEndUnreadable);
    search.SetLimit(0);
    search.Run(0x7FFFFFFF, 0x7FFFFFFF, 0, 0);
    EXPECT_EQ(search.Failure(), SearchFailure::kZeroLimit);
    search.SetLimit(2);
    search.Run(g.Node('A'), g.Node('D'), 0, 0);
    EXPECT_EQ(search.Failure(), SearchFailure::kLimitExceeded);
    search.SetLimit(100);
    CountingStop stop(2);
    search.SetStopCheck(&stop);
    search.Run(g.Node('A'), g.Node('D'), 0, 0);
    EXPECT_EQ(search.Status(), SearchStatus::kStopped);
    EXPECT_EQ(stop.calls_, 2);
    search.SetStopCheck(nullptr);

    // The raw path: via edges from the target back, unexpanded.
    search.Run(g.Node('A'), g.Node('D'), 0, 0);
    std::vector<uint32_t> raw;
    EXPECT_EQ(search.ExtractRawPath(raw), 0);
    EXPECT_EQ(raw, (std::vector<uint32_t>{g.Edge('C', 'D'), g.Edge('B', 'C'), g.Edge('A', 'B')}));
}

TEST(RouteSearchTest, ArrivalEdgeDecidesHowTheTargetIsEntered) {
    //   A---B---C      "CB" is one-way into B.
    //       |
    //       D---E
    const AsciiGraph g("A---B---C\n    |\n    D---E",
                       {100, 1, 1, {{"CB", "CB", true}}, {}, {}, 0, {0x2}});
    DrawnSearch s(g);
    RouteSearch& search = s.Search();
    const struct {
        const char* name;
        uint32_t arrival;
        SearchStatus status;
    } cases[] = {
        {"entered by it", g.Edge('A', 'B'), SearchStatus::kFound},
        {"an allowed edge leaving the target", g.Edge('B', 'D'), SearchStatus::kFound},
        {"a one-way edge leaving against its way", g.Edge('B', 'C'), SearchStatus::kArrivalRefused},
        {"an edge elsewhere: the target is passed over", g.Edge('D', 'E'), SearchStatus::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search.Run(g.Node('A'), g.Node('B'), 0, c.arrival);
        EXPECT_EQ(search.Status(), c.status);
    }
}

TEST(RouteSearchTest, ShortcutsAreExpandedInTheDirectionTravelled) {
    //   A---B---C---D      "ABCD" is one overview edge of three base edges.
    const AsciiGraph g("A---B---C---D", {100, 1, 1, {{"ABCD", "ABCD"}}, {}, {"ABCD"}, 0, {0x2}});
    DrawnSearch s(g);
    RouteSearch& search = s.Search();
    // By time the overview edge (300 m at 50 km/h: 97) beats the three
    // base edges (3 x 33).
    search.SetLevelTransitions(true);
    const uint32_t ab = g.Edge('A', 'B'), bc = g.Edge('B', 'C'), cd = g.Edge('C', 'D');
    search.Run(g.Node('A'), g.Node('D'), 0, 0);
    ASSERT_EQ(search.Status(), SearchStatus::kFound);
    std::vector<uint32_t> raw;
    ASSERT_EQ(search.ExtractRawPath(raw), 0);
    ASSERT_EQ(raw.size(), 1u);  // the overview edge alone
    EXPECT_EQ(raw[0] & 0x3F0000, 0u);
    std::vector<uint32_t> path;
    ASSERT_EQ(search.ExtractPath(path, true), 0);
    EXPECT_EQ(path, (std::vector<uint32_t>{ab, bc, cd}));

    search.Run(g.Node('D'), g.Node('A'), 0, 0);
    path.clear();
    ASSERT_EQ(search.ExtractPath(path, false), 0);
    EXPECT_EQ(path, (std::vector<uint32_t>{cd, bc, ab}));
    search.SetKeepShortcuts(true);
    path.clear();
    ASSERT_EQ(search.ExtractPath(path, true), 0);
    EXPECT_EQ(path, raw);
}

TEST(RouteSearchTest, SettersAreRefusedOnlyWhereTheyMustBe) {
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", AsciiGraph("A---B", {}).Encoded()));
    RouteSearch search(world.Load());
    EXPECT_EQ(search.SetCostFunction(nullptr, nullptr), 0);
    EXPECT_EQ(search.SetPenalty(4, 1, 1), 0);
    search.SetLimit(10);
    search.Run(1, 2, 0, 0);  // unreadable: no longer idle
    EXPECT_EQ(search.SetCostFunction(&DistanceCost, nullptr), 0);
    EXPECT_EQ(search.SetForbiddenClasses(2), 1);
    search.Clear();
    EXPECT_EQ(search.SetCostFunction(&DistanceCost, nullptr), 1);
}

}  // namespace
