// The text rows over the kit skin: line heights shared through a list's
// column metrics, the recent places' kind icons, and short entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/FakePoiIcons.h"
#include "support/KitUi.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/TextRows.h"

namespace {

// Rows are built directly, without a window or layout file: a test passes a ListEntry to SetData
// and reads the child labels and icons back. Where heights matter, the order is SetMetrics,
// SetRect, SetData, OnLayout, and geometry is read only afterwards; the checks of texts and icons
// need SetData alone.
class TextRowsTest : public ::testing::Test {
protected:
    KitUi kit{320, 240};
    FakePoiIcons icons{195, 192, 4001};
};

TEST_F(TextRowsTest, GeocoderRowsOfAListShareTheFirstRowsLineHeights) {
    // Declared before the rows that are given its address, so it is destroyed after them.
    ColumnMetrics metrics;
    std::vector<std::unique_ptr<GeoResultRow>> rows;
    const ListEntry entries[] = {
        {"1", "Monaco", "Monaco-Ville, Monaco"},
        {"2",
         "A title far too long for one line of a narrow row, so that it would wrap at least twice",
         "x"},
        {"3", "", "y"},
    };
    for (const ListEntry& e : entries) {
        rows.push_back(std::make_unique<GeoResultRow>("", int(rows.size()) + 2, false));
        rows.back()->SetMetrics(&metrics);
        rows.back()->SetRect({0, 0, 120, 60});
        rows.back()->SetData(e);
        rows.back()->OnLayout();
    }
    ASSERT_EQ(metrics.size(), 3u);
    // Measured in the title's own font, so the expected height follows the kit's font instead of a
    // fixed number.
    Label probe("Wy", "");
    probe.SetFontId(GeoResultRow::kTitleFont);
    const int oneLine = probe.GetSize().height;
    ASSERT_GT(oneLine, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row->Id());
        // The long second title and the empty third one keep the height that "Monaco" set in the
        // first row.
        EXPECT_EQ(row->Title()->Height(), oneLine);
        // A quarter line apart.
        EXPECT_EQ(row->Details()->Y(), row->Number()->Y() + oneLine + std::max(2, oneLine / 4));
    }

    // A list whose first row has no title still measures one line.
    ColumnMetrics fresh;
    // Needs metrics of its own: the shared ones already hold the height measured from "Monaco".
    GeoResultRow empty("", 2, false);
    empty.SetMetrics(&fresh);
    empty.SetRect({0, 0, 120, 60});
    empty.SetData({"1", "", ""});
    empty.OnLayout();
    EXPECT_EQ(empty.Title()->Height(), oneLine);

    // Two texts are one too few, and the row must also drop what it showed before.
    rows[0]->SetData({"1", "two texts"});
    EXPECT_EQ(rows[0]->Number()->Text() + rows[0]->Title()->Text() + rows[0]->Details()->Text(),
              "");
}

TEST_F(TextRowsTest, RecentPlacesShowTheirKindIconOnABadge) {
    const struct {
        const char* name;
        // The text at index 2 is the kind; for kind 4 the icon's id comes from index 5, here
        // "4001".
        ListEntry entry;
        const char* icon;
        bool badge;
    } cases[] = {
        {"POI kind", {"Home", "Street 1", "1", ""}, "poi 195", true},
        {"map point", {"Point", "E 7", "2", ""}, "skin 383", true},
        {"work kind", {"Work", "", "3", ""}, "poi 192", true},
        {"POI by text 5", {"Cafe", "", "4", "", "", "4001"}, "poi 4001", true},
        {"kind 4 without text 5", {"Cafe", "", "4", "", ""}, "none", false},
        {"kind 4 with four texts", {"Cafe", "", "4", ""}, "none", false},
        {"unknown kind", {"Other", "", "7", ""}, "none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new row for each case, so no icon or badge carries over from the previous one.
        RecentPlaceRow row("", 2, false);
        row.SetData(c.entry);
        EXPECT_EQ(row.Title()->Text(), c.entry[0]);
        EXPECT_EQ(icons.Name(row.Icon()->GetImage()), c.icon);
        EXPECT_EQ(row.Badge()->IsVisible(), c.badge);
    }
    RecentPlaceRow row("", 2, false);
    row.SetData({"Home", "Street 1", "2", ""});
    // Filled first, then given three texts instead of four: the old title, icon and badge must go.
    row.SetData({"Home", "Street 1", "2"});
    EXPECT_EQ(row.Title()->Text() + row.SecondLine()->Text(), "");
    EXPECT_EQ(icons.Name(row.Icon()->GetImage()), "none");
    EXPECT_FALSE(row.Badge()->IsVisible());
}

TEST_F(TextRowsTest, ACountryRowNeedsCodeAndName) {
    CountryRow row("", 2, false);
    row.SetData({"MC", "Monaco"});
    // The separator shows which label holds which text.
    EXPECT_EQ(row.Code()->Text() + "|" + row.Name()->Text(), "MC|Monaco");
    row.SetData({"MC"});
    EXPECT_EQ(row.Code()->Text() + "|" + row.Name()->Text(), "|");
}

}  // namespace
