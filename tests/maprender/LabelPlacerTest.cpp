#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LabelStyle.h"
#include "maprender/LabelPlacer.h"
#include "maprender/LabelQueue.h"
#include "tools/PixelView.h"

namespace {

// Placer and queue over a 320 x 240 view; labels are 40 x 10 horizontal
// texts centred on their position (a box of 44 x 14 pixels).
class LabelPlacerTest : public ::testing::Test {
protected:
    // A label already on the map at map point (x, y).
    void Put(const std::string& text, int32_t x, int32_t y) {
        LabelCandidate c;
        c.text = text;
        c.style = &style_;
        c.textWidth = 40;
        c.textHeight = 10;
        c.worldX0 = x - 20;
        c.worldX1 = x + 20;
        c.worldY0 = c.worldY1 = y;
        c.worldCentreX = x;
        c.worldCentreY = y;
        placer_.Placed().Insert(c);
    }
    void Move(const std::string& text, int32_t x, int32_t y) {
        placer_.Placed().Erase(text);
        Put(text, x, y);
    }
    // A queued object labelled text whose segment runs from (x0, y) to (x1, y).
    void Queue(const std::string& text, int32_t x0, int32_t x1, int32_t y, int32_t layer = 1,
               int64_t id = 1, const LayerInfo* info = nullptr) {
        geometries_.push_back(std::make_unique<SegmentGeometry>(x0, y, x1, y));
        LabelRequest r;
        r.text = text;
        r.layer = reinterpret_cast<const MapLayer*>(static_cast<uintptr_t>(layer));
        r.objectId = id;
        r.layerInfo = info;
        r.style = &style_;
        r.geometry = geometries_.back().get();
        r.world = {x0, y, x1, y};
        r.textWidth = 40;
        r.textHeight = 10;
        queue_.Add(r);
    }
    // One frame: frame start, then a pass (strict or keep-going).
    std::vector<std::string> Frame(bool strict = false) {
        placer_.OnFrameStart();
        placer_.Update(strict);
        queue_.Clear();
        return Texts();
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& [text, label] : placer_.Placed()) out.push_back(text);
        return out;
    }
    int32_t FailCount(const std::string& text) {
        for (auto& [t, label] : placer_.Placed()) {
            if (t == text) return label.failCount;
        }
        return -1;
    }

    LabelStyle style_;
    PixelView view_;
    LabelQueue queue_;
    LabelPlacer placer_{&view_, &queue_, 40};
    std::vector<std::unique_ptr<Geometry>> geometries_;
};

TEST_F(LabelPlacerTest, QueuedLabelsArePlacedWithoutOverlapAtTheirFirstFreeAnchor) {
    Queue("B", 80, 120, 50);
    Queue("A", 90, 130, 55);          // on B's place: not placed
    Queue("C", 200, 240, 100, 1, 1);  // two anchors: the first is taken by D
    Queue("C", 200, 240, 150, 1, 2);
    Queue("D", 200, 240, 100, 2, 9);  // another layer, visited after
    Queue("E", 400, 440, 100);        // off the screen
    // The first anchor of C fits; D, on the same place, does not.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"B", "C"}));
    for (const auto& [text, label] : placer_.Placed()) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(label.anchors.empty());
        EXPECT_EQ(label.worldCentreX, text == "B" ? 100 : 220);
    }
}

TEST_F(LabelPlacerTest, ACollidingLabelIsRetiredInItsFifthFrameAndFreesItsCells) {
    Frame();  // the first pass is strict
    Put("A", 100, 100);
    Put("B", 110, 100);  // overlaps A, tested after it
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(FailCount("B"), frame);
    }
    EXPECT_EQ(Frame(), (std::vector<std::string>{"A"}));
    // B reached x 130 + 2; A's box ends at 122, so cell column 31 is B's only.
    EXPECT_FALSE(placer_.Grid().IsTaken(31, 25));
    EXPECT_TRUE(placer_.Grid().IsTaken(29, 25));
}

TEST_F(LabelPlacerTest, AFitResetsTheCollisionCount) {
    Frame();
    Put("A", 100, 100);
    Put("B", 110, 100);
    Frame();
    Frame();
    EXPECT_EQ(FailCount("B"), 2);
    Move("A", 100, 30);  // out of B's way for a frame
    Frame();
    EXPECT_EQ(FailCount("B"), 0);
    Move("A", 100, 100);
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), (std::vector<std::string>{"A", "B"}));
    }
    EXPECT_EQ(Frame(), (std::vector<std::string>{"A"}));
}

TEST_F(LabelPlacerTest, ScaleChangesKeepDropOrStrictlyRetestTheLabels) {
    struct Case {
        const char* name;
        int32_t from, to;
        std::vector<std::string> afterChange;  // placed right after the view change
        std::vector<std::string> afterPass;    // after the next pass
    } cases[] = {
        {"zoom out below the far scale", 200, 300, {"A", "B"}, {"A"}},
        {"zoom out to the far scale", 300, 500, {}, {}},
        {"zoom in from the far scale", 500, 300, {}, {}},
        {"zoom in below the far scale", 300, 200, {"A", "B"}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelView view;
        view.SetScale(c.from);
        LabelPlacer placer(&view, &queue_, 40);
        placer.Update(false);  // the strict first pass
        LabelCandidate a;
        a.style = &style_;
        a.textWidth = 40;
        a.textHeight = 10;
        a.worldX0 = 80, a.worldX1 = 120, a.worldY0 = a.worldY1 = 100;
        a.worldCentreX = 100, a.worldCentreY = 100;
        LabelCandidate b = a;
        b.worldX0 += 10, b.worldX1 += 10, b.worldCentreX += 10;
        a.text = "A";
        b.text = "B";
        placer.Placed().Insert(a);
        placer.Placed().Insert(b);
        view.SetScale(c.to);
        placer.OnViewChanged(&view);
        std::vector<std::string> texts;
        for (const auto& [text, label] : placer.Placed()) texts.push_back(text);
        EXPECT_EQ(texts, c.afterChange);
        placer.OnFrameStart();
        placer.Update(false);
        texts.clear();
        for (const auto& [text, label] : placer.Placed()) texts.push_back(text);
        EXPECT_EQ(texts, c.afterPass);
    }
    // Another view drops everything; so does a frame at a new scale.
    Put("A", 100, 100);
    PixelView other;
    placer_.OnViewChanged(&other);
    EXPECT_EQ(placer_.Placed().Size(), 0);
    Put("A", 100, 100);
    other.SetScale(150);
    EXPECT_EQ(Frame(), (std::vector<std::string>{}));
}

TEST_F(LabelPlacerTest, LabelsFollowTheViewAndLeaveWithIt) {
    Frame();
    Put("A", 100, 100);
    view_.dx = 50;
    Frame();
    ASSERT_EQ(placer_.Placed().Size(), 1);
    EXPECT_EQ(placer_.Placed().begin()->second.x, 150);
    view_.dx = 250;  // position 350, beyond the 320-pixel screen
    EXPECT_EQ(Frame(), (std::vector<std::string>{}));
}

TEST_F(LabelPlacerTest, NothingIsTakenInAtTheLimitOrAboveTheTopLimit) {
    LabelPlacer small(&view_, &queue_, 1);
    LabelCandidate a;
    a.text = "A";
    a.style = &style_;
    a.textWidth = 40;
    a.textHeight = 10;
    a.worldX0 = 80, a.worldX1 = 120, a.worldY0 = a.worldY1 = 200;
    a.worldCentreX = 100, a.worldCentreY = 200;
    small.Placed().Insert(a);
    Queue("B", 80, 120, 50);
    small.OnFrameStart();
    small.Update(false);
    EXPECT_EQ(small.Placed().Size(), 1);
    queue_.Clear();

    // A third of the screen (80 rows) is kept free in the perspective view.
    placer_.SetTopLimit(80);
    Queue("High", 80, 120, 79);
    Queue("Low", 80, 120, 80);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"Low"}));
    view_.dy = -1;
    EXPECT_EQ(Frame(), (std::vector<std::string>{}));
}

TEST_F(LabelPlacerTest, OneLabelPerTextThoughTheSecondKeepsItsCellsForThePass) {
    Queue("Main St", 40, 80, 50, 1);
    Queue("Main St", 200, 240, 150, 2);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"Main St"}));
    EXPECT_EQ(placer_.Placed().begin()->second.worldCentreX, 60);
    EXPECT_TRUE(placer_.Grid().IsTaken(220 / 4, 150 / 4));
}

// Icons drawn over the labels: the names of their layer keep clear of them
// (going to a later anchor, or leaving when the map brings an icon onto
// them); another layer's names do not look at them.
TEST_F(LabelPlacerTest, TheAvoidingLayersNamesKeepClearOfTheObstacles) {
    LayerInfo pois, roads;
    placer_.ClearObstacles(&pois);
    placer_.AddObstacle(Rect{92, 42, 107, 57});
    placer_.AddObstacle(Rect{200, 50, 215, 65});
    Queue("Cafe", 80, 120, 50, 1, 1, &pois);  // on the first icon
    Queue("Cafe", 80, 120, 100, 1, 2, &pois);
    Queue("Main St", 190, 230, 66, 2, 3, &roads);  // through the second
    // The edge of a box: the 2-pixel margin may touch an icon, the text not.
    Queue("Bar", 196, 236, 44, 3, 4, &pois);
    EXPECT_EQ(Frame(true), (std::vector<std::string>{"Bar", "Cafe", "Main St"}));
    EXPECT_EQ(placer_.Placed().begin()->second.worldCentreY, 44);
    EXPECT_EQ(std::next(placer_.Placed().begin())->second.worldCentreY, 100);

    placer_.AddObstacle(Rect{210, 40, 225, 55});  // another icon comes onto "Bar"
    EXPECT_EQ(Frame(), (std::vector<std::string>{"Cafe", "Main St"}));
    placer_.ClearObstacles(nullptr);
    Queue("Bar", 196, 236, 44, 3, 4, &pois);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"Bar", "Cafe", "Main St"}));
}

// Another layer's names (streets under the POI icons) take the first place
// clear of the obstacles, else the first that fits, where the icon is to
// give way to them.
TEST_F(LabelPlacerTest, OtherLayersNamesPreferAPlaceClearOfTheObstacles) {
    LayerInfo pois, roads;
    placer_.ClearObstacles(&pois);
    const Rect icon{92, 42, 107, 57};
    placer_.AddObstacle(icon);
    Queue("High St", 80, 120, 50, 2, 1, &roads);  // through the icon
    Queue("High St", 80, 120, 100, 2, 2, &roads);
    Queue("Low St", 200, 240, 52, 2, 3, &roads);  // only through another
    placer_.AddObstacle(Rect{212, 44, 227, 59});
    EXPECT_EQ(Frame(true), (std::vector<std::string>{"High St", "Low St"}));
    const LabelCandidate& high = placer_.Placed().begin()->second;
    const LabelCandidate& low = std::next(placer_.Placed().begin())->second;
    EXPECT_EQ(high.worldCentreY, 100);
    EXPECT_EQ(low.worldCentreY, 52);
    EXPECT_FALSE(LabelBoxMeets(high, icon));
    EXPECT_TRUE(LabelBoxMeets(low, Rect{212, 44, 227, 59}));
    EXPECT_FALSE(LabelBoxMeets(low, Rect{245, 44, 260, 59}));
}

// Street names may lie along the route (the route follows their street),
// never across it nor over the vehicle; an area's name keeps clear of both.
TEST_F(LabelPlacerTest, StreetNamesLieAlongTheRouteAndAreaNamesKeepClearOfIt) {
    LayerInfo roads, parks;
    placer_.ClearKeepOut();
    placer_.KeepOut(&roads, LabelPlacer::KeepOutRule::kBesideRoute);
    placer_.KeepOut(&parks, LabelPlacer::KeepOutRule::kAll);
    for (const auto& [a, b] : {std::pair<LabelPoint, LabelPoint>{{40, 50}, {250, 50}},
                               std::pair<LabelPoint, LabelPoint>{{280, 0}, {280, 239}}}) {
        KeepOutShape band = SegmentBand(a, b, 6);
        band.route = true;
        placer_.AddKeepOut(band);
    }
    placer_.AddKeepOut(SegmentBand({150, 138}, {150, 162}, 24));  // the vehicle
    Queue("Along St", 80, 120, 52, 1, 1, &roads);
    Queue("Park", 160, 200, 50, 2, 2, &parks);
    Queue("Park", 160, 200, 100, 2, 3, &parks);
    Queue("Across St", 260, 300, 120, 1, 4, &roads);
    Queue("Car St", 130, 170, 150, 1, 5, &roads);
    Queue("Car St", 130, 170, 200, 1, 6, &roads);
    EXPECT_EQ(Frame(true), (std::vector<std::string>{"Along St", "Car St", "Park"}));
    for (const auto& [text, label] : placer_.Placed()) {
        EXPECT_EQ(label.worldCentreY, text == "Along St" ? 52 : text == "Park" ? 100 : 200)
            << text;
    }
    // The route comes onto the names placed: the area's name leaves.
    KeepOutShape band = SegmentBand({40, 100}, {250, 100}, 6);
    band.route = true;
    placer_.AddKeepOut(band);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"Along St", "Car St"}));
}

}  // namespace
