// The blockade set's bookkeeping on a drawn road: closures counted per
// edge, including the overview shortcut and the connector that stand for a
// closed edge, pending changes where the first one stays, continuations
// filed as found or not, and crossed edges collected once.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/routing/LegWorld.h"

namespace {

// A-B-C is one overview shortcut; the connector B-D stands for B-C, C-D.
class BlockadeSetTest : public testing::Test {
protected:
    BlockadeSetTest() : world_(kRoad, Options(), {Connector()}), set_(world_.Blockades()) {}

    static constexpr char kRoad[] = "A---B---C---D\n";

    static AsciiGraphOptions Options() {
        AsciiGraphOptions o;
        o.ways = {{"main", "ABC"}};
        o.shortcuts = {"main"};
        return o;
    }

    static GraphInputEdge Connector() {
        GraphInputEdge e;
        e.from = 1;  // B
        e.to = 3;    // D
        e.length = 800;
        e.oneWay = true;
        e.connector = true;
        return e;
    }

    RoadKey Key(char a, char b) const { return {world_.Edge(a, b), 0}; }
    uint32_t Shortcut() const { return world_.Shortcut(0); }
    uint32_t ConnectorId() const { return world_.Extra(0); }

    int PendingOf(uint32_t edge) const {
        const auto it = set_.Pending().find({edge, 0});
        return it == set_.Pending().end() ? -1 : it->second;
    }

    LegWorld world_;
    BlockadeSet& set_;
};

TEST_F(BlockadeSetTest, ShortcutsAndConnectorsStayClosedWhileAnyEdgeTheyHoldIsClosed) {
    set_.ApplyChanges({{Key('A', 'B'), BlockadeSet::kAdded}, {Key('B', 'C'), BlockadeSet::kAdded}});
    EXPECT_TRUE(set_.IsBlocked(Key('A', 'B').edge));
    EXPECT_TRUE(set_.IsBlocked(Key('B', 'C').edge));
    EXPECT_FALSE(set_.IsBlocked(Key('C', 'D').edge));
    EXPECT_EQ(set_.EdgeCount(Shortcut()), 2) << "both closed edges lie inside the shortcut";
    EXPECT_TRUE(set_.IsBlocked(Shortcut()));
    EXPECT_EQ(set_.EdgeCount(ConnectorId()), 1) << "only B-C is part of the connector";
    EXPECT_TRUE(set_.IsBlocked(ConnectorId()));

    set_.ApplyChanges({{Key('A', 'B'), BlockadeSet::kRemoved}});
    EXPECT_FALSE(set_.IsBlocked(Key('A', 'B').edge));
    EXPECT_EQ(PendingOf(Key('A', 'B').edge), BlockadeSet::kReopen);
    EXPECT_EQ(set_.EdgeCount(Shortcut()), 1);
    EXPECT_TRUE(set_.IsBlocked(Shortcut()));
    EXPECT_EQ(PendingOf(Shortcut()), -1);

    set_.ApplyChanges({{Key('B', 'C'), BlockadeSet::kRemoved}});
    EXPECT_EQ(set_.EdgeCount(Shortcut()), 0);
    EXPECT_FALSE(set_.IsBlocked(Shortcut()));
    EXPECT_EQ(PendingOf(Shortcut()), BlockadeSet::kReopen);
    EXPECT_FALSE(set_.IsBlocked(ConnectorId()));
    EXPECT_EQ(PendingOf(ConnectorId()), BlockadeSet::kReopen);
    EXPECT_TRUE(set_.Blocked().empty());

    // Removing what is not there changes nothing; unknown modes are ignored.
    set_.ApplyChanges({{Key('C', 'D'), BlockadeSet::kRemoved}, {Key('A', 'B'), 7}});
    EXPECT_TRUE(set_.Blocked().empty());
    EXPECT_EQ(set_.EdgeCount(Shortcut()), 0);
}

TEST_F(BlockadeSetTest, TheFirstPendingOperationStaysUntilItReachesTheGraph) {
    world_.Graph().SetAvoidBlockades(true);
    set_.SetCurrentKey(Key('C', 'D'));
    set_.Reopen(Key('C', 'D'));
    EXPECT_EQ(PendingOf(Key('C', 'D').edge), BlockadeSet::kClose);
    set_.ApplyPending();
    EXPECT_TRUE(set_.Pending().empty());
    EXPECT_EQ(world_.Graph().IsEdgeBlocked(Key('C', 'D').edge), 1);

    set_.Reopen(Key('C', 'D'));
    set_.SetCurrentKey(Key('C', 'D'));
    EXPECT_EQ(PendingOf(Key('C', 'D').edge), BlockadeSet::kReopen);
    set_.ApplyPending();
    EXPECT_EQ(world_.Graph().IsEdgeBlocked(Key('C', 'D').edge), 0);
}

TEST_F(BlockadeSetTest, CrossedClosuresAreCollectedOnceAndProcessedOnesAreClosedAgain) {
    std::vector<RoadKey> out{Key('A', 'B')};
    EXPECT_EQ(set_.CollectNewCrossed(out), 0);
    EXPECT_EQ(out.size(), 1u) << "nothing crossed leaves the list alone";
    out.clear();

    set_.ApplyChanges({{Key('B', 'C'), BlockadeSet::kAdded}, {Key('C', 'D'), BlockadeSet::kAdded}});
    const uint32_t bc = Key('B', 'C').edge;
    const uint32_t cd = Key('C', 'D').edge;
    EXPECT_FALSE(set_.PathCrossesBlockade({Key('A', 'B').edge}));
    EXPECT_TRUE(set_.PathCrossesBlockade({bc, cd, Key('A', 'B').edge, cd}));
    EXPECT_EQ(set_.Crossed(), (std::vector<uint32_t>{bc, cd, cd}));

    // C-D's continuation ends: filed as found, out of blocked, its edges
    // kept for the flag merges until they are handed to the graph.
    set_.SetCurrentKey(Key('C', 'D'));
    set_.ApplyPending();
    set_.StoreContinuation(true, {{Key('A', 'B').edge, 1}});
    EXPECT_TRUE(set_.IsProcessed(Key('C', 'D')));
    EXPECT_FALSE(set_.IsBlocked(cd));
    EXPECT_EQ(set_.Merges().count(Key('C', 'D')), 1u);

    EXPECT_EQ(set_.CollectNewCrossed(out), 1);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].edge, bc);
    EXPECT_EQ(PendingOf(cd), BlockadeSet::kClose) << "a processed closure crossed again";
    EXPECT_TRUE(set_.Crossed().empty());

    // A processed closure added again is not blocked again.
    set_.ApplyChanges({{Key('C', 'D'), BlockadeSet::kAdded}});
    EXPECT_FALSE(set_.IsBlocked(cd));

    set_.ApplyMerges();
    EXPECT_TRUE(set_.Merges().empty());
    // Not found is processed as well.
    set_.SetCurrentKey(Key('B', 'C'));
    set_.StoreContinuation(false, {});
    EXPECT_TRUE(set_.IsProcessed(Key('B', 'C')));
    EXPECT_FALSE(set_.IsBlocked(bc));
}

TEST_F(BlockadeSetTest, ChangesWhileACalculationRunsStopADebugBuild) {
    BlockadeSet::CalculationScope running(set_);
    EXPECT_FALSE(set_.PathCrossesBlockade({Key('A', 'B').edge}));
    EXPECT_DEBUG_DEATH(set_.ApplyChanges({{Key('A', 'B'), BlockadeSet::kAdded}}),
                       "changed while a calculation runs");
    EXPECT_DEBUG_DEATH(set_.SetCurrentKey(Key('A', 'B')), "changed while a calculation runs");
}

}  // namespace
