// The POI list: which detections take rows, when they disappear and come
// back, what is announced, the speed offered to the sign, and which traffic
// event a tapped row selects.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "mapscreen/PoiList.h"
#include "mapscreen/PoiListRow.h"
#include "mapscreen/PoiListServices.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"

namespace {

// Icons are 8 x 8 pictures whose pixels hold their icon id.
struct FakeServices : PoiListServices {
    bool FindSubcategory(int32_t id, Subcategory& out) const override {
        auto it = subcategories.find(id);
        if (it == subcategories.end()) return false;
        out = it->second;
        return true;
    }
    bool HasIcon(int32_t iconId) const override { return icons.count(iconId) != 0; }
    void GetIcon(BitmapHandle& out, int32_t iconId) override {
        auto* icon = new Bitmap(8, 8);
        std::fill(icon->Pixels(), icon->Pixels() + 64, uint32_t(iconId));
        BitmapHandle handle(icon, true);
        out.Assign(handle);
    }
    std::string GetSoundPath(int32_t id) const override {
        auto it = sounds.find(id);
        return it == sounds.end() ? "" : it->second;
    }
    bool HasSpeedLimit(int32_t category, int32_t subcategory) const override {
        return category == 23 && speedSubcategories.count(subcategory) != 0;
    }
    void PlaySound(const std::string& path) override { played.push_back(path); }
    std::string TrafficEventText(int32_t code) const override {
        return "event " + std::to_string(code);
    }
    void GetGpsPosition(int32_t& longitude, int32_t& latitude) const override {
        longitude = gpsLongitude;
        latitude = gpsLatitude;
    }

    std::map<int32_t, Subcategory> subcategories{{101, {101000, 7}}, {2301, {2301000, 0}}};
    std::set<int32_t> icons{101005, 2301000};
    std::map<int32_t, std::string> sounds{{7, "shop"}, {0, "poi"}, {9999000, "jam"}};
    std::set<int32_t> speedSubcategories{2301};
    std::vector<std::string> played;
    int32_t gpsLongitude = 7000000;
    int32_t gpsLatitude = 43000000;
};

struct FakeWarner : PoiWarningSource {
    bool AddListener(PoiWarningListener* l) override { return listeners.insert(l).second; }
    int RemoveListener(PoiWarningListener* l) override { return int(listeners.erase(l)); }
    std::set<PoiWarningListener*> listeners;
};

struct TextLog : PoiTextCallback {
    void Invoke(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// A POI of subcategory 101 (icon 101005, its own sound "shop") 0.001 degrees
// east of the vehicle, about 81 m away at this latitude, warned within 500 m.
PoiWarningItem Poi(uint64_t id, double distance, int32_t subcategory = 101) {
    PoiWarningItem item;
    item.categoryId = subcategory / 100;
    item.subcategoryId = subcategory;
    item.iconId = subcategory * 1000 + 5;
    item.objectId = id;
    item.x = 7.001;
    item.y = 43.0;
    item.name = "poi " + std::to_string(id);
    item.distance = distance;
    item.threshold = 500;
    return item;
}

PoiWarningItem Event(uint64_t id, double distance, int code) {
    PoiWarningItem item = Poi(id, distance, 9999);
    item.categoryId = 99;
    item.iconId = 9999001;
    item.name = std::to_string(code);
    item.trafficFlag = 1;
    return item;
}

class PoiListTest : public ::testing::Test {
protected:
    PoiListTest() {
        list_->AddTextCallback(&log_);
        // Rows of the kit's 32 x 32 face, distance labels in skin font 2001.
        LayoutValueNode node;
        node.kind = LayoutNode::kPoiList;
        node.name = "PoiList";
        node.width = 40;
        node.height = 100;
        node.extra = 2001;
        node.value = 305;
        list_->ApplyLayout(&node);
    }

    // What each row shows, top down: "<icon id> <distance text>" for a
    // visible row, "-" for a hidden one.
    std::vector<std::string> Rows() const {
        std::vector<std::string> shown;
        for (int i = 0; i < list_->RowCount(); ++i) {
            const PoiListRow* row = list_->Row(i);
            if (!row->IsVisible()) {
                shown.push_back("-");
                continue;
            }
            shown.push_back(std::to_string(row->GetIcon()->Pixels()[0]) + " " +
                            row->GetLabel()->Text());
        }
        return shown;
    }

    using Rows_ = std::vector<std::string>;

    KitUi kit_{320, 240};
    FakeServices services_;
    FakeWarner warner_;
    TextLog log_;
    std::unique_ptr<PoiList> owned_{
        std::make_unique<PoiList>("", 42, 2, "PoiList", services_, &warner_)};
    PoiList* list_ = owned_.get();
};

TEST(PoiDistanceTextTest, MetresAndKilometresAreTruncated) {
    struct Case {
        int metres;
        const char* text;
    } cases[] = {{-3, ""},        {4, ""},       {5, ""},        {6, "5m"},
                 {15, "15m"},     {499, "495m"}, {500, "0,5km"}, {1234, "1,2km"},
                 {4999, "4,9km"}, {5000, "5km"}, {12345, "12km"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(PoiDistanceText(c.metres), c.text);
    }
}

TEST_F(PoiListTest, NearestShownDetectionsTakeTheRowsAndTheRestWait) {
    // An unknown subcategory of a POI takes no row; an event needs none.
    PoiWarningItem unknown = Poi(9, 10, 555);
    list_->OnPoiWarnings({unknown, Poi(1, 40.9), Poi(2, 60), Poi(3, 80)});
    EXPECT_EQ(Rows(), (Rows_{"101005 40m", "101005 60m"}));
    // 1 turns away (more than 5 m over its nearest); 3 moves up.
    list_->OnPoiWarnings({Poi(2, 55), Poi(1, 46.5), Poi(3, 75)});
    EXPECT_EQ(Rows(), (Rows_{"101005 55m", "101005 75m"}));
    list_->OnPoiWarnings({});
    EXPECT_EQ(Rows(), (Rows_{"-", "-"}));
    EXPECT_EQ(list_->GetLimit(), 0);
}

TEST_F(PoiListTest, ADetectionShowsWhileApproachingAndReturnsOnlyOnceLeftFarBehind) {
    // 120, 100, 104 (within 5 m of 100) show; 106 hides it for good, even at
    // 90 m. Then the vehicle is 0.02 degrees (about 1.6 km, more than twice
    // the 500 m radius) away: forgotten, it shows and is announced again.
    struct Step {
        double distance;
        int32_t gpsLongitude;
        const char* row;
    } steps[] = {{120, 7000000, "101005 120m"},
                 {100, 7000000, "101005 100m"},
                 {104, 7000000, "101005 100m"},
                 {106, 7000000, "-"},
                 {90, 7000000, "-"},
                 {90, 7021000, "-"},
                 {90, 7000000, "101005 90m"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.distance);
        services_.gpsLongitude = s.gpsLongitude;
        list_->OnPoiWarnings({Poi(1, s.distance)});
        EXPECT_EQ(Rows()[0], s.row);
    }
    EXPECT_EQ(log_.texts, (std::vector<std::string>{"poi 1", "poi 1"}));
}

TEST_F(PoiListTest, OneAnnouncementPerRoundWithItsTextAndSound) {
    // Sounds: the icon's own ("icon"), else the subcategory's ("shop"), else
    // the default ("poi"); events "jam" and the text of their code.
    services_.sounds[101005] = "icon";
    services_.subcategories[102] = {102000, 0};
    services_.subcategories[9999] = {9999000, 0};
    const std::vector<PoiWarningItem> round{Poi(1, 30), Poi(2, 50, 102), Event(3, 60, 11)};
    list_->OnPoiWarnings(round);
    list_->OnPoiWarnings(round);
    // 1 is known: 2 (second row) is announced; the event has no row.
    list_->OnPoiWarnings(round);
    list_->OnPoiWarnings({Event(3, 59, 11)});
    list_->OnPoiWarnings({Event(3, 58, 11)});
    EXPECT_EQ(log_.texts, (std::vector<std::string>{"poi 1", "poi 2", "event 11"}));
    EXPECT_EQ(services_.played, (std::vector<std::string>{"icon", "poi", "jam"}));
    // The icon falls back to the subcategory's when none is defined for the
    // item's own.
    EXPECT_EQ(Rows()[0], "9999000 55m");
}

TEST_F(PoiListTest, TheNinthAnnouncementForgetsTheOldest) {
    // Nine POIs, one round each, each alone in the first row.
    for (uint64_t id = 1; id <= 9; ++id) list_->OnPoiWarnings({Poi(id, 100)});
    ASSERT_EQ(log_.texts.size(), 9u);
    // 1 was pushed out and untracked: announced again even though it was
    // seen at 100 m before (it counts as new, so 150 m shows too).
    list_->OnPoiWarnings({Poi(1, 150)});
    EXPECT_EQ(log_.texts.back(), "poi 1");
    EXPECT_EQ(Rows()[0], "101005 150m");
    // That pushed 2 out in turn; 9 is still remembered: not announced, and
    // hidden past its nearest.
    list_->OnPoiWarnings({Poi(9, 150)});
    EXPECT_EQ(log_.texts.size(), 10u);
    EXPECT_EQ(Rows()[0], "-");
}

TEST_F(PoiListTest, TheFirstRowsSpeedCameraFeedsTheSign) {
    PoiWarningItem camera = Poi(5, 200, 2301);
    camera.infoNumber = 70;
    PoiWarningItem plain = Poi(6, 20, 2301);
    plain.infoNumber = 50;
    services_.speedSubcategories = {2301};
    list_->OnPoiWarnings({camera});
    EXPECT_EQ(list_->GetLimit(), 70);
    // Another POI in the first row decides, even without a speed.
    list_->OnPoiWarnings({Poi(1, 10), camera});
    EXPECT_EQ(list_->GetLimit(), 0);
    services_.speedSubcategories.clear();
    list_->OnPoiWarnings({plain});
    EXPECT_EQ(list_->GetLimit(), 0);
    EXPECT_EQ(list_->GetPriority(), 0);
}

TEST_F(PoiListTest, ClearAllForgetsEverythingShown) {
    PoiWarningItem camera = Poi(5, 200, 2301);
    camera.infoNumber = 70;
    list_->OnPoiWarnings({camera});
    list_->OnPoiWarnings({Poi(5, 300, 2301)});
    list_->ClearAll();
    EXPECT_EQ(Rows(), (Rows_{"-", "-"}));
    EXPECT_EQ(list_->GetLimit(), 0);
    list_->OnPoiWarnings({Poi(5, 300, 2301)});
    EXPECT_EQ(Rows()[0], "2301000 300m");
    EXPECT_EQ(log_.texts.size(), 2u);
}

TEST_F(PoiListTest, RowsStackFromTheTopInsideTheMaximumHeight) {
    // Two 32 x 32 rows in at most 100 pixels; a third would not fit in 70.
    EXPECT_EQ(list_->GetSize(), (UiSize{33, 64}));
    EXPECT_EQ(list_->Row(1)->Y(), 32);
    PoiList three("", 42, 3, "PoiList", services_, nullptr);
    LayoutValueNode node;
    node.kind = LayoutNode::kPoiList;
    node.width = 40;
    node.height = 70;
    node.value = 305;
    three.ApplyLayout(&node);
    EXPECT_EQ(three.GetSize(), (UiSize{33, 64}));
    EXPECT_EQ(three.Row(2)->Y(), 64);
}

TEST_F(PoiListTest, TheListIsRegisteredWithTheWarnerForItsLifetime) {
    EXPECT_EQ(warner_.listeners, (std::set<PoiWarningListener*>{list_}));
    owned_.reset();
    EXPECT_TRUE(warner_.listeners.empty());
}

// The map screen's column on a 320 x 240 screen: a tap on a row selects the
// traffic event shown in it, and only that.
class PoiListTapTest : public PoiListTest {
protected:
    struct Taps : ControlListener {
        void OnControlEvent(UiElement*, int code) override { codes.push_back(code); }
        std::vector<int> codes;
    };

    PoiListTapTest() {
        list_->SetVisible(true);
        dialog_.AddChild(owned_.release());
        list_->SetPos(10, 20);
        list_->AddListener(&taps_);
    }
    // The middle of row i on the screen.
    UiPoint RowCentre(int i) {
        const UiPoint p = list_->Row(i)->GetAbsolutePos();
        return {p.x + 16, p.y + 16};
    }

    platform::ManualClock clock_{1000};
    platform::ScopedClock scoped_{clock_};
    UiHarness ui_{320, 240};
    Dialog dialog_{"d"};
    Taps taps_;
};

TEST_F(PoiListTapTest, ATapOnAPoiAfterAnEventWasHiddenSelectsNothing) {
    services_.subcategories[9999] = {9999000, 0};
    PoiList::EventKey selected;
    ui_.Then([&](UiHarness& h) {
           list_->OnPoiWarnings({Event(3, 60, 10), Poi(1, 80)});
           const UiPoint p = RowCentre(0);
           h.Down(p.x, p.y);
           h.Up(p.x, p.y);
           ASSERT_TRUE(list_->GetSelectedEvent(selected));
           EXPECT_EQ(selected, (PoiList::EventKey{3, 7.001, 43.0}));
           // The event turns away; the POI moves up into its row.
           list_->OnPoiWarnings({Event(3, 70, 10), Poi(1, 75)});
       })
        .Then([&](UiHarness& h) {
            EXPECT_EQ(Rows(), (Rows_{"101005 75m", "-"}));
            const UiPoint p = RowCentre(0);
            h.Down(p.x, p.y);
            h.Up(p.x, p.y);
            EXPECT_FALSE(list_->GetSelectedEvent(selected));
            dialog_.Close();
        });
    ui_.Run(dialog_);
    // Pressed and released on the event's row each report 3; nothing after.
    EXPECT_EQ(taps_.codes, (std::vector<int>{3, 3}));
}

}  // namespace
