// The map-point dialog's information rows over the kit skin: pictures and
// actions by code (short entries included), attribute icons and their
// flowing lines, and what a touch on the action button dials or opens
// (a recording "xdg-open" first on PATH).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakePoiIcons.h"
#include "support/KitUi.h"
#include "support/RecordingOpener.h"
#include "support/ScopedEnv.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/ObjectInfoRow.h"

namespace {

class ObjectInfoRowTest : public ::testing::Test {
protected:
    KitUi kit{320, 240};
    FakePoiIcons icons{3001};
};

TEST_F(ObjectInfoRowTest, TheCodeChoosesPictureAndAction) {
    const struct {
        const char* name;
        ListEntry entry;
        const char* picture;
        int32_t action;
        bool holder;
    } cases[] = {
        {"telephone", {"+377 93 15 20 00", "3"}, "skin 384", ObjectInfoRow::kDial, true},
        {"web address", {"example.org", "5"}, "skin 380", ObjectInfoRow::kOpen, true},
        {"road", {"A8", "1"}, "skin 382", ObjectInfoRow::kNone, true},
        {"POI brand fallback", {"Shop", "0", "3004"}, "poi 3001", ObjectInfoRow::kNone, true},
        {"POI code without its id", {"Shop", "0"}, "none", ObjectInfoRow::kNone, false},
        {"kind 6, first", {"x", "61"}, "skin 127", ObjectInfoRow::kNone, true},
        {"kind 7, first", {"x", "71"}, "skin 154", ObjectInfoRow::kNone, true},
        {"kind 7 without a second digit", {"x", "7"}, "none", ObjectInfoRow::kNone, false},
        {"empty code", {"x", ""}, "none", ObjectInfoRow::kNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectInfoRow row("", 2, false);
        row.SetData({"old", "5"});
        row.SetData(c.entry);
        EXPECT_EQ(row.Text()->Text(), c.entry[0]);
        EXPECT_EQ(icons.Name(row.Icon()->GetImage()), c.picture);
        EXPECT_EQ(row.GetAction(), c.action);
        EXPECT_EQ(row.ActionButton()->IsVisible(), c.action != ObjectInfoRow::kNone);
        EXPECT_EQ(row.Holder()->IsVisible(), c.holder);
    }
    ObjectInfoRow row("", 2, false);
    row.SetData({"Phone", "3"});
    row.SetData({"only a text"});
    EXPECT_EQ(row.GetAction(), ObjectInfoRow::kDial) << "one text changes only the text";
    row.SetData({});
    EXPECT_FALSE(row.Holder()->IsVisible());
}

TEST_F(ObjectInfoRowTest, AttributeIconsFollowTheirValuesAndFlowIntoLines) {
    ObjectInfoRow row("", 2, false);
    // Text 3 "0" makes no button; text 2 value 50 gives icon 908.
    row.SetData({"Parking", "8", "50", "0"});
    ASSERT_EQ(row.AttributeButtons().size(), 1u);
    EXPECT_EQ(icons.Name(row.AttributeButtons()[0]->GetIcon()), "skin 908");
    EXPECT_EQ(icons.Name(row.AttributeButtons()[0]->GetImage()), "skin 2603");
    EXPECT_FALSE(row.Holder()->IsVisible());
    // A further entry appends; 20 gives the lowest icon, 906.
    row.SetData({"Parking", "8", "20", "0", "0", "0", "0", "0", "1", "1", "1", "1", "1"});
    ASSERT_EQ(row.AttributeButtons().size(), 6u);
    EXPECT_EQ(icons.Name(row.AttributeButtons()[1]->GetIcon()), "skin 906");
    EXPECT_EQ(icons.Name(row.AttributeButtons()[5]->GetImage()), "skin 2708")
        << "text 11, the last one read";

    // Kit plates are 32 wide: with the 5-pixel gaps, 37 per button. A
    // 130-wide row with the 1-pixel placeholder borders has 128 for a line:
    // three buttons (a fourth would end at 143), so six take two lines of
    // the first height, from the content top 1.
    row.SetRect({0, 0, 130, 30});
    row.OnLayout();
    std::vector<int> xs, ys;
    for (ImageButton* b : row.AttributeButtons()) {
        xs.push_back(b->X());
        ys.push_back(b->Y());
    }
    EXPECT_EQ(xs, (std::vector<int>{0, 37, 74, 0, 37, 74}));
    EXPECT_EQ(ys, (std::vector<int>{1, 1, 1, 31, 31, 31}));
    EXPECT_EQ(row.Height(), 60);
    row.OnLayout();
    EXPECT_EQ(row.Height(), 60) << "the lines follow the first size, not the grown one";
}

class ObjectInfoActionTest : public ObjectInfoRowTest {
protected:
    // Touches the action button of a row showing entry.
    void Touch(const ListEntry& entry) {
        UiHarness ui(320, 240);
        Dialog dialog("d");
        auto* row = new ObjectInfoRow("", 2, false);
        row->SetVisible(true);
        row->SetRect({0, 0, 300, 40});
        dialog.AddChild(row);
        row->SetData(entry);
        ui.Then([row](UiHarness&) { row->Relayout(true); });
        ui.Then([&](UiHarness& h) {
            const UiPoint p = row->ActionButton()->GetAbsolutePos();
            h.Down(p.x + 2, p.y + 2);
            h.Up(p.x + 2, p.y + 2);
            dialog.Close();
        });
        ui.Run(dialog);
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    RecordingOpener opener;
    ScopedEnv path{"PATH", opener.Path()};
};

TEST_F(ObjectInfoActionTest, OnlyWebAddressesOpenAndATelephoneNumberIsDialled) {
    for (const char* refused : {"xttp://x", "file:///etc", "www.example.org/a b"}) {
        SCOPED_TRACE(refused);
        Touch({refused, "5"});
    }
    testing::internal::CaptureStderr();
    Touch({"+377 93 15 20 00", "3"});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("phone call to +377 93 15 20 00"),
              std::string::npos);
    Touch({"www.example.org", "5"});
    // Nothing before: the refused texts and the number started no opener.
    EXPECT_EQ(opener.WaitForLines(1), "http://www.example.org|\n");
    Touch({"HTTP://x", "5"});
    EXPECT_EQ(opener.WaitForLines(2), "http://www.example.org|\nHTTP://x|\n");
}

}  // namespace
