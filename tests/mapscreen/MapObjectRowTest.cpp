// The rows that show a road on a street control, over the kit skin: the map
// objects' kind pictures and road labels, their action button, and the
// traffic events' seven texts, short entries included.
#include <gtest/gtest.h>

#include <string>

#include "mapscreen/MapObjectRow.h"
#include "mapscreen/Street.h"
#include "mapscreen/TrafficEventRow.h"
#include "support/FakePoiIcons.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"

namespace {

class RoadRowsTest : public ::testing::Test {
protected:
    KitUi kit{320, 240};
    // The ids that have a picture. 6004 is left out on purpose, so the brand case has to fall back
    // to 6001.
    FakePoiIcons icons{5005, 6001, 7002};
};

TEST_F(RoadRowsTest, MapObjectsShowTheirKindAndRoadLabel) {
    const struct {
        const char* name;
        // The texts are the name or road label, the kind, and for some kinds an id. In a road
        // label the number in braces is the road id, and the part up to the first closing bracket
        // after it is dropped. What remains is taken as signs if it starts with "~[", as in
        // "~[0x1]A8", and otherwise as the street's text, as in "Boulevard".
        ListEntry entry;
        const char* picture;
        bool action;
        const char* text;  // the street's text
        const char* signs;
    } cases[] = {
        {"map point", {"Here", "-1"}, "skin 383", false, "Here", ""},
        {"area", {"Monaco", "1"}, "skin 379", false, "Monaco", ""},
        {"road with signs", {"{4294967301}A8]~[0x1]A8", "2"}, "skin 382", false, "", "~[0x1]A8"},
        {"road with a name", {"{7}x]Boulevard", "2"}, "skin 382", false, "Boulevard", ""},
        {"road label without id", {"Quai]~[0x1]N7", "2"}, "skin 382", false, "", "~[0x1]N7"},
        {"POI", {"Cafe", "5", "5005"}, "poi 5005", true, "Cafe", ""},
        {"POI brand fallback", {"Shop", "6", "6004"}, "poi 6001", true, "Shop", ""},
        {"kind 5 without its id", {"Cafe", "5"}, "none", true, "Cafe", ""},
        {"kind 6 without its id", {"Cafe", "6"}, "none", true, "Cafe", ""},
        {"kind 7 without its id", {"Cafe", "7"}, "none", true, "Cafe", ""},
        {"kind 9", {"Camera", "9"}, "skin 154", true, "Camera", ""},
        {"unknown kind", {"x", "12"}, "none", false, "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new row for each case, so its holder starts hidden and SetData has to show it.
        MapObjectRow row("", 2, false);
        EXPECT_FALSE(row.Holder()->IsVisible());
        row.SetData(c.entry);
        EXPECT_EQ(icons.Name(row.Icon()->GetImage()), c.picture);
        EXPECT_EQ(row.ActionButton()->IsVisible(), c.action);
        EXPECT_TRUE(row.Holder()->IsVisible());
        EXPECT_EQ(row.Road()->Text(), c.text);
        EXPECT_EQ(row.Road()->RoadNumbers(), c.signs);
    }
    MapObjectRow row("", 2, false);
    row.SetData({"{4294967301}A8]~[0x1]A8", "2"});
    // The 64-bit id is split into halves: 4294967301 is 1 times 2^32 plus 5, so the low half is 5
    // and the high half 1.
    EXPECT_EQ(row.Road()->RoadIdLow(), 5u);
    EXPECT_EQ(row.Road()->RoadIdHigh(), 1u);
    // A road shown only as signs keeps a text line's height for them.
    MapObjectRow named("", 3, false);
    named.SetData({"Boulevard", "3"});
    // Both rows get the same rectangle, so their road heights can be compared; one has just signs
    // and the other just a name.
    for (MapObjectRow* r : {&row, &named}) {
        r->SetRect({0, 0, 300, 40});
        r->OnLayout();
    }
    EXPECT_GE(row.Road()->Height(), named.Road()->Height());
    EXPECT_GT(row.Road()->Height(), 9) << "more than the padding around an empty text";

    MapObjectRow one("", 2, false);
    // Without a second text there is no kind to choose a picture by, yet the name still reaches
    // the street control.
    one.SetData({"Only a text"});
    EXPECT_EQ(one.Road()->Text(), "Only a text");
    EXPECT_FALSE(one.Holder()->IsVisible()) << "one text leaves the holder as it was";
}

TEST_F(RoadRowsTest, TheMapObjectsActionButtonReports18) {
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui(320, 240);
    Dialog dialog("d");
    auto* row = new MapObjectRow("", 2, false);
    row->SetVisible(true);
    row->SetRect({0, 0, 300, 40});
    dialog.AddChild(row);
    row->SetData({"Camera", "9"});
    CodeLog log;
    row->AddListener(&log);
    // The row is laid out in a step before the tap, so that the button has its place when its
    // position is read.
    ui.Then([row](UiHarness&) { row->Relayout(true); });
    ui.Then([&](UiHarness& h) {
        // The position is absolute because the harness takes screen coordinates; 2 pixels in lies
        // inside the button's corner.
        const UiPoint p = row->ActionButton()->GetAbsolutePos();
        h.Down(p.x + 2, p.y + 2);
        h.Up(p.x + 2, p.y + 2);
        dialog.Close();
    });
    ui.Run(dialog);
    // The whole log is compared, so a second report would fail as well as a missing one.
    EXPECT_EQ(log.codes, "18");
}

TEST_F(RoadRowsTest, TrafficEventsReadOnlyTheTextsTheyHave) {
    const struct {
        const char* name;
        // The order is main text, second text, picture id, signs, street, town and object id. An
        // entry may stop after any of the lengths tried here, down to none, and what it lacks must
        // come out empty or 0.
        ListEntry entry;
        const char* main;
        const char* icon;
        const char* signs;
        const char* road;
        uint32_t low, high;
    } cases[] = {
        {"all seven",
         {"Jam", "5 km", "7002", "~[0x1]A8", "Boulevard", "Monaco", "4294967301"},
         "Jam",
         "poi 7002",
         "~[0x1]A8",
         "Monaco, Boulevard",
         5,
         1},
        {"no object id",
         {"Jam", "5 km", "7002", "~[0x1]A8", "Boulevard", "Monaco"},
         "Jam",
         "poi 7002",
         "~[0x1]A8",
         "Monaco, Boulevard",
         0,
         0},
        {"no road", {"Works", "", "7002"}, "Works", "poi 7002", "", "", 0, 0},
        {"main text only", {"Closed"}, "Closed", "none", "", "", 0, 0},
        {"nothing", {}, "", "none", "", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficEventRow row("", 2, false);
        // Fills the row with old values first, so anything the shorter entry fails to clear shows
        // up in the checks below.
        row.SetData({"old", "old", "7002", "~[0x1]B1", "Old", "Old", "99"});
        row.SetData(c.entry);
        EXPECT_EQ(row.MainText()->Text(), c.main);
        EXPECT_EQ(icons.Name(row.Icon()->GetImage()), c.icon);
        // The expected width follows from the id: 7002 % 7 is 2, which gives 3. A row without a
        // picture must report 0, not the width left from the old entry.
        EXPECT_EQ(row.IconWidth(), row.Icon()->GetImage().IsEmpty() ? 0 : 1 + 7002 % 7);
        EXPECT_EQ(row.Road()->RoadNumbers(), c.signs);
        // Town and street are joined with the town first; with neither, the text is empty and has
        // no stray comma.
        EXPECT_EQ(row.Road()->Text(), c.road);
        EXPECT_EQ(row.Road()->RoadIdLow(), c.low);
        EXPECT_EQ(row.Road()->RoadIdHigh(), c.high);
    }
}

}  // namespace
