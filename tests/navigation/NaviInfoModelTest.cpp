// The navigation panel's texts, the arrival clock, the approach record and
// the manoeuvre arrow.

#include <gtest/gtest.h>

#include <memory>

#include "navigation/NaviInfoModel.h"
#include "tests/navigation/GuidanceWorld.h"
#include "tests/navigation/NaviTestKit.h"
#include "ui/SkinImageStore.h"

namespace {

// Checks the guidance panel from the bottom up: first the free functions that turn metres, seconds
// and progress into texts and an arrow code, then a NaviInfoModel fed with positions on a short
// straight road. The model reads its route through a RouteTracker, and its clock, texts and images
// through a scripted environment, so a test sets fields there, moves along the road and reads the
// answers. The arrow tests write the model's progress directly, and the last one counts image
// references in a store.
TEST(NaviInfoFormatTest, DistancesAndTimes) {
    struct D {
        int32_t metres;
        const char* number;
        const char* unit;
    };
    // Tenths of a kilometre are cut off, not rounded: 1999 m gives 1.9 and 9999 m gives 9.9. The
    // switch to kilometres comes at 600 m, and the decimal goes at 10000 m. One-digit kilometre
    // values carry a leading space.
    for (const D& d :
         {D{0, "0", "m"}, D{599, "599", "m"}, D{600, " 0.6", "km"}, D{1999, " 1.9", "km"},
          D{9999, " 9.9", "km"}, D{10000, "10", "km"}, D{123456, "123", "km"}}) {
        std::string number;
        std::string unit;
        FormatDistance(d.metres, "km", "m", number, unit);
        EXPECT_EQ(number, d.number) << d.metres;
        EXPECT_EQ(unit, d.unit) << d.metres;
    }
    struct T {
        int32_t seconds;
        const char* number;
        const char* unit;
    };
    // Up to 1800 s the text is minutes and seconds; from 1801 s it is hours and minutes with the
    // rest dropped, so 1801 s reads 00:30 h and 7260 s reads 02:01 h.
    for (const T& t : {T{59, "00:59", "min"}, T{1800, "30:00", "min"}, T{1801, "00:30", "h"},
                       T{7260, "02:01", "h"}}) {
        std::string number;
        std::string unit;
        FormatTime(t.seconds, number, unit);
        EXPECT_EQ(number, t.number) << t.seconds;
        EXPECT_EQ(unit, t.unit) << t.seconds;
    }
    struct C {
        int hour, minute, seconds, wantHour, wantMinute;
    };
    // Only whole minutes are added and the clock's own seconds stay as they are: 10:00:17 plus 59
    // s is still 10:00:17. The hour wraps at midnight, so 22:59 plus 61 minutes gives 0:00.
    for (const C& c : {C{23, 45, 90 * 60, 1, 15}, C{10, 0, 59, 10, 0}, C{22, 59, 3600 + 60, 0, 0},
                       C{12, 30, 25 * 3600, 13, 30}}) {
        platform::SystemTime now;
        now.hour = uint16_t(c.hour);
        now.minute = uint16_t(c.minute);
        now.second = 17;
        const platform::SystemTime later = AddSecondsToClock(now, c.seconds);
        EXPECT_EQ(later.hour, c.wantHour) << c.hour << ":" << c.minute << " + " << c.seconds;
        EXPECT_EQ(later.minute, c.wantMinute) << c.hour << ":" << c.minute << " + " << c.seconds;
        EXPECT_EQ(later.second, 17);
    }
}

TEST(NaviInfoFormatTest, ArrowCodes) {
    EXPECT_EQ(ManeuverImageTable().size(), 26u);
    struct Case {
        const char* name;
        int32_t mode;
        int32_t code;
        int32_t distanceM;
        int32_t legM;
        uint8_t mainRoad;
        int32_t secondCode;  // 0: none
        int32_t bearing;
        int32_t expected;
    };
    // Mode 1 shows the manoeuvre's code only within a distance that depends on the leg and the
    // road, and code 1 before that. Mode 2 turns the bearing into one of eight 45 degree sectors
    // from 200 on: 22 / 45 rounds to 0, 23 / 45 to 1, and 340 / 45 rounds to 8, which wraps to
    // 200.
    const Case cases[] = {
        {"before the progress knows its mode", 0, 100, 10, 10, 0, 0, -1, 1},
        {"far ahead on a long leg", 1, 100, 900, 800, 0, 0, -1, 1},
        {"within the 600 m announcement", 1, 100, 550, 800, 0, 0, -1, 100},
        {"short leg: 400 m", 1, -102, 450, 500, 0, 0, -1, 1},
        {"short leg, near", 1, -102, 390, 500, 0, 0, -1, -102},
        {"main road: 2000 m", 1, 102, 1900, 2500, 1, 0, -1, 102},
        {"a turn back shows at once", 1, 16, 5000, 6000, 0, 0, -1, 16},
        {"roundabout exit after the entry", 1, 2, 100, 800, 0, 5, -1, 5},
        {"second manoeuvre not a roundabout exit", 1, 2, 100, 800, 0, 100, -1, 2},
        {"off-road straight on", 2, 0, 0, 0, 0, 0, 0, 200},
        {"off-road 22 degrees rounds to straight", 2, 0, 0, 0, 0, 0, 22, 200},
        {"off-road 23 degrees", 2, 0, 0, 0, 0, 0, 23, 201},
        {"off-road behind", 2, 0, 0, 0, 0, 0, 180, 204},
        {"off-road 340 degrees", 2, 0, 0, 0, 0, 0, 340, 200},
        {"off-road without bearing", 2, 0, 0, 0, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteProgress p;
        p.mode = c.mode;
        p.bearing = c.bearing;
        // A zero code leaves the manoeuvre as a new RouteProgress has it, so the mode 0 row is the
        // one that shows a valid manoeuvre being held back by the mode alone.
        if (c.code != 0) {
            p.nextValid = 1;
            p.next.code = c.code;
            p.next.distanceM = c.distanceM;
            p.next.legM = c.legM;
            p.next.mainRoad = c.mainRoad;
        }
        if (c.secondCode != 0) {
            p.secondValid = 1;
            p.second.code = c.secondCode;
        }
        EXPECT_EQ(ManeuverImageCode(p), c.expected);
    }
}

class NaviInfoModelTest : public ::testing::Test {
protected:
    // Each road is 1000 units long, which GuidanceWorld turns into 1113 m. Splitting the route
    // into two legs at b makes b a via point.
    NaviInfoModelTest() {
        world_.Node("a", 0, 0);
        world_.Node("b", 1000, 0);
        world_.Node("c", 2000, 0);
        world_.Road("a", "b");
        world_.Road("b", "c");
        route_ = world_.MakeRoute({{"a", "b"}, {"b", "c"}});
        MakeModel();
    }
    // The tracker is built on the fixture's route and road layer and the model on its environment,
    // so those members are declared before model_ and go after it. A second call replaces the
    // model and starts a new approach record.
    void MakeModel(int32_t routeType = 1) {
        model_ = std::make_unique<NaviInfoModel>(
            std::make_unique<RouteTracker>(*route_, &world_.layer, GuidanceValues{},
                                           TrackedRouteKind{1, routeType}),
            &env_);
    }
    // Takes the same units as Node. The model wants millionths of a degree, ten times finer, hence
    // the factor.
    void At(int32_t x) { model_->Update(x * 10, 0, 50, 0); }

    ScriptedNaviEnvironment env_;
    GuidanceWorld world_;
    std::unique_ptr<Route> route_;
    std::unique_ptr<NaviInfoModel> model_;
};

TEST_F(NaviInfoModelTest, TextsBeforeAndAfterTheFirstPosition) {
    const int32_t length = route_->GetLength();
    ASSERT_EQ(length, 2226);
    // Before any position the manoeuvre and via texts are placeholders, while the destination
    // texts already come from the whole route: 2226 m reads 2.2 and takes 160 s at 50 km/h.
    EXPECT_EQ(model_->Text(kTextManeuverDistance), "--");
    EXPECT_EQ(model_->Text(kTextViaDistance), "--");
    EXPECT_EQ(model_->Text(kTextViaTime), "--:--");
    EXPECT_EQ(model_->Text(kTextDestinationDistance), " 2.2");
    EXPECT_EQ(model_->Text(kTextDestinationUnit), "T100");
    EXPECT_EQ(model_->Text(kTextMetre), "T101");
    EXPECT_EQ(model_->Text(kTextExtra), "T103");
    EXPECT_EQ(model_->Text(kTextDestinationTime), "02:40") << "2226 m at 50 km/h";
    // The record starts 5 m below the route length, at 2221 m, so a first position must come
    // nearer than that to count as progress.
    EXPECT_EQ(model_->MinimumDistance(), length - 5);

    At(500);
    // Halfway to b 556.5 m are left, shown as 557. The leg ends at b, so the via distance is the
    // same, and the destination adds the second road: 557 + 1113 = 1670 m, cut to 1.6.
    EXPECT_EQ(model_->Text(kTextManeuverDistance), "557");
    EXPECT_EQ(model_->Text(kTextManeuverUnit), "T101");
    EXPECT_EQ(model_->Text(kTextViaDistance), "557");
    EXPECT_EQ(model_->Text(kTextDestinationDistance), " 1.6");
    EXPECT_EQ(model_->Text(kTextViaArrival), "--:--:--") << "no GPS clock";
    EXPECT_EQ(model_->GetViaPointsAhead(), 1);

    env_.clockSet = true;
    env_.zoneTime.hour = 23;
    env_.zoneTime.minute = 59;
    // At 600 units b is 445 m or 32 s away, which adds no whole minute to 23:59. The destination
    // is 1558 m or 112 s away; that adds one minute and passes midnight. The hour is written
    // without a leading zero.
    At(600);
    EXPECT_EQ(model_->Text(kTextViaArrival), "23:59");
    EXPECT_EQ(model_->Text(kTextDestinationArrival), "0:00");
}

TEST_F(NaviInfoModelTest, ApproachRecord) {
    // A first position no nearer than 5 m short of the whole route counts
    // as moving away.
    At(0);
    EXPECT_TRUE(model_->MovingAway());
    EXPECT_EQ(model_->StalledUpdates(), 1);
    // About 1892 m are left here, below the 2221 m the record began with, so the stall count goes
    // back to 0.
    At(300);
    EXPECT_FALSE(model_->MovingAway());
    EXPECT_EQ(model_->StalledUpdates(), 0);
    const int32_t nearest = model_->MinimumDistance();
    // Going back leaves about 2003 m. The record keeps its nearest value, so standing still at
    // this place afterwards counts as a second stall.
    At(200);  // back again
    EXPECT_TRUE(model_->MovingAway());
    EXPECT_EQ(model_->MinimumDistance(), nearest);
    At(200);
    EXPECT_EQ(model_->StalledUpdates(), 2);

    MakeModel(3);  // off-road routes do not count stalls
    At(0);
    At(0);
    EXPECT_TRUE(model_->MovingAway());
    EXPECT_EQ(model_->StalledUpdates(), 0);
}

TEST_F(NaviInfoModelTest, WithoutTrackerNothingMoves) {
    // A null tracker is allowed: updates pass without effect, distances answer -1 and the texts
    // keep their placeholders.
    NaviInfoModel model(nullptr, &env_);
    model.Update(1000, 0, 50, 0);
    double lon = 0;
    double lat = 0;
    EXPECT_EQ(model.GetRouteDistance(lon, lat), -1);
    EXPECT_EQ(model.GetRoadDistance(lon, lat), -1);
    EXPECT_EQ(model.GetViaPointsAhead(), 0);
    EXPECT_EQ(model.Text(kTextManeuverDistance), "--");
}

TEST_F(NaviInfoModelTest, ArrowsAreMirroredForLeftHandTrafficWhereTheyHaveASide) {
    // The reference reaches into the model, so writing to it sets the manoeuvre without driving
    // there. MakeModel would leave it dangling.
    RouteProgress& p = model_->Progress();
    struct Case {
        int32_t code;
        int32_t side;
        bool mirrored;
    };
    for (const Case& c :
         {Case{5, kSideLeft, true}, Case{5, kSideRight, false}, Case{15, kSideLeft, true},
          Case{-100, kSideLeft, false}, Case{18, kSideLeft, false}}) {
        SCOPED_TRACE(c.code);
        p.mode = 1;
        p.nextValid = 1;
        p.secondValid = 0;
        p.next.code = c.code;
        p.next.distanceM = 10;
        p.next.side = c.side;
        // Code 5 comes twice in a row with different sides. Clearing makes each case load its
        // arrow afresh instead of meeting the one kept from the case before.
        model_->ClearImages();
        BitmapHandle out;
        model_->GetManeuverImage(out, true);
        ASSERT_FALSE(out.IsEmpty());
        // The flag true asks for the large image. Its two pixels are id and id + 1, so a mirrored
        // arrow shows id + 1 first.
        const uint32_t id = uint32_t(ManeuverImageTable().at(c.code).large);
        EXPECT_EQ(out.Get()->Pixels()[0], c.mirrored ? id + 1 : id);
    }

    // The same arrow again is not loaded again; a code without arrow is empty.
    model_->ClearImages();
    BitmapHandle out;
    const int loads = env_.imageLoads;
    model_->GetManeuverImage(out, false);
    model_->GetManeuverImage(out, false);
    EXPECT_EQ(env_.imageLoads, loads + 1);
    p.next.code = 17;
    model_->GetManeuverImage(out, false);
    // The handle still held the previous arrow, so the call must empty it and not just leave it
    // alone.
    EXPECT_TRUE(out.IsEmpty());
}

// Lends its images as the skin does, each a 2 x 1 image whose pixels are
// the id and id + 1, from a store whose references the test can count.
class LendingNaviEnvironment : public ScriptedNaviEnvironment {
public:
    // Hands out a shared reference from the store, where the base class makes a new bitmap on each
    // call. It does not count in imageLoads.
    void Image(BitmapHandle& out, int32_t id) override {
        out.Release();
        out = store.Get(Key(id));
    }
    static SkinImageKey Key(int32_t id) { return {id, "kit", "PNG"}; }

    class Loader : public ResourceCache<SkinImageKey, Bitmap> {
    public:
        Bitmap* Load(const SkinImageKey& key) override {
            auto* b = new Bitmap(2, 1);
            b->Pixels()[0] = uint32_t(key.id);
            b->Pixels()[1] = uint32_t(key.id) + 1;
            return b;
        }
    };
    // Declared before the store, which keeps its address, so that the loader is destroyed after
    // it.
    Loader loader;
    SkinImageStore store{&loader, false};
};

// The map screen shows the arrow it was given until it asks again, which it
// does not while a new route is calculated: the arrow lives as long as its
// holder, whatever the model does meanwhile.
TEST_F(NaviInfoModelTest, AnArrowHandedOutLivesAsLongAsItsHolder) {
    enum LetGo { kModelEnds, kNextArrow, kClearImages };
    struct Case {
        const char* what;
        LetGo letGo;
        bool mirrored;  // the model's own copy, else the skin's image
    };
    const int32_t id = ManeuverImageTable().at(5).small;
    for (const Case& c : {Case{"the model ends", kModelEnds, false},
                          Case{"the model ends, mirrored", kModelEnds, true},
                          Case{"the next arrow", kNextArrow, false},
                          Case{"the next arrow, mirrored", kNextArrow, true},
                          Case{"images cleared", kClearImages, false},
                          Case{"images cleared, mirrored", kClearImages, true}}) {
        SCOPED_TRACE(c.what);
        // A new environment for each case starts with an empty store. It is declared before the
        // model and the handles because they use its store until they are released.
        LendingNaviEnvironment env;
        auto model = std::make_unique<NaviInfoModel>(
            std::make_unique<RouteTracker>(*route_, &world_.layer, GuidanceValues{},
                                           TrackedRouteKind{1, 1}),
            &env);
        RouteProgress& p = model->Progress();
        p.mode = 1;
        p.nextValid = 1;
        p.next.code = 5;
        p.next.distanceM = 10;
        // Code 5 has a side, so left-hand traffic alone decides whether the model makes a mirrored
        // copy or passes on the skin's image.
        p.next.side = c.mirrored ? kSideLeft : kSideRight;
        BitmapHandle arrow;
        model->GetManeuverImage(arrow, false);
        ASSERT_FALSE(arrow.IsEmpty());

        BitmapHandle next;
        switch (c.letGo) {
            case kModelEnds:
                model.reset();
                break;
            case kNextArrow:
                p.next.code = 15;
                model->GetManeuverImage(next, false);
                ASSERT_FALSE(next.IsEmpty());
                break;
            case kClearImages:
                model->ClearImages();
                break;
        }
        ASSERT_EQ(arrow.Get()->width, 2);
        // Reading the pixels after the model has let go shows that the bitmap is still alive and
        // is still the first arrow, not the one loaded for code 15.
        EXPECT_EQ(arrow.Get()->Pixels()[0], c.mirrored ? uint32_t(id) + 1 : uint32_t(id));
        // The skin's image is held by the arrow alone, and goes with it.
        EXPECT_EQ(env.store.Count(env.Key(id)), c.mirrored ? 0 : 1);
        arrow.Release();
        EXPECT_FALSE(env.store.Contains(env.Key(id)));
        // Both must be gone before env is destroyed at the end of the pass. The reset does nothing
        // in the cases where the model has already ended.
        next.Release();
        model.reset();
    }
}

}  // namespace
