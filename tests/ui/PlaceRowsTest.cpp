// The typed rows and the place rows over the kit skin: markers and the add
// button, what each row shows for entries (short ones included) and places,
// and where the layouts put the name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Location.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/FakePoiIcons.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/Panel.h"
#include "ui/PlaceRows.h"

namespace {

// Feeds entries and places to rows over the kit skin and compares the texts, pictures, visibility
// and positions they end up with. Most tests build a row directly, call SetData for a list of
// texts or SetLocation for a place, and read the row's child elements. Positions count only after
// SetRect and then OnLayout, so tests that compare them keep that order. Tests often fill a row
// twice, because what the second call clears or leaves standing is part of what is checked. Only
// the touch test needs a running dialog and a clock.
class PlaceRowsTest : public ::testing::Test {
protected:
    KitUi kit{320, 240};
    // 3004 is absent from this list, so the cases that ask for it take the missing-icon path,
    // while 3001 and 3007 resolve to pictures.
    FakePoiIcons icons{3001, 3007, 195};
};

// For types 0, 1 and 3 the marker picture is 548 plus the type, so type 3 gives 551. Type 4 hides
// the marker, while type 7 leaves it visible with no picture.
TEST_F(PlaceRowsTest, TheTypeChoosesTheMarkerAndTheAddButtonIsMadeOnce) {
    const struct {
        int32_t type;
        bool visible;
        const char* picture;
    } cases[] = {
        {0, true, "skin 548"}, {1, true, "skin 549"}, {3, true, "skin 551"},
        {4, false, "none"},    {7, true, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PositionRow row("", 4, false, c.type);
        EXPECT_EQ(row.Marker()->IsVisible(), c.visible);
        EXPECT_FALSE(row.Marker()->IsEnabled());
        EXPECT_EQ(icons.Name(row.Marker()->GetImage()), c.picture);
    }
    PositionRow row("", 4, false, 4);
    row.ShowAddButton();
    ImageButton* add = row.AddButton();
    Label* caption = row.AddLabel();
    // The second call must find the button and caption already made. The pointer comparisons show
    // that they were not replaced, and the child count of 5 shows that no second pair was added.
    row.ShowAddButton();
    EXPECT_EQ(row.AddButton(), add);
    EXPECT_EQ(row.AddLabel(), caption);
    // Marker, label, name, add button, caption.
    EXPECT_EQ(row.Content()->Children().size(), 5u);
    EXPECT_EQ(add->Id(), 5);
    EXPECT_EQ(icons.Name(add->GetImage()), "skin 849");
    EXPECT_EQ(caption->Text(), kit.Skin().GetText(81));
    EXPECT_TRUE(row.IsLocked()) << "position rows are always locked";
    // The caption follows the button, 10 pixels on, to the row's end.
    row.SetRect({0, 0, 200, 30});
    // The button's rectangle is set by hand before the layout pass, since the caption is placed
    // from it: 0 + 16 + 10 = 26, and 200 - 26 = 174 remain for its width.
    add->SetRect({0, 7, 16, 16});
    row.OnLayout();
    EXPECT_EQ(caption->X(), 26);
    EXPECT_EQ(caption->Width(), 174);
}

// Text 0 is the label, 1 the title, 3 the icon number and 4 the distance in metres. Below 1000 the
// distance stays in metres; from there it is cut, not rounded, to tenths of a kilometre, so 1999
// gives 1.9. With fewer than three texts the label, title and icon are emptied, and with fewer
// than five the distance keeps its former text.
TEST_F(PlaceRowsTest, PoiEntriesShowNameIconAndDistanceWithoutReadingPastTheirEnd) {
    const struct {
        const char* name;
        ListEntry entry;
        const char* label;
        const char* title;
        const char* icon;
        const char* distance;  // after "old" was shown
    } cases[] = {
        {"999 metres", {"1", "Bakery", "x", "3001", "999"}, "1", "Bakery", "poi 3001", "999 m"},
        {"a kilometre", {"1", "Bakery", "x", "3001", "1000"}, "1", "Bakery", "poi 3001", "1.0 km"},
        {"tenths are cut", {"1", "B", "x", "3001", "1999"}, "1", "B", "poi 3001", "1.9 km"},
        {"12345 metres", {"1", "B", "x", "3007", "12345"}, "1", "B", "poi 3007", "12.3 km"},
        {"missing brand icon", {"2", "Shop", "x", "3004"}, "2", "Shop", "poi 3001", "old"},
        {"no icon id", {"3", "Inn", "x"}, "3", "Inn", "none", "old"},
        {"two texts", {"4", "Bar"}, "", "", "none", "old"},
        {"no texts", {}, "", "", "none", "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoiRow row("", 2, false, 4);
        // The row starts out filled, so that anything a short entry fails to clear shows up as a
        // leftover.
        row.SetData({"0", "old", "x", "3001", "old"});
        // The distance goes through metre formatting when it comes from an entry, so the word to
        // look for later is written straight to the label.
        row.Distance()->SetText("old");
        row.SetData(c.entry);
        EXPECT_TRUE(row.IsDataMode());
        EXPECT_EQ(row.LabelText()->Text(), c.label);
        EXPECT_EQ(row.Name()->Text(), c.title);
        EXPECT_EQ(icons.Name(row.Icon()->GetImage()), c.icon);
        EXPECT_EQ(row.Distance()->Text(), c.distance);
    }
}

// On the light rows of the POI list: the icon in the middle of its box, the
// box whole inside the row between its side borders, and the texts in the
// kit's dark fonts without a shadow; the route list's rows (SetLocation)
// keep the row's own fonts.
TEST_F(PlaceRowsTest, APoiListRowCentresItsIconInItsBoxAndWritesDark) {
    PoiRow row("", 2, false, 4);
    NinePieceImages pieces;
    for (BitmapHandle& piece : pieces) piece = BitmapHandle(new Bitmap(8, 8), true);
    row.SetImages(pieces);
    row.SetRect({0, 0, 300, 46});
    row.SetData({"1", "Bakery", "x", "3001", "250"});
    row.OnLayout();
    const UiRect box = row.Holder()->Rect();
    const UiRect icon = row.Icon()->Rect();
    ASSERT_GT(icon.width, 0);
    // The content must be narrower than the 300-pixel row, which shows that the border pieces took
    // up width; otherwise the bounds below would not test the side borders.
    ASSERT_LT(row.Content()->Width(), 300);
    EXPECT_GE(box.x, 0);
    EXPECT_LE(box.x + box.width, row.Content()->Width());
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.y + box.height, row.Height());
    // The expression is the right margin minus the left one. One pixel is allowed for an odd
    // remainder: a box of 31 with an icon of 20 at x 5 leaves 6 on the right, a difference of 1.
    EXPECT_LE(std::abs(box.width - icon.width - 2 * icon.x), 1);
    EXPECT_LE(std::abs(box.height - icon.height - 2 * icon.y), 1);
    for (Label* text : {row.LabelText(), row.Name(), row.Distance()}) {
        EXPECT_FALSE(text->GetFontDesc().shadow) << text->Text();
    }
    PoiLocation place;
    place.x = place.y = 1;
    place.name = "Bakery";
    place.subcategory = 3;
    place.brand = 1;
    // The same row goes from an entry to a place, so the dark list fonts set by SetData have to be
    // replaced by the row's own.
    row.SetLocation(place, "1.");
    EXPECT_EQ(row.Name()->SkinFontId(), PoiRow::kFont);
    EXPECT_EQ(row.Distance()->SkinFontId(), PoiRow::kDistanceFont);
}

// The names of a numbered list start in one column whatever the number:
// "3." stands a pixel taller than "1." and must not push its name right.
TEST_F(PlaceRowsTest, NamesStartInOneColumnWhateverTheirNumber) {
    for (const char* number : {"1.", "3.", "8.", "10."}) {
        SCOPED_TRACE(number);
        PoiRow poi("", 2, false, 4);
        poi.SetRect({0, 0, 300, 46});
        poi.SetData({number, "Bakery", "x", "3001", "250"});
        poi.OnLayout();
        // The reference row differs from the tested one only in its number, so any difference in
        // the name's x comes from the number.
        PoiRow first("", 2, false, 4);
        first.SetRect({0, 0, 300, 46});
        first.SetData({"1.", "Bakery", "x", "3001", "250"});
        first.OnLayout();
        EXPECT_EQ(poi.Name()->X(), first.Name()->X());
        // Equal columns alone would also hold if the names overlapped the numbers, so the name
        // must start beyond the label's width too, even for "10.".
        EXPECT_GT(poi.Name()->X(), poi.LabelText()->GetSize().width);
    }
}

TEST_F(PlaceRowsTest, OnlyAnUntypedPoiRowShowsItsActionButtonWhichReports18) {
    for (int32_t type : {0, 1, 2, 3}) {
        PoiRow row("", 2, false, type);
        EXPECT_FALSE(row.ActionButton()->IsVisible()) << type;
        EXPECT_FALSE(row.Holder()->IsVisible()) << type;
    }
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui(320, 240);
    Dialog dialog("d");
    auto* row = new PoiRow("", 2, false, 4);
    row->SetVisible(true);
    row->SetRect({0, 0, 300, 40});
    dialog.AddChild(row);
    row->SetData({"1", "Bakery", "x", "3001", "250"});
    CodeLog log;
    row->AddListener(&log);
    // The layout step is queued ahead of the tap, so the row's parts have their places before the
    // pen comes down.
    ui.Then([row](UiHarness&) { row->Relayout(true); });
    ui.Tap(50, 20);  // the name
    ui.Then([&](UiHarness& h) {
        // The button's position is read inside the step because it is known only after the layout
        // pass. Closing the dialog in the same step lets Run return.
        const UiPoint p = row->ActionButton()->GetAbsolutePos();
        h.Down(p.x + 2, p.y + 2);
        h.Up(p.x + 2, p.y + 2);
        dialog.Close();
    });
    ui.Run(dialog);
    EXPECT_TRUE(row->ActionButton()->IsVisible());
    // The tap on the name reports 1 and the button reports 18, in that order and once each.
    EXPECT_EQ(log.codes, "1 18");
}

TEST_F(PlaceRowsTest, PlacesShowLabelAndTheirOwnWording) {
    auto address = [](const char* city, const char* street, const char* house, bool exact) {
        AddressLocation a;
        // Coordinates are set because a default AddressLocation counts as empty and shows nothing,
        // as the second half of the test checks.
        a.x = a.y = 1;
        a.cityName = city;
        a.streetName = street;
        a.houseNumber = house;
        a.exact = exact;
        return a;
    };
    // An exact address reads street, house, city. An inexact one puts the city first and leaves
    // out the house number, even when one is given.
    const struct {
        const char* name;
        AddressLocation place;
        const char* text;
    } cases[] = {
        {"exact with house", address("Monaco", "Rue Grimaldi", "12", true),
         "Rue Grimaldi 12, Monaco"},
        {"exact street", address("Monaco", "Rue Grimaldi", "", true), "Rue Grimaldi, Monaco"},
        {"exact city", address("Monaco", "", "", true), "Monaco"},
        {"inexact street", address("Monaco", "Rue Grimaldi", "12", false), "Monaco, Rue Grimaldi"},
        {"inexact city", address("Monaco", "", "", false), "Monaco"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddressRow row("", 4, false, 2);
        row.SetLocation(c.place, "1.");
        EXPECT_EQ(row.LabelText()->Text(), "1.");
        EXPECT_EQ(row.Name()->Text(), c.text);
    }
    AddressRow row("", 4, false, 2);
    row.SetLocation(cases[0].place, "1.");
    row.SetLocation(AddressLocation(), "2.");
    EXPECT_EQ(row.LabelText()->Text(), "") << "an empty place shows nothing";
    EXPECT_EQ(row.Name()->Text(), "");
    // A single text is too short for an address entry, so the label stays empty instead of
    // becoming "5".
    row.SetData({"5"});
    EXPECT_EQ(row.LabelText()->Text(), "");

    // A position row shows an empty place like any other and keeps its
    // texts for a one-text entry.
    PositionRow position("", 2, true, 0);
    GpsLocation gps;
    gps.name = "GPS";
    position.SetLocation(gps, "Start");
    position.SetData({"only"});
    EXPECT_EQ(position.LabelText()->Text(), "Start");
    EXPECT_EQ(position.Name()->Text(), "GPS");

    PoiRow poi("", 2, false, 2);
    PoiLocation place;
    place.x = place.y = 1;
    place.name = "Bakery";
    place.subcategory = 3;
    place.brand = 4;  // 3004 has no icon, and places take no fallback
    poi.SetLocation(place, "1.");
    EXPECT_FALSE(poi.IsDataMode());
    EXPECT_EQ(poi.Name()->Text(), "Bakery");
    EXPECT_EQ(icons.Name(poi.Icon()->GetImage()), "none");
    // Subcategory 3 with brand 7 asks for icon 3007, which exists, so the same row now gains a
    // picture.
    place.brand = 7;
    poi.SetLocation(place, "1.");
    EXPECT_EQ(icons.Name(poi.Icon()->GetImage()), "poi 3007");
}

TEST_F(PlaceRowsTest, AFavouriteWidensItsLabelColumnWhileShowingAPlace) {
    FavouriteRow row("", 2, false, 4);
    row.SetRect({0, 0, 300, 40});
    row.SetData({"1", "Home"});
    row.OnLayout();
    // The line height is taken while the row shows an entry, because showing a place changes the
    // label's font. It is kept to check that the column returns to its first width.
    const int c = row.LabelText()->OneLineHeight();
    ASSERT_GT(c, 0);
    EXPECT_EQ(row.Name()->X(), 2 * c);
    FavouriteLocation home;
    home.x = home.y = 1;
    home.name = "Home";
    row.SetLocation(home, "1");
    row.OnLayout();
    // A place is shown in the route list's font, its label's height its own.
    EXPECT_EQ(row.Name()->X(), 3 * row.LabelText()->OneLineHeight());
    row.SetData({"1", "Home"});
    row.OnLayout();
    EXPECT_EQ(row.Name()->X(), 2 * c);
    // Unlike the position row, a favourite row empties its name when the entry has one text.
    row.SetData({"1"});
    EXPECT_EQ(row.Name()->Text(), "");
}

}  // namespace
