// The route list over the kit skin: which rows a route gives (class, id,
// label, marker, look, add button), the scroll range, the codes it tells,
// and the map-point row's coordinate texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Location.h"
#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"
#include "ui/MapPointRow.h"
#include "ui/PlaceRows.h"
#include "ui/RouteListBox.h"
#include "ui/RouteListPoints.h"
#include "ui/ScrollBar.h"

namespace {

// The route as plain data.
struct FakeRoute : RouteListPoints {
    const Location& GetStart() const override { return start; }
    // The pointers are followed without a check, so destination must be set and GetViaPoint needs
    // an i from 0 to ViaPointCount() - 1.
    const Location& GetDestination() const override { return *destination; }
    int32_t ViaPointCount() const override { return int32_t(via.size()); }
    const Location& GetViaPoint(int32_t i) const override { return *via[size_t(i)]; }

    GpsLocation start;
    // The destination is filled in place so that a test which cares about via points alone still
    // has a complete route. Coordinates are millionths of a degree: 7424600 is 7.4246 degrees.
    std::unique_ptr<Location> destination = [] {
        auto poi = std::make_unique<PoiLocation>();
        poi->x = 7424600;
        poi->y = 43738400;
        poi->name = "Casino";
        return poi;
    }();
    // The order here is the order of the rows between start and destination: via[0] gets row id 4,
    // via[1] row id 5, and so on.
    std::vector<std::unique_ptr<Location>> via;
};

std::unique_ptr<Location> Point(int32_t x, int32_t y, bool exact, std::string name = "") {
    auto p = std::make_unique<Location>(Location::MakePoint(exact));
    p->x = x;
    p->y = y;
    p->name = std::move(name);
    return p;
}

// "id class 'label' marker look[+]": the marker's skin image ("-" hidden,
// "0" visible without a picture), the first piece of the normal look, "+"
// for an add button.
std::string Describe(ListRow* row) {
    // The cast is unchecked and relies on the list's rows being TypedListRows. A row that is none
    // of the three classes below keeps the kind "?", which makes the comparison fail with a
    // readable text.
    auto* typed = static_cast<TypedListRow*>(row);
    std::string kind = "?", label;
    if (auto* r = dynamic_cast<PositionRow*>(row)) {
        kind = "position";
        label = r->LabelText()->Text();
    } else if (auto* r = dynamic_cast<PoiRow*>(row)) {
        kind = "poi";
        label = r->LabelText()->Text();
    } else if (auto* r = dynamic_cast<MapPointRow*>(row)) {
        kind = "point";
        // A map-point row is described by its number, such as "1.", and not by its place text,
        // which the font and coordinate tests below cover.
        label = r->Index()->Text();
    }
    ImageButton* marker = typed->Marker();
    const std::string mark =
        !marker->IsVisible() ? "-" : std::to_string(marker->GetImage().Key().id);
    // Pieces() must hold at least one entry here. The add button is judged by its pointer: null
    // means that the row has none.
    return std::to_string(row->Id()) + " " + kind + " '" + label + "' " + mark + " " +
           std::to_string(row->Pieces()[0].Key().id) + (typed->AddButton() ? "+" : "");
}

// Each test fills route.via, calls Lay() to build the rows, queues its taps on ui if it needs any,
// and then calls Run(). The members depend on their order: scoped refers to clock, and both
// outlive the dialog because members are destroyed in reverse.
class RouteListBoxTest : public ::testing::Test {
protected:
    static constexpr int kX = 10;
    static constexpr int kY = 20;

    RouteListBoxTest() {
        list->SetVisible(true);
        // The list gets the address of the route, so via points that a test adds afterwards are
        // seen by the next Lay().
        list->SetRoutePoints(&route);
        // Listening starts before any layout, so the log also catches the code 14 that Lay()
        // causes. Tests that count later codes clear the log first.
        list->AddListener(&log);
        dialog.AddChild(list);
    }
    // Rows per page 4 in a 200 x 300 list: six rows of 50 on a page.
    void Lay() {
        LayoutListNode node;
        node.kind = LayoutNode::kRouteListBox;
        node.name = "route";
        node.x = kX;
        node.y = kY;
        node.width = 200;
        node.height = 300;
        node.firstValue = 4;
        list->ApplyLayout(&node);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (ListRow* r : list->Rows()) rows.push_back(Describe(r));
        return rows;
    }
    void Run() {
        // The closing step is queued behind the test's own steps. Without it the dialog would have
        // nothing to end its loop.
        ui.Then([this](UiHarness&) { dialog.Close(); });
        ui.Run(dialog);
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{240, 340};
    Dialog dialog{"d"};
    FakeRoute route;
    RouteListBox* list = new RouteListBox("", 7, "route");
    CodeLog log;
};

// The start has id 2, the destination id 3, and the slots between them count up from 4. There are
// at least four slots and at most eight, with one beyond the via points while there is room: 5 via
// points give 6 slots, so 8 rows, and with 6 rows to a page the scroll maximum is 8 - 6 = 2.
TEST_F(RouteListBoxTest, RoutesGiveTheirRowsSlotsAndScrollRange) {
    const struct {
        const char* name;
        std::vector<bool> via;  // exact flags of map points
        std::vector<std::string> rows;
        int32_t scrollMax;
    } cases[] = {
        {"empty route",
         {},
         {"2 position 'From' 548 263", "4 position '' - 438+", "5 position '' - 438",
          "6 position '' - 438", "7 position '' - 438", "3 poi 'To' 549 263"},
         0},
        {"one exact and one inexact via point",
         {true, false},
         {"2 position 'From' 548 263", "4 point '1.' 550 235", "5 point '2.' 551 438",
          "6 position '' - 438+", "7 position '' - 438", "3 poi 'To' 549 263"},
         0},
        {"a full page gets one more slot for adding",
         {true, true, true, true, true},
         {"2 position 'From' 548 263", "4 point '1.' 550 235", "5 point '2.' 550 235",
          "6 point '3.' 550 235", "7 point '4.' 550 235", "8 point '5.' 550 235",
          "9 position '' - 438+", "3 poi 'To' 549 263"},
         2},
        {"eight via points leave no add slot",
         std::vector<bool>(8, false),
         {"2 position 'From' 548 263", "4 point '1.' 551 438", "5 point '2.' 551 438",
          "6 point '3.' 551 438", "7 point '4.' 551 438", "8 point '5.' 551 438",
          "9 point '6.' 551 438", "10 point '7.' 551 438", "11 point '8.' 551 438",
          "3 poi 'To' 549 263"},
         4},
    };
    // The cases share one list, so each also shows that a new layout replaces the rows of the case
    // before and leaves no current row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route.via.clear();
        for (size_t i = 0; i < c.via.size(); ++i)
            route.via.push_back(Point(1000000 + int32_t(i), 2000000, c.via[i]));
        // Cleared before Lay() because the layout itself tells code 14, and exactly one of them is
        // expected.
        log.codes.clear();
        Lay();
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(list->GetScrollBar()->Max(), c.scrollMax);
        EXPECT_EQ(list->GetScrollBar()->IsEnabled(), c.scrollMax > 0);
        EXPECT_EQ(list->CurrentRow(), -1);
        EXPECT_EQ(log.codes, "14");
        // back() on an empty vector is undefined, so the test has to stop here if no rows were
        // built.
        ASSERT_FALSE(list->Rows().empty());
        // The position is relative to the list and not yet scrolled: with 10 rows the last one
        // lies at 50 x 9 = 450, below the 300 visible pixels. Its width is 188 of the list's 200,
        // even when the scroll range is 0.
        const UiRect last = list->Rows().back()->Rect();
        EXPECT_EQ((std::vector<int>{last.x, last.y, last.width, last.height}),
                  (std::vector<int>{0, 50 * int(c.rows.size() - 1), 188, 50}));
    }
}

TEST_F(RouteListBoxTest, PressesTellTheRowsRoleAndOnlyANewCurrentRow) {
    route.via.push_back(Point(1000000, 2000000, true));
    Lay();
    log.codes.clear();
    // Rows of 50 from kY: start, via 1, the add slot, ..., destination.
    ui.Tap(kX + 100, kY + 25);
    // The separators are queued as steps because the taps take place inside Run(). Appending them
    // directly would put all of them in front of the first code.
    ui.Then([this](UiHarness&) { log.codes += " |"; });
    // The first tap makes row 1 current and tells 14 before 1. The second finds it current already
    // and tells 1 alone.
    ui.Tap(kX + 100, kY + 75).Tap(kX + 100, kY + 75);
    ui.Then([this](UiHarness&) { log.codes += " |"; });
    ui.Tap(kX + 100, kY + 275);
    ui.Then([this](UiHarness&) { log.codes += " |"; });
    // The add button sits inside the slot's 12-pixel border, mid-height.
    ui.Tap(kX + 20, kY + 125);
    Run();
    EXPECT_EQ(log.codes, "15 | 14 1 1 | 16 | 17");
    // The later presses on the destination and the add button told 16 and 17 but left the current
    // row where it was.
    EXPECT_EQ(list->CurrentRow(), 1);
    EXPECT_TRUE(list->Rows()[1]->IsSelected());
}

TEST_F(RouteListBoxTest, ScrollingMovesEveryRowByWholeRows) {
    for (int i = 0; i < 8; ++i) route.via.push_back(Point(1000000, 2000000, true));
    Lay();
    // As the bar tells a page change.
    list->GetScrollBar()->SetValue(3);
    // The event is passed by hand since no main loop runs in this test. Row 0 then lies at -150,
    // row 3 at the top and row 9 at 300.
    list->OnControlEvent(list->GetScrollBar(), 5);
    const std::vector<ListRow*>& rows = list->Rows();
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->Y(), (int(i) - 3) * 50) << i;
}

// The skin fonts of a row's texts, in child order.
std::string Fonts(UiElement* e) {
    std::string fonts;
    for (UiElement* child : e->Children()) {
        if (auto* label = dynamic_cast<Label*>(child); label && !label->Text().empty())
            fonts += (fonts.empty() ? "" : " ") + std::to_string(label->SkinFontId());
        const std::string more = Fonts(child);
        if (!more.empty()) fonts += (fonts.empty() ? "" : " ") + more;
    }
    return fonts;
}

TEST_F(RouteListBoxTest, ExactViaRowsOnLightPicturesWriteDarkTheBlueRowsLight) {
    // A map point, a POI and an address as exact via points, each kind of
    // row on the light look; an inexact point on the blue one.
    route.via.push_back(Point(1000000, 2000000, true, "Quay"));
    route.via.push_back(std::make_unique<PoiLocation>());
    route.via.push_back(std::make_unique<AddressLocation>());
    for (size_t i = 1; i < 3; ++i) {
        route.via[i]->x = 7424600;
        route.via[i]->y = 43738400;
        route.via[i]->name = "Cafe";
        // Point() takes the exact flag as an argument, but these two were default-constructed and
        // need it set here to get the light look.
        route.via[i]->SetExact(true);
    }
    // The cast is valid because index 2 was pushed as an AddressLocation above. Changing the order
    // of the push_backs would break it.
    static_cast<AddressLocation&>(*route.via[2]).cityName = "Monaco";
    route.via.push_back(Point(1000000, 2000000, false, "Beach"));
    Lay();
    std::vector<std::string> fonts;
    for (ListRow* r : list->Rows()) fonts.push_back(Fonts(r));
    // From (the GPS position has no name), the via points, the add slot's
    // caption, To.
    const std::string dark = std::to_string(ListRow::kLightRowFont) + " " +
                             std::to_string(ListRow::kLightRowFont);
    // Seven rows: the four via points fill the minimum of four slots, so a fifth is added for the
    // add button.
    EXPECT_EQ(fonts, (std::vector<std::string>{"2001", dark, dark, dark, "2001 2001", "2001",
                                               "2001 2001"}));
}

// The input is in millionths of a degree, and the sign survives only as the letter: -500000 has
// the whole part 0 and must still read W. The fixed form pads the number to ten columns, which
// 180.000000 fills exactly. The styled form does not pad.
TEST(MapPointRowTest, CoordinatesNameTheHemisphereAndKeepTheFraction) {
    const struct {
        int32_t x, y;
        const char* fixed;
        const char* styled;  // decimal degrees
    } cases[] = {
        {7424600, 43738400, "E   7.424600 N  43.738400", "E 7.424600\u00b0 N 43.738400\u00b0"},
        // Zero counts as west and south, as the route dialogs always showed.
        {0, 0, "W   0.000000 S   0.000000", "W 0.000000\u00b0 S 0.000000\u00b0"},
        {-500000, -70123456, "W   0.500000 S  70.123456", "W 0.500000\u00b0 S 70.123456\u00b0"},
        {-180000000, 1, "W 180.000000 N   0.000001", "W 180.000000\u00b0 N 0.000001\u00b0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixed);
        EXPECT_EQ(MapPointRow::FixedCoordinates(c.x, c.y), c.fixed);
        EXPECT_EQ(MapPointRow::StyledCoordinates(c.x, c.y, 0), c.styled);
    }
    // Style 1 writes degrees and decimal minutes: 7500000 is 7.5 degrees, so 7 degrees and 0.5 x
    // 60 = 30 minutes.
    EXPECT_EQ(MapPointRow::StyledCoordinates(7500000, 43500000, 1),
              "E 7\u00b030.0000' N 43\u00b030.0000'");
}

TEST(MapPointRowTest, ShowsTheNameOrElseTheCoordinates) {
    KitUi kit(320, 240);
    // One row serves all the cases, so each SetLocation must also replace the text left by the one
    // before, down to the empty text of the last case.
    MapPointRow row("", 4, false, 2);
    // A name wins over coordinates. Without one, a single coordinate of 0 still counts as a place,
    // and only 0, 0 together gives no text.
    const struct {
        const char* name;
        int32_t x, y;
        const char* place;
    } cases[] = {
        {"Harbour", 7424600, 43738400, "Harbour"},
        {"", 0, 43738400, "W 0.000000\u00b0 N 43.738400\u00b0"},
        {"Typed", 0, 0, "Typed"},  // an empty place shows its name
        {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        row.SetLocation(*Point(c.x, c.y, true, c.name), "1.");
        EXPECT_EQ(row.Index()->Text(), "1.");
        EXPECT_EQ(row.Place()->Text(), c.place);
    }
    // The style follows the setting AddrFormat.
    SettingsStore settings("\\trovika.opt", "\\default.opt");
    settings.SetInt(SettingSection::LastAddress, SettingKey::AddrFormat, 1);
    MapPointRow::SetSettings(&settings);
    row.SetLocation(*Point(7500000, 43500000, true), "1.");
    // The setting is held in a static pointer, so it is taken back before the local store goes out
    // of scope. The text was made by SetLocation and keeps its style after that.
    MapPointRow::SetSettings(nullptr);
    EXPECT_EQ(row.Place()->Text(), "E 7\u00b030.0000' N 43\u00b030.0000'");

    // SetData takes the number and both coordinates as texts and writes the fixed form, whatever
    // the style. With fewer than three texts, as in the next call, both labels are emptied.
    row.SetData({"2.", "-500000", "43738400"});
    EXPECT_EQ(row.Place()->Text(), "W   0.500000 N  43.738400");
    row.SetData({"3.", "1"});
    EXPECT_EQ(row.Index()->Text(), "");
    EXPECT_EQ(row.Place()->Text(), "");
}

}  // namespace
