// The map-point action dialog over the kit skin at 320x240 in the headless
// window, with fake services that log what the dialog asks of the program:
// the object list and its coordinate row, the details of each kind of
// record, the route actions with their questions, going back, deleting a
// user POI or a traffic event, the GPS log's diagrams, summary and log-off,
// the add menu, and the traffic-warning mode.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/Location.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/MapPointActionDlg.h"
#include "dialogs/MapPointActions.h"
#include "dialogs/ChoiceListDlg.h"
#include "dialogs/MapPointServices.h"
#include "mapscreen/DiagramView.h"
#include "search/FavouritesList.h"
#include "tools/FavouritesFileWriter.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/ListRow.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"

namespace {

using Entries = std::vector<ListEntry>;
using Log = std::vector<std::string>;

// Plays the program behind the dialog. Requests are written as text into one log, which lets a
// test compare both their content and their order, while the public fields decide what the dialog
// is told: which records lie at the point, whether there is a route, whether a via point is
// refused.
class FakeServices : public MapPointServices {
public:
    // Returns the prepared records whatever area is asked for, and keeps the area. The number of
    // stored views is how the tests count picks: one when the dialog opens, two when an action
    // made it look again.
    std::vector<MapInfoRecord> PickAt(const RectD& view, double, double) override {
        views.push_back(view);
        return records;
    }
    std::string DescribePosition(double, double) override { return "Quai Antoine 1er, Monaco"; }
    bool HasRoute() const override { return route; }
    void ClearRoutePoints() override { log.push_back("clear"); }
    int SetDestination(const Location& p) override {
        log.push_back("destination " + Place(p));
        return 1;
    }
    // The attempt is logged before the refusal is decided, so a refused via point still leaves its
    // entry. A result of 0 means refused.
    int AddViaPoint(const Location& p) override {
        log.push_back("via " + Place(p));
        return refuseVia ? 0 : 1;
    }
    bool StartIsSet() const override { return startSet; }
    void RequestCalculation(bool simulate) override {
        log.push_back(simulate ? "calculate simulated" : "calculate");
    }
    void RememberPlace(int32_t kind, int32_t x, int32_t y, const std::string& name) override {
        log.push_back("remember " + std::to_string(kind) + " " + std::to_string(x) + " " +
                      std::to_string(y) + " " + name);
    }
    // Removes the record as well as logging the request, so the next pick no longer returns it and
    // the refreshed list can be checked.
    bool DeleteUserPoi(int64_t id) override {
        log.push_back("delete poi " + std::to_string(id));
        std::erase_if(records, [id](const MapInfoRecord& r) { return r.id == id; });
        return true;
    }
    // The event is logged but its record stays, so tests on events look at the log and the number
    // of picks and not at a shorter list.
    void DeleteUserTrafficEvent(uint32_t lo, uint32_t hi) override {
        log.push_back("delete event " + std::to_string(lo) + " " + std::to_string(hi));
    }
    // Knows a single subcategory, 4711. For another id it returns false and leaves name and icon
    // untouched, which is how the tests get a POI whose kind the catalogue lacks.
    bool FindSubcategory(int32_t id, std::string& name, int32_t& icon) const override {
        if (id != 4711) return false;
        name = "Speed camera";
        icon = 902;
        return true;
    }
    // Both numbers must match. They are the first two texts of the Poi record, so its value is
    // shown as "50 km/h"; with subcategory 12 the same value appears as plain "50".
    bool HasSpeedLimit(int32_t category, int32_t subcategory) const override {
        return category == 47 && subcategory == 4711;
    }
    void Dial(const std::string& number) override { log.push_back("dial " + number); }
    FavouritesList* Favourites() override { return favourites; }
    // Answers the queued (code, text) pairs in turn, noting each initial
    // text; 1 with none left.
    int EnterText(std::string& text) override {
        entered.push_back(text);
        if (typed.empty()) return 1;
        auto [code, typedText] = typed.front();
        typed.erase(typed.begin());
        // An accepted entry replaces the text, even with an empty one. With any other code the
        // caller keeps the text it passed in.
        if (code == 0) text = typedText;
        return code;
    }
    UserPoiServices UserPois() override { return pois; }
    // The editor's end code doubles as the switch for its existence: from 0 up there is an editor,
    // and the default of -1 means there is none.
    bool EditsTrafficEvents() const override { return editorCode >= 0; }
    int EditTrafficEvent(const MapInfoRecord& r) override {
        log.push_back("edit event " + std::to_string(r.id));
        return editorCode;
    }
    // Without a prepared road the result is false and the output stays as it was, which stands for
    // a point that lies on no road.
    bool RoadAt(double, double, PickedRoad& out) override {
        if (!road) return false;
        out = *road;
        return true;
    }
    int AddTrafficEvent(const PickedRoad& r) override {
        log.push_back("new event " + std::to_string(r.idLo) + " " + std::to_string(r.idHi) + " " +
                      std::to_string(r.linkId) + " " + std::to_string(r.x) + " " +
                      std::to_string(r.y));
        return editorCode;
    }
    std::string GpsLogName() override { return logName; }
    // Each read is logged by the name of its series, so a test can tell whether pressing a diagram
    // button again reads the log anew.
    std::vector<std::pair<int32_t, int32_t>> GpsLogSeries(bool altitudes) override {
        log.push_back(altitudes ? "heights" : "speeds");
        return altitudes ? heights : speeds;
    }
    std::vector<std::string> GpsLogSummary() override { return summary; }

    // Adds whether the place is to be reached exactly or passed near, for example "7424600
    // 43738400 exact". The two via buttons differ in the log by this word.
    static std::string Place(const Location& p) {
        return std::to_string(p.x) + " " + std::to_string(p.y) + (p.exact ? " exact" : " near");
    }

    std::vector<MapInfoRecord> records;
    std::vector<RectD> views;
    bool route = false;
    bool refuseVia = false;
    bool startSet = true;
    Log log;
    // Not owned. The fixture holds the list and sets this pointer again whenever it makes a new
    // one; until then there is no list.
    FavouritesList* favourites = nullptr;
    UserPoiServices pois;
    std::vector<std::pair<int, std::string>> typed;
    Log entered;
    int editorCode = -1;  // the editor's end code; -1: no editor
    std::optional<PickedRoad> road;
    std::string logName;
    std::vector<std::pair<int32_t, int32_t>> speeds;
    std::vector<std::pair<int32_t, int32_t>> heights;
    std::vector<std::string> summary;
};

// A GPS-log point as the picker gives it.
MapInfoRecord LogPoint(const char* x, const char* y) {
    return {kInfoGpsLog, 3, {x, y, "14-12-2026", "08:05:09", "48 km/h", "-3 m", "271"}, 0};
}

// Notes every key change it hears of.
struct KeyChanges : SettingsObserver {
    void OnSectionChanged(SettingsStore&, int32_t) override {}
    void OnKeyChanged(SettingsStore&, int32_t section, int32_t key) override {
        heard.emplace_back(section, key);
    }
    std::vector<std::pair<int32_t, int32_t>> heard;
};

MapInfoRecord Town() { return {kInfoTown, 11, {"Monaco"}, 0}; }
// Tests blank single texts by their index, so the order matters: 0 category, 1 subcategory, 2
// kind, 3 name, 4 street, 5 house number, 6 town, 7 postcode, 8 telephone, 9 speed value, 10 web
// address. The category argument decides whether it is a map POI or a user POI.
MapInfoRecord Poi(int32_t category) {
    return {category,
            77,
            {"47", "4711", "Fixed camera", "Camera Tunnel", "Boulevard Louis II", "12", "Monaco",
             "98000", "+377 555 0101", "50", "www.example.mc"},
            0};
}
// A traffic event's 33 attributes as the picker gives them: road
// category, type, description text, start and end dates and hours, a
// number, four unused, the week schedule, a daily window, three durations.
MapInfoRecord TrafficEvent(int64_t id) {
    std::vector<std::string> t(33, "0");
    t[0] = "10";     // lane closed
    t[1] = "11430";  // type code
    t[2] = "1604";   // description: "Length"
    // Entries 3 to 6 are year, month, day and hour of the start, 7 to 10 the same for the end.
    // They appear as "From: 13.12.2026  8:00" and "Until: 24.12.2026  18:00".
    t[3] = "2026";
    t[4] = "12";
    t[5] = "13";
    t[6] = "8";
    t[7] = "2026";
    t[8] = "12";
    t[9] = "24";
    t[10] = "18";
    t[11] = "3";
    t[16] = "1";  // a schedule value
    // Entries 26 to 29 hold the daily window as hours and minutes. With 27 left at "0" they read
    // 7, 0, 17, 30 and are shown as 7:00-17:30. Entry 31, the middle one of the three durations,
    // gives the queue of 15 min.
    t[26] = "7";
    t[28] = "17";
    t[29] = "30";
    t[31] = "15";
    return {kInfoTraffic, id, t, 0};
}

class MapPointActionDlgTest : public ::testing::Test {
protected:
    // By default GPS is in use and the alert for a new destination is on, so no simulation
    // question comes up and an existing route is asked about. Tests that need something else
    // change these two settings before they open the dialog.
    MapPointActionDlgTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
        settings.SetInt(SettingSection::Automate, SettingKey::NewDestAlert, 1);
    }
    // The dialog class may still point to this fixture's settings, which are about to be
    // destroyed, so that pointer is cleared first. The layouts loaded in the constructor are
    // released here too.
    ~MapPointActionDlgTest() override {
        Dialog::SetSettings(nullptr);
        FreeLayouts();
    }

    // Presses and releases at the centre of the element. A missing or hidden element fails the
    // test, so the tap cannot land on whatever else lies there. A disabled element is accepted,
    // because some tests tap one on purpose to see that nothing happens.
    static void TapOn(UiHarness& h, const UiElement* e) {
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->IsVisible());
        const UiPoint p = e->GetAbsolutePos();
        h.Down(p.x + e->Width() / 2, p.y + e->Height() / 2);
        h.Up(p.x + e->Width() / 2, p.y + e->Height() / 2);
    }
    // Buttons may sit directly in the frame or in its toolbar, so both places are tried. The
    // result is null if neither has the name.
    static UiElement* Control(MapPointActionDlg& d, const std::string& name) {
        UiElement* e = UiHarness::Find(&d, "Frame/" + name);
        return e ? e : UiHarness::Find(&d, "Frame/ToolBar/" + name);
    }
    // Queues the tap and looks the button up when the step runs, since earlier steps may change
    // what is there. The dialog is captured by reference and must live until the script has run.
    void Tap(MapPointActionDlg& d, const char* name) {
        ui.Then([&d, name](UiHarness& h) { TapOn(h, Control(d, name)); });
    }
    // The rows are read when the step runs, so the index refers to the list as it is then, for
    // example after a second pick.
    void TapRow(MapPointActionDlg& d, int row) {
        ui.Then([&d, row](UiHarness& h) {
            const auto& rows = d.InfoList()->Rows();
            ASSERT_LT(size_t(row), rows.size());
            TapOn(h, rows[size_t(row)]);
        });
    }
    // Answers the message box on top with its first (yes) or second button,
    // noting its text.
    void Answer(bool first, std::string* text = nullptr) {
        ui.Then([first, text](UiHarness& h) {
            auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
            ASSERT_NE(box, nullptr);
            if (text) *text = box->TextLabel()->Text();
            TapOn(h, first ? box->Button1() : box->Button2());
        });
    }
    void Check(std::function<void()> check) {
        ui.Then([check](UiHarness&) { check(); });
    }
    // Runs the dialog; 4 when the script ran out with it still open.
    int Run(MapPointActionDlg& d) {
        return ui.RunThenClose(d);
    }
    // Switches automatic calculation on before setting the point, so route actions end with a
    // calculation request. A test that wants none sets the point itself.
    void Open(MapPointActionDlg& d, double x = 7.4246, double y = 43.7384) {
        d.autoCalculate = true;
        d.SetPoint({7.42, 43.73, 7.43, 43.74}, x, y);
    }
    // Writes the favourites file with `count` favourites and opens the list.
    void MakeFavourites(int count, int32_t maxCount) {
        std::vector<FavouriteFileRecord> records(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            records[size_t(i)].name = "F" + std::to_string(i);
            records[size_t(i)].x = i + 1;
        }
        FavouritesFileOptions options;
        options.maxCount = maxCount;
        const std::vector<uint8_t> bytes = BuildFavouritesFile(records, options);
        kit.Root().WriteFile("\\SDMMC\\Trovika\\fav", std::string(bytes.begin(), bytes.end()));
        favourites = std::make_unique<FavouritesList>("\\SDMMC\\Trovika", false, nullptr);
        services.favourites = favourites.get();
    }
    // Taps row `row` of the choice list on top, noting its texts.
    void Choose(int row, Log* texts = nullptr) {
        ui.Then([row, texts](UiHarness& h) {
            auto* menu = dynamic_cast<ChoiceListDlg*>(h.TopDialog());
            ASSERT_NE(menu, nullptr);
            const auto& rows = menu->List()->Rows();
            if (texts)
                for (ListRow* r : rows) texts->push_back(static_cast<ChoiceRow*>(r)->TextLabel()->Text());
            ASSERT_LT(size_t(row), rows.size());
            TapOn(h, rows[size_t(row)]);
        });
    }
    // A control that does not exist counts as not visible. A test that must tell hidden from
    // missing has to look the control up itself, as the warning test does with List1.
    static bool Visible(MapPointActionDlg& d, const char* name) {
        UiElement* e = Control(d, name);
        return e && e->IsVisible();
    }

    // Members are built from top to bottom and destroyed in reverse, so the clock must come before
    // the object that refers to it.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    FakeServices services;
    std::unique_ptr<FavouritesList> favourites;
};

TEST_F(MapPointActionDlgTest, ObjectRowsShowEachCategoryInItsOwnWay) {
    // InfoRow is checked on its own, without running a dialog. A road's id stands in braces, with
    // its number in brackets if it has one: id 123456789012 and N7 give
    // "{123456789012}[N7]Boulevard Louis II". An event with road category 10 is named "Lane
    // closed", while category 3 falls back to the general "Traffic event".
    const struct {
        const char* name;
        MapInfoRecord record;
        ListEntry row;
    } cases[] = {
        {"town", Town(), {"Monaco", "0", ""}},
        {"road with number",
         {kInfoRoad, 123456789012, {"Boulevard Louis II", "N7"}, 0},
         {"{123456789012}[N7]Boulevard Louis II", "2", ""}},
        {"road without number",
         {kInfoRoad, -5, {"Rue Grimaldi"}, 0},
         {"{-5}Rue Grimaldi", "2", ""}},
        {"traffic event", TrafficEvent(1), {"Lane closed", "5", "11430"}},
        {"traffic event of another road category",
         {kInfoTraffic, 2, {"3", "11424"}, 0},
         {"Traffic event", "5", "11424"}},
        {"POI", Poi(kInfoMapPoi), {"Camera Tunnel", "6", "Fixed camera"}},
        {"GPS log point",
         {kInfoGpsLog, 3, {"7424600", "43738400", "13-12-2026", "08:15:00", "48 km/h"}, 0},
         {"13-12-2026\r\n08:15:00", "8", ""}},
        {"other object with a second text",
         {kInfoClass4, 4, {"Pier", "Harbour wall"}, 0},
         {"Map object\r\nHarbour wall", "9", ""}},
        {"other object with one text", {kInfoClass4, 4, {"Pier"}, 0}, {"Pier", "9", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapPointActionDlg::InfoRow(c.record), c.row);
    }
}

// Zero belongs to the west and south side: East and North need a value above zero. Negative values
// lose their sign, so -70.25 becomes W 70.250000°.
TEST_F(MapPointActionDlgTest, CoordinatesAreEastAndNorthOnlyAboveZero) {
    const struct {
        const char* name;
        double x, y;
        const char* text;
    } cases[] = {
        {"Monaco", 7.5, 43.25, "X: E 7.500000°\r\nY: N 43.250000°"},
        {"prime meridian and equator", 0.0, 0.0, "X: W 0.000000°\r\nY: S 0.000000°"},
        {"south-west", -70.25, -33.5, "X: W 70.250000°\r\nY: S 33.500000°"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapPointActionDlg::CoordinateText(c.x, c.y, 0), c.text);
    }
    // With format 1 the fraction is turned into minutes: 0.5 * 60 = 30 and 0.25 * 60 = 15.
    EXPECT_EQ(MapPointActionDlg::CoordinateText(7.5, 43.25, 1),
              "X: E 7°30.0000'\r\nY: N 43°15.0000'");
}

TEST_F(MapPointActionDlgTest, TheListHoldsTheRecordsByCategoryThenTheCoordinates) {
    // The services may hand the records in any order; rows and the records
    // they open must agree.
    services.records = {Poi(kInfoMapPoi), Town()};
    MapPointActionDlg d(services, settings);
    Open(d, 7.4246, 43.7384);
    // Degrees are stored as whole millionths: 7.4246 * 1000000 = 7424600.
    EXPECT_EQ(d.Point().x, 7424600);
    EXPECT_EQ(d.Point().y, 43738400);
    EXPECT_EQ(d.Point().name, "Quai Antoine 1er, Monaco");
    EXPECT_TRUE(d.Point().exact);
    Entries rows;
    // The list is copied while the dialog runs and compared afterwards, so a failed comparison
    // does not cut the script short.
    Check([&] { rows = d.InfoList()->Entries(); });
    TapRow(d, 1);
    Check([&] {
        ASSERT_FALSE(d.DetailList()->Entries().empty());
        EXPECT_EQ(d.DetailList()->Entries()[0][0], "Camera Tunnel");
    });
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Monaco");
    EXPECT_EQ(rows[1][1], "6");
    // The coordinate row comes last, after the two records, with "-1" in its second column where
    // the rows of objects have a category's number.
    EXPECT_EQ(rows[2], (ListEntry{"X: E 7.424600°\r\nY: N 43.738400°", "-1"}));
}

// A POI without a name goes by its kind, in the list and at the head of
// its details; one of a kind the catalogue does not know has nothing to go
// by.
TEST_F(MapPointActionDlgTest, APoiWithoutANameGoesByItsKind) {
    MapInfoRecord unnamed = Poi(kInfoMapPoi);
    unnamed.texts[3].clear();
    MapInfoRecord unknown = Poi(kInfoUserPoi);
    unknown.id = 78;
    // The fake catalogue knows 4711 and not 999, so this second POI, whose name is cleared as
    // well, has no kind to stand in for the name and its row stays blank.
    unknown.texts[1] = "999";
    unknown.texts[3].clear();
    services.records = {unnamed, unknown};
    MapPointActionDlg d(services, settings);
    Open(d);
    Entries rows, details;
    Check([&] { rows = d.InfoList()->Entries(); });
    TapRow(d, 0);
    Check([&] { details = d.DetailList()->Entries(); });
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Speed camera");
    EXPECT_EQ(rows[1][0], "");
    ASSERT_GE(details.size(), 2u);
    EXPECT_EQ(details[0][0], "Speed camera");
    EXPECT_EQ(details[1][0], "Speed camera");  // the kind's own row follows
}

// Tapping the coordinate row must leave the list in view without details. BackBack then closes the
// pop-up at once with kEndBack, which also shows that no details were open, as it would have
// returned to the list from those.
TEST_F(MapPointActionDlgTest, AnEmptyMapLeavesOnlyTheCoordinateRowWhichOpensNothing) {
    MapPointActionDlg d(services, settings);
    Open(d);
    size_t rows = 0;
    Check([&] { rows = d.InfoList()->Entries().size(); });
    TapRow(d, 0);
    Check([&] {
        EXPECT_TRUE(d.InfoList()->IsVisible());
        EXPECT_FALSE(d.DetailList()->IsVisible());
    });
    // Back from the list closes.
    Tap(d, "BackBack");
    EXPECT_EQ(Run(d), Dialog::kEndBack);
    EXPECT_EQ(rows, 1u);
    EXPECT_TRUE(services.log.empty());
}

TEST_F(MapPointActionDlgTest, ChoosingARecordShowsItsDetailsAndItsButtons) {
    // A record with gaps. The unknown subcategory drops the kind's row and the km/h, and the
    // missing telephone drops its row. The remaining rows keep their numbers, so the second column
    // reads 0, 1, 2, 4, 5. The street keeps the blank that would stand before the house number.
    MapInfoRecord speedless = Poi(kInfoUserPoi);
    speedless.texts[1] = "12";  // a subcategory the catalogue lacks
    speedless.texts[5] = "";    // no house number
    speedless.texts[8] = "";    // no telephone
    // For each kind of record the table gives the detail rows and the buttons that must and must
    // not show. A map POI can be navigated to, a user POI also edited and deleted, an event has
    // its own two buttons, and a GPS-log point has the log's buttons in place of the toolbar.
    const struct {
        const char* name;
        MapInfoRecord record;
        Entries details;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {"POI with a speed value",
         Poi(kInfoMapPoi),
         {{"Camera Tunnel", "0", "Fixed camera"},
          {"Speed camera", "0", "902"},
          {"Boulevard Louis II 12", "1"},
          {"98000 Monaco", "2"},
          {"+377 555 0101", "3"},
          {"50 km/h", "4"},
          {"www.example.mc", "5"}},
         {"End", "Via", "List2"},
         {"AddEvent", "Edit", "Delete", "DeleteEvent", "List1"}},
        {"user POI without subcategory, house number or telephone",
         speedless,
         {{"Camera Tunnel", "0", "Fixed camera"},
          {"Boulevard Louis II ", "1"},
          {"98000 Monaco", "2"},
          {"50", "4"},
          {"www.example.mc", "5"}},
         {"End", "Edit", "Delete"},
         {"AddEvent", "DeleteEvent"}},
        {"traffic event",
         TrafficEvent(1),
         {{"Kind\nLane closed", "0", "11430"},
          {"From: 13.12.2026  8:00"},
          {"Until: 24.12.2026  18:00"},
          {"Length: 3 m"},
          {"", "8", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
          {"Daily\n7:00-17:30"},
          {"Queue\n15 min"},
          {"Description\nLength"}},
         {"DeleteEvent", "EditEvent"},
         {"End", "Via", "Via_Near", "AddEvent", "List1"}},
        {"other object",
         {kInfoClass4, 4, {"", "Harbour wall", "", "Stone"}, 0},
         {{"Harbour wall", "71"}, {"Stone", "74"}},
         {"End", "AddEvent"},
         {"List1"}},
        {"GPS-log point",
         LogPoint("7424600", "43738400"),
         {{"X: E 7.424600°\r\nY: N 43.738400°", "61"},
          {"14-12-2026", "62"},
          {"08:05:09", "63"},
          {"48 km/h", "64"},
          {"-3 m", "65"},
          {"271", "66"}},
         {"List2", "LogOff", "HistVel", "HistHeight", "LogInfo"},
         {"List1", "End", "Via", "Via_Near", "AddEvent", "Edit", "Delete", "ToolBar"}},
        {"GPS-log point on the prime meridian and the equator",
         LogPoint("0", "0"),
         {{"X: W 0.000000°\r\nY: S 0.000000°", "61"},
          {"14-12-2026", "62"},
          {"08:05:09", "63"},
          {"48 km/h", "64"},
          {"-3 m", "65"},
          {"271", "66"}},
         {"LogOff", "HistVel", "HistHeight", "LogInfo"},
         {"ToolBar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A single record, so row 0 is the record under test and row 1 the coordinates.
        services.records = {c.record};
        MapPointActionDlg d(services, settings);
        Open(d);
        TapRow(d, 0);
        Check([&] {
            EXPECT_EQ(d.SelectedRow(), 0);
            EXPECT_EQ(d.DetailList()->Entries(), c.details);
            EXPECT_EQ(d.DetailList()->CurrentRow(), 0);
            for (const char* name : c.shown) EXPECT_TRUE(Visible(d, name)) << name;
            for (const char* name : c.hidden) EXPECT_FALSE(Visible(d, name)) << name;
        });
        // Back shows the list with the first buttons again.
        Tap(d, "BackBack");
        // Going back must undo the whole switch. A button left over from the details would act
        // although no record is selected any more, which the row of -1 stands for.
        Check([&] {
            EXPECT_EQ(d.SelectedRow(), -1);
            for (const char* name : {"List1", "End", "Via", "AddEvent"})
                EXPECT_TRUE(Visible(d, name)) << name;
            for (const char* name : {"List2", "Edit", "Delete", "DeleteEvent", "EditEvent",
                                     "LogOff", "HistVel", "HistHeight", "LogInfo"})
                EXPECT_FALSE(Visible(d, name)) << name;
        });
        EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    }
}

// The second tap can reach its row only if the first one left the list in place, so one run covers
// both kinds.
TEST_F(MapPointActionDlgTest, ATownOrRoadOpensNoDetails) {
    services.records = {Town(), {kInfoRoad, 9, {"Rue Grimaldi"}, 0}};
    MapPointActionDlg d(services, settings);
    Open(d);
    TapRow(d, 0);
    TapRow(d, 1);
    Check([&] {
        EXPECT_TRUE(d.InfoList()->IsVisible());
        EXPECT_FALSE(d.DetailList()->IsVisible());
    });
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
}

TEST_F(MapPointActionDlgTest, ThePhoneRowCallsTheNumber) {
    // No street: the rows are name, subcategory, town, telephone.
    services.records = {Poi(kInfoMapPoi)};
    services.records[0].texts[4] = "";
    services.records[0].texts[5] = "";
    MapPointActionDlg d(services, settings);
    Open(d);
    TapRow(d, 0);
    for (size_t row : {1, 3}) {  // the subcategory row calls nobody
        ui.Then([&d, row](UiHarness& h) {
            const auto& rows = d.DetailList()->Rows();
            ASSERT_GT(rows.size(), row);
            TapOn(h, rows[row]);
        });
    }
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    // Exactly one entry, although two rows were tapped: the tap on the kind's row must not dial.
    EXPECT_EQ(services.log, Log{"dial +377 555 0101"});
}

TEST_F(MapPointActionDlgTest, EndMakesThePointTheDestinationAfterTheQuestions) {
    const std::string remember = "remember 2 7424600 43738400 Quai Antoine 1er, Monaco";
    // An accepted destination always gives the same order here: old points cleared, place
    // remembered, destination set, calculation requested. Keeping the route logs nothing and
    // leaves the pop-up open. Without GPS the answer picks between "calculate simulated" and
    // "calculate", and the dialog ends with 0 either way.
    const struct {
        const char* name;
        bool route;
        bool alert;
        int replaceAnswer;  // -1: not asked; 0 yes; 1 no
        bool gps;
        int simulateAnswer;  // -1: not asked
        int code;
        Log log;
    } cases[] = {
        {"no route",
         false,
         true,
         -1,
         true,
         -1,
         0,
         {"clear", remember, "destination 7424600 43738400 exact", "calculate"}},
        {"route replaced",
         true,
         true,
         0,
         true,
         -1,
         0,
         {"clear", remember, "destination 7424600 43738400 exact", "calculate"}},
        {"route kept", true, true, 1, true, -1, Dialog::kEndWindowClosed, {}},
        {"route, no alert",
         true,
         false,
         -1,
         true,
         -1,
         0,
         {"clear", remember, "destination 7424600 43738400 exact", "calculate"}},
        {"no GPS, simulated",
         false,
         true,
         -1,
         false,
         0,
         0,
         {"clear", remember, "destination 7424600 43738400 exact", "calculate simulated"}},
        {"no GPS, not simulated",
         false,
         true,
         -1,
         false,
         1,
         0,
         {"clear", remember, "destination 7424600 43738400 exact", "calculate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.log.clear();
        services.route = c.route;
        settings.SetInt(SettingSection::Automate, SettingKey::NewDestAlert, c.alert);
        settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, c.gps);
        MapPointActionDlg d(services, settings);
        Open(d);
        Tap(d, "End");
        std::string question;
        // The answers are queued after the tap, with the route question ahead of the simulation
        // question. A row with -1 queues no answer, as that question is not expected.
        if (c.replaceAnswer >= 0) Answer(c.replaceAnswer == 0, &question);
        if (c.simulateAnswer >= 0) Answer(c.simulateAnswer == 0);
        EXPECT_EQ(Run(d), c.code);
        EXPECT_EQ(services.log, c.log);
        if (c.replaceAnswer >= 0) {
            EXPECT_EQ(question, "A route is on the way. Navigate to the new destination instead?");
        }
    }
}

TEST_F(MapPointActionDlgTest, WithoutAutomaticCalculationNothingIsRequested) {
    MapPointActionDlg d(services, settings);
    // Set directly and not through Open, which would switch automatic calculation on. The last log
    // entry is then the destination, with no request after it.
    d.SetPoint({7.42, 43.73, 7.43, 43.74}, 7.4246, 43.7384);
    Tap(d, "End");
    EXPECT_EQ(Run(d), Dialog::kEndOk);
    EXPECT_EQ(services.log.back(), "destination 7424600 43738400 exact");
}

TEST_F(MapPointActionDlgTest, ViaPointsNeedARouteAndCloseEvenWhenRefused) {
    // The via point is added before the place is remembered, the reverse of the destination's
    // order, because a refused point must not be remembered. Without a start the point is added
    // and remembered but nothing is calculated, and the dialog still ends with OK.
    const struct {
        const char* name;
        const char* button;
        bool refused;
        bool startSet;
        Log log;
    } cases[] = {
        {"exact",
         "Via",
         false,
         true,
         {"via 7424600 43738400 exact", "remember 2 7424600 43738400 Quai Antoine 1er, Monaco",
          "calculate"}},
        {"near",
         "Via_Near",
         false,
         true,
         {"via 7424600 43738400 near", "remember 2 7424600 43738400 Quai Antoine 1er, Monaco",
          "calculate"}},
        // Refused: nothing remembered or calculated, and the dialog ends as
        // after going back.
        {"ninth refused", "Via", true, true, {"via 7424600 43738400 exact"}},
        {"no start",
         "Via_Near",
         false,
         false,
         {"via 7424600 43738400 near", "remember 2 7424600 43738400 Quai Antoine 1er, Monaco"}},
    };
    services.route = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.log.clear();
        services.refuseVia = c.refused;
        services.startSet = c.startSet;
        MapPointActionDlg d(services, settings);
        Open(d);
        Tap(d, c.button);
        EXPECT_EQ(Run(d), c.refused ? Dialog::kEndBack : Dialog::kEndOk);
        EXPECT_EQ(services.log, c.log);
    }

    // Second half, without a route: both buttons are visible but disabled, and tapping them
    // neither logs a request nor closes the pop-up.
    services.route = false;
    services.log.clear();
    MapPointActionDlg d(services, settings);
    Open(d);
    Check([&] {
        EXPECT_FALSE(Control(d, "Via")->IsEnabled());
        EXPECT_FALSE(Control(d, "Via_Near")->IsEnabled());
    });
    Tap(d, "Via");
    Tap(d, "Via_Near");
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    EXPECT_TRUE(services.log.empty());
}

TEST_F(MapPointActionDlgTest, GoingBackClosesWithTheClosingAnimationARouteActionWithout) {
    constexpr int kClosingKind = 7;
    // Animation has to be switched on in the settings, made known to the dialog class, and given
    // double buffering. The fixture's destructor takes the settings pointer back.
    settings.SetInt(SettingSection::SoundVideo, SettingKey::DlgSwap, 1);
    Dialog::SetSettings(&settings);
    ui.SetDoubleBuffered(true);
    for (const auto& [button, code, animated] :
         {std::tuple{"BackBack", Dialog::kEndBack, true}, {"End", Dialog::kEndOk, false}}) {
        SCOPED_TRACE(button);
        Dialog opener;
        int ended = -1;
        bool closing = false;
        // A structured binding is captured by copy: clang before 16 cannot
        // capture one by reference.
        ui.Then([&, button = button](UiHarness& h) {
            MapPointActionDlg d(services, settings);
            Open(d);
            h.Wait(20);  // the opening animation takes no input
            Tap(d, button);
            ended = h.Run(d);
            // Drops the frames recorded up to here, those of the opening among them. What the
            // opener's next step finds was drawn after the pop-up's run had ended.
            h.ClearSwapFrames();
        });
        ui.Wait(3).Then([&](UiHarness& h) {
            // One frame of the closing kind is enough. For End there must be none, since a route
            // action closes without the animation.
            for (const UiHarness::SwapFrame& f : h.SwapFrames())
                closing = closing || f.kind == kClosingKind;
            opener.OnWindowClose();
        });
        ui.Run(opener);
        EXPECT_EQ(ended, code);
        EXPECT_EQ(closing, animated);
    }
}

TEST_F(MapPointActionDlgTest, ADeletedUserPoiLeavesTheRepickedList) {
    services.records = {Town(), Poi(kInfoUserPoi)};
    // The order matters: answering yes removes the record from the fake, so the case with no has
    // to come first while the POI is still there.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        services.log.clear();
        services.views.clear();
        MapPointActionDlg d(services, settings);
        Open(d);
        TapRow(d, 1);
        Tap(d, "Delete");
        std::string question;
        Answer(yes, &question);
        Entries rows;
        Check([&] {
            rows = d.InfoList()->Entries();
            EXPECT_EQ(d.InfoList()->IsVisible(), yes);
            EXPECT_EQ(Visible(d, "Delete"), !yes);
        });
        EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
        EXPECT_EQ(question, "Delete this point of interest?");
        if (yes) {
            EXPECT_EQ(services.log, Log{"delete poi 77"});
            // Two picks after a yes: one on opening and one after the deletion. The list is then
            // down to the town and the coordinates. After a no, the details stay open and the
            // point is not picked again.
            EXPECT_EQ(services.views.size(), 2u);
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0][0], "Monaco");
        } else {
            EXPECT_TRUE(services.log.empty());
            EXPECT_EQ(services.views.size(), 1u);
        }
    }
}

TEST_F(MapPointActionDlgTest, DeletingAnEventByItsRecordSplitsTheIdIntoItsTwoWords) {
    // The id is 7 in the high word and 0x89ABCDEF in the low one, which is 2309737967. The low
    // word has its top bit set, so treating it as signed would show up as a different number in
    // the log.
    services.records = {TrafficEvent((int64_t(7) << 32) | 0x89ABCDEF)};
    MapPointActionDlg d(services, settings);
    Open(d);
    TapRow(d, 0);
    Tap(d, "DeleteEvent");
    Answer(true);
    Check([&] { EXPECT_TRUE(d.InfoList()->IsVisible()); });
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    EXPECT_EQ(services.log, Log{"delete event 2309737967 7"});
    EXPECT_EQ(services.views.size(), 2u);
}

// EditEvent is there only with an editor; it edits the chosen row's event
// (or the warning's), and what the editor ends with decides what follows:
// saved, the point is picked again; closed to the map, so is the pop-up.
TEST_F(MapPointActionDlgTest, EditEventRunsTheEditorOnTheChosenEvent) {
    // The picks column counts how often the map was asked: 1 is the opening alone, 2 means the
    // point was picked again after the editor saved. Leaving the editor with back changes nothing,
    // and the pop-up stays open.
    const struct {
        int editorCode;
        bool warning;
        int endCode;
        size_t picks;
    } cases[] = {
        {Dialog::kEndOk, false, Dialog::kEndWindowClosed, 2},
        {Dialog::kEndBack, false, Dialog::kEndWindowClosed, 1},
        {Dialog::kEndBackToMap, false, Dialog::kEndBackToMap, 1},
        {Dialog::kEndOk, true, Dialog::kEndWindowClosed, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.editorCode) + (c.warning ? " warning" : ""));
        services.records = {Town(), TrafficEvent(42)};
        services.log.clear();
        services.views.clear();
        services.editorCode = c.editorCode;
        MapPointActionDlg d(services, settings);
        if (c.warning) {
            d.mode = MapPointActionDlg::kModeWarning;
            // The last two arguments are the low and high words of the event's id, so 42 and 0
            // name the event with id 42. In this mode its details open without a tap on a row.
            d.SetPointWithBox(7.4246, 43.7384, 42, 0);
        } else {
            Open(d);
            TapRow(d, 1);
        }
        Check([&] { EXPECT_TRUE(Control(d, "EditEvent")->IsEnabled()); });
        Tap(d, "EditEvent");
        EXPECT_EQ(Run(d), c.endCode);
        EXPECT_EQ(services.log, Log{"edit event 42"});
        EXPECT_EQ(services.views.size(), c.picks);
    }
    // With no editor the button is still found but must be disabled.
    services.editorCode = -1;
    services.records = {TrafficEvent(42)};
    MapPointActionDlg d(services, settings);
    Open(d);
    TapRow(d, 0);
    Check([&] { EXPECT_FALSE(Control(d, "EditEvent")->IsEnabled()) << "no editor"; });
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
}

TEST_F(MapPointActionDlgTest, AWarningShowsItsEventAndEndsWithSixOnceDeleted) {
    services.records = {Town(), TrafficEvent(99)};
    services.records[1].texts[2] = "1604";  // "Length", no number in it
    // Read while the dialog lives: it is gone once the warning ends.
    bool list1Found = false, list1Visible = true;
    Entries details;
    bool backVisible = false;
    // RunTrafficWarningActions makes its own dialog, so the test reaches it as the topmost one and
    // copies what it needs into locals.
    ui.Then([&](UiHarness& h) {
        auto* d = dynamic_cast<MapPointActionDlg*>(h.TopDialog());
        ASSERT_NE(d, nullptr);
        UiElement* list1 = Control(*d, "List1");
        // Found and visible are kept apart, so that a missing button does not pass for a hidden
        // one.
        list1Found = list1 != nullptr;
        list1Visible = list1Found && list1->IsVisible();
        details = d->DetailList()->Entries();
        backVisible = Visible(*d, "DeleteEvent") && Visible(*d, "EditEvent") && !Visible(*d, "End");
        const RectD box = d->ViewRect();
        // The searched box reaches 0.00001 degrees to each side of the point: 7.4246 gives 7.42459
        // to 7.42461. The tolerance allows for rounding in the arithmetic.
        EXPECT_NEAR(box.x0, 7.42459, 1e-9);
        EXPECT_NEAR(box.y0, 43.73839, 1e-9);
        EXPECT_NEAR(box.x1, 7.42461, 1e-9);
        EXPECT_NEAR(box.y1, 43.73841, 1e-9);
        TapOn(h, Control(*d, "DeleteEvent"));
    });
    std::string question;
    Answer(true, &question);
    EXPECT_EQ(RunTrafficWarningActions(services, settings, 7.4246, 43.7384, 5, 6),
              MapPointActionDlg::kEndEventDeleted);
    ASSERT_TRUE(list1Found);
    EXPECT_FALSE(list1Visible);
    // A warning shows a shorter form than the normal details: no captions, no hours, no schedule,
    // window or queue.
    EXPECT_EQ(details, (Entries{{"Lane closed", "0", "11430"},
                                {"From: 13.12.2026"},
                                {"Until: 24.12.2026"},
                                {"Length"}}));
    EXPECT_TRUE(backVisible);
    EXPECT_EQ(question, "Delete this traffic event?");
    // The words given to the call, 5 and 6, are what gets deleted, although the record found there
    // has id 99.
    EXPECT_EQ(services.log, Log{"delete event 5 6"});
}

// In this mode there is no list to return to: declining the deletion leaves the details open, and
// a single BackBack then closes with kEndBack. In the normal mode the same button would first go
// back to the list.
TEST_F(MapPointActionDlgTest, InWarningModeBackClosesFromTheDetails) {
    services.records = {TrafficEvent(99)};
    MapPointActionDlg d(services, settings);
    d.mode = MapPointActionDlg::kModeWarning;
    d.SetPointWithBox(7.4246, 43.7384, 5, 6);
    Tap(d, "DeleteEvent");
    Answer(false);
    Check([&] { EXPECT_TRUE(d.DetailList()->IsVisible()); });
    Tap(d, "BackBack");
    EXPECT_EQ(Run(d), Dialog::kEndBack);
    EXPECT_TRUE(services.log.empty());
}

// If no traffic event is found at the point, the warning falls back to the ordinary list, here the
// town and the coordinate row.
TEST_F(MapPointActionDlgTest, AWarningWhoseEventIsGoneListsWhatIsThere) {
    services.records = {Town()};
    MapPointActionDlg d(services, settings);
    d.mode = MapPointActionDlg::kModeWarning;
    d.SetPointWithBox(7.4246, 43.7384, 5, 6);
    Check([&] {
        EXPECT_TRUE(d.InfoList()->IsVisible());
        EXPECT_EQ(d.InfoList()->Entries().size(), 2u);
    });
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
}

TEST_F(MapPointActionDlgTest, TheAddMenuKeepsThePointAsAFavouriteUnderTheTypedOrDefaultName) {
    // With two favourites the default name is "3", and the keyboard is opened with it in each
    // case. An accepted but empty text falls back to that name. Code 1 returns to the pop-up, and
    // code 3 passes on as back to the map.
    const struct {
        const char* name;
        int code;
        std::string typed;
        int endCode;
        std::string added;
    } cases[] = {
        {"typed", 0, "Quay", Dialog::kEndBack, "Quay"},
        {"empty: the default name", 0, "", Dialog::kEndBack, "3"},
        {"back: nothing added, the pop-up stays", 1, "", Dialog::kEndWindowClosed, ""},
        {"back to the map", 3, "", Dialog::kEndBackToMap, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFavourites(2, 50);
        services.log.clear();
        services.entered.clear();
        services.typed = {{c.code, c.typed}};
        MapPointActionDlg d(services, settings);
        Open(d);
        Log menu;
        Tap(d, "AddEvent");
        Choose(0, &menu);
        EXPECT_EQ(Run(d), c.endCode);
        // Without a user-POI store only the favourite is offered.
        EXPECT_EQ(menu, Log{"Add to favourites"});
        EXPECT_EQ(services.entered, Log{"3"});
        // A second list opened from the same folder shows what was written to disk, whether a
        // favourite was added or not.
        FavouritesList reread("\\SDMMC\\Trovika", false, nullptr);
        if (c.added.empty()) {
            EXPECT_EQ(reread.GetCount(), 2);
            EXPECT_TRUE(services.log.empty());
        } else {
            ASSERT_EQ(reread.GetCount(), 3);
            EXPECT_GE(reread.FindByName(c.added), 0) << c.added;
            // A favourite is remembered with kind 3, where a destination or via point uses 2, and
            // under the name it was really stored with.
            EXPECT_EQ(services.log, Log{"remember 3 7424600 43738400 " + c.added});
        }
    }
}

TEST_F(MapPointActionDlgTest, AFullFavouritesListIsToldAndTheMenuOffersNoTrafficEventWithoutAnEditor) {
    // Two favourites and room for two, so the list is full. The message takes the place of the
    // keyboard, and the pop-up stays open once it is confirmed. The editor code keeps its -1,
    // which is why the menu has a single entry.
    MakeFavourites(2, 2);
    services.records = {{kInfoRoad, 5, {"Boulevard Louis II"}, 0}};
    MapPointActionDlg d(services, settings);
    Open(d);
    Log menu;
    std::string message;
    Tap(d, "AddEvent");
    Choose(0, &menu);
    Answer(true, &message);
    Check([&] { EXPECT_TRUE(d.InfoList()->IsVisible()); });
    EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    EXPECT_EQ(menu, Log{"Add to favourites"});
    EXPECT_EQ(message, "The list of favourites is full.");
    EXPECT_TRUE(services.entered.empty());
}

TEST_F(MapPointActionDlgTest, AWarningsDescriptionIsATemplateOfAKnownText) {
    // The text id goes into entry 2 of the record and the number into entry 11. Text 57 with 3
    // gives "Delete the favourite 3?". The id 4294967353 is 2^32 + 57, so cutting it to 32 bits
    // would wrongly find text 57.
    const struct {
        const char* name;
        std::string textId;
        std::string number;
        Entries description;
    } cases[] = {
        {"placeholder filled literally", "57", "3", {{"Delete the favourite 3?"}}},
        {"no number: no description", "57", "0", {}},
        {"text id past 32 bits is not wrapped onto text 57", "4294967353", "3", {}},
        {"negative text id", "-57", "3", {}},
        {"no such text", "99999", "3", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.records = {TrafficEvent(99)};
        services.records[0].texts[2] = c.textId;
        services.records[0].texts[11] = c.number;
        MapPointActionDlg d(services, settings);
        d.mode = MapPointActionDlg::kModeWarning;
        d.SetPointWithBox(7.4246, 43.7384, 5, 6);
        Entries details;
        Check([&] { details = d.DetailList()->Entries(); });
        Run(d);
        ASSERT_GE(details.size(), 3u);
        // The first three rows are the event and its two dates. The description is whatever
        // follows, and nothing follows when it cannot be made.
        EXPECT_EQ(Entries(details.begin() + 3, details.end()), c.description);
    }
}

TEST_F(MapPointActionDlgTest, SampleTimesGetALeadingZeroInEachFieldBelowTen) {
    // A time is packed as hour, minute and second in steps of 8 bits: 8 << 16 | 5 << 8 | 9 is
    // 525577 and reads 08:05:09. Ten is the first value without a zero in front, which the third
    // row checks in the hour and the second.
    const struct {
        int32_t packed;
        const char* label;
    } cases[] = {
        {0, "00:00:00"},
        {8 << 16 | 5 << 8 | 9, "08:05:09"},
        {10 << 16 | 9 << 8 | 10, "10:09:10"},
        {23 << 16 | 59 << 8 | 59, "23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapPointActionDlg::PackedTimeLabel(c.packed), c.label);
}

TEST_F(MapPointActionDlgTest, ADiagramStandsInForTheDetailsUntilBackAndASecondBackListsAgain) {
    // Each sample is a value followed by its packed time. The speeds run from 0 to 52 in three
    // samples; the heights start below zero, so a minimum fixed at 0 would be noticed.
    services.speeds = {
        {0, 8 << 16 | 5 << 8 | 9}, {48, 8 << 16 | 5 << 8 | 10}, {52, 8 << 16 | 6 << 8}};
    services.heights = {{-3, 8 << 16 | 5 << 8 | 9}, {12, 8 << 16 | 5 << 8 | 10}};
    const struct {
        const char* button;
        int32_t count, minimum, maximum;
        bool altitudes;
    } cases[] = {{"HistVel", 3, 0, 52, false}, {"HistHeight", 2, -3, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        services.records = {Town(), LogPoint("7424600", "43738400")};
        services.log.clear();
        MapPointActionDlg d(services, settings);
        Open(d);
        TapRow(d, 1);
        // Twice: each press reads the log again and starts the diagram anew.
        for (int i = 0; i < 2; ++i) {
            Tap(d, c.button);
            Check([&] {
                // The two diagrams share the same place, so the test also checks that the other
                // one is hidden.
                DiagramView* shown = c.altitudes ? d.HeightDiagram() : d.VelocityDiagram();
                DiagramView* other = c.altitudes ? d.VelocityDiagram() : d.HeightDiagram();
                EXPECT_TRUE(d.DiagramShown());
                EXPECT_TRUE(shown->IsVisible());
                EXPECT_FALSE(other->IsVisible());
                EXPECT_EQ(shown->ValueCount(), c.count);
                EXPECT_EQ(shown->Minimum(), c.minimum);
                EXPECT_EQ(shown->Maximum(), c.maximum);
                EXPECT_GT(shown->Width(), 100);
                for (const char* name : {"List1", "List2", "LogOff", "HistVel", "LogInfo"})
                    EXPECT_FALSE(Visible(d, name)) << name;
            });
            Tap(d, "BackBack");
            Check([&] {
                EXPECT_FALSE(d.DiagramShown());
                EXPECT_FALSE(d.VelocityDiagram()->IsVisible());
                EXPECT_FALSE(d.HeightDiagram()->IsVisible());
                for (const char* name : {"List2", "LogOff", "HistVel", "HistHeight", "LogInfo"})
                    EXPECT_TRUE(Visible(d, name)) << name;
                // The details must still hold their six rows, the coordinates and five texts,
                // since the diagram covers them and does not replace them.
                EXPECT_EQ(d.DetailList()->Entries().size(), 6u);
            });
        }
        // From the details it takes two more presses: this one returns to the list and the next
        // closes the pop-up.
        Tap(d, "BackBack");
        Check([&] { EXPECT_TRUE(Visible(d, "List1")); });
        Tap(d, "BackBack");
        EXPECT_EQ(Run(d), Dialog::kEndBack);
        const std::string read = c.altitudes ? "heights" : "speeds";
        // One read for each of the two presses, and only of the series asked for: the second press
        // does not reuse the first one's data.
        EXPECT_EQ(services.log, (Log{read, read}));
    }
}

TEST_F(MapPointActionDlgTest, TheSummaryShowsSevenCaptionedLinesAndTheLogsName) {
    const SkinManager* skin = SkinManager::Current();
    ASSERT_NE(skin, nullptr);
    // The log gives eight values but seven are shown. The fourth, the duration, is left out, so
    // caption 1465 stands before "21 km/h" and not before "0 h 34 m 51 s". The captions are taken
    // from the skin, which keeps the expected text in step with it.
    const struct {
        const char* name;
        std::vector<std::string> summary;
        std::string logName;
        std::string text;
    } cases[] = {
        {"a log",
         {"2026.12.14 8:5:9", "2026.12.14 8:40:0", "12.3 km", "0 h 34 m 51 s", "21 km/h", "30 km/h",
          "64 km/h", "2092"},
         "drive.glog",
         // The duration is not shown.
         skin->GetText(1462) + "2026.12.14 8:5:9\r\n" + skin->GetText(1463) +
             "2026.12.14 8:40:0\r\n" + skin->GetText(1464) + "12.3 km\r\n" + skin->GetText(1465) +
             "21 km/h\r\n" + skin->GetText(1466) + "30 km/h\r\n" + skin->GetText(1467) +
             "64 km/h\r\n" + skin->GetText(1468) + "2092\r\n"},
        {"no log: no text, the view still switches", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.records = {LogPoint("7424600", "43738400")};
        services.summary = c.summary;
        services.logName = c.logName;
        MapPointActionDlg d(services, settings);
        Open(d);
        TapRow(d, 0);
        Tap(d, "LogInfo");
        Check([&] {
            // The summary uses the same switch as the diagrams, so DiagramShown is true here as
            // well, even when the log is empty and both labels have no text.
            EXPECT_TRUE(d.DiagramShown());
            EXPECT_TRUE(d.LogSummaryLabel()->IsVisible());
            EXPECT_TRUE(d.LogTitleLabel()->IsVisible());
            EXPECT_EQ(d.LogSummaryLabel()->Text(), c.text);
            EXPECT_EQ(d.LogTitleLabel()->Text(), c.logName);
            // The title row beside BackBack, the text below it.
            EXPECT_EQ(d.LogTitleLabel()->Y(), 0);
            EXPECT_GT(d.LogSummaryLabel()->Y(), 0);
            EXPECT_EQ(d.LogSummaryLabel()->Width(), d.InfoList()->Width());
            for (const char* name : {"List2", "LogOff", "HistVel", "LogInfo"})
                EXPECT_FALSE(Visible(d, name)) << name;
        });
        // A relayout (a skin change) keeps the track-log buttons hidden.
        Check([&] {
            // A new layout places the controls again and could bring the buttons back over the
            // summary, so their state is checked right after it.
            d.Relayout(true);
            EXPECT_FALSE(Visible(d, "LogInfo"));
        });
        Tap(d, "BackBack");
        Check([&] {
            EXPECT_FALSE(d.LogSummaryLabel()->IsVisible());
            EXPECT_FALSE(d.LogTitleLabel()->IsVisible());
            EXPECT_TRUE(Visible(d, "List2"));
            EXPECT_TRUE(Visible(d, "LogInfo"));
        });
        EXPECT_EQ(Run(d), Dialog::kEndWindowClosed);
    }
}

TEST_F(MapPointActionDlgTest, LogOffEmptiesTheLogPathTellsTheMapAndCloses) {
    settings.SetString(SettingSection::GPSLogger, SettingKey::LogPath, "\\SDMMC\\Logs\\a.glog");
    KeyChanges changes;
    // Added after the path was set, so that first change is not recorded and the list holds what
    // LogOff itself caused.
    settings.AddObserver(&changes);
    services.records = {LogPoint("7424600", "43738400")};
    MapPointActionDlg d(services, settings);
    Open(d);
    TapRow(d, 0);
    Tap(d, "LogOff");
    EXPECT_EQ(Run(d), Dialog::kEndBack);
    // The observer is a local and goes away before the settings do, so it has to be taken off the
    // list here.
    settings.RemoveObserver(&changes);
    EXPECT_EQ(settings.GetString(SettingSection::GPSLogger, SettingKey::LogPath), "");
    // Exactly one key is announced, the log path. A second entry would mean that LogOff touched
    // another setting.
    EXPECT_EQ(changes.heard, (std::vector<std::pair<int32_t, int32_t>>{
                                 {SettingSection::GPSLogger, SettingKey::LogPath}}));
    EXPECT_TRUE(services.log.empty());
}

TEST_F(MapPointActionDlgTest, TheAddMenuOffersATrafficEventOnTheRoadThere) {
    const MapPointServices::PickedRoad road{17, 2, 4711, 742460, 4373840};
    // The entry needs both an editor and a road at the point. In the last row the editor exists
    // and would end with back to the map, so if it were opened by mistake the end code would give
    // it away.
    const struct {
        const char* name;
        bool onRoad;
        int editorCode;
        Log menu;
        int endCode;
    } cases[] = {
        {"stored: back to the map", true, Dialog::kEndBackToMap,
         Log{"Add to favourites", "Traffic event"}, Dialog::kEndBackToMap},
        {"editor left: the pop-up stays", true, Dialog::kEndBack,
         Log{"Add to favourites", "Traffic event"}, Dialog::kEndWindowClosed},
        {"no road: not offered", false, Dialog::kEndBackToMap, Log{"Add to favourites"},
         Dialog::kEndWindowClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFavourites(1, 50);
        services.log.clear();
        services.road.reset();
        if (c.onRoad) services.road = road;
        services.editorCode = c.editorCode;
        MapPointActionDlg d(services, settings);
        Open(d);
        Log menu;
        Tap(d, "AddEvent");
        if (c.onRoad) {
            Choose(1, &menu);
        } else {
            // Without a road the menu has one entry, and choosing it would start adding a
            // favourite. The step therefore notes the texts and closes the menu with back, which
            // leaves the pop-up open.
            ui.Then([&menu](UiHarness& h) {
                auto* top = dynamic_cast<ChoiceListDlg*>(h.TopDialog());
                ASSERT_NE(top, nullptr);
                for (ListRow* r : top->List()->Rows())
                    menu.push_back(static_cast<ChoiceRow*>(r)->TextLabel()->Text());
                top->SetEndCode(Dialog::kEndBack);
                top->Close();
            });
        }
        EXPECT_EQ(Run(d), c.endCode);
        EXPECT_EQ(menu, c.menu);
        // The road's two id words, its link and the position reach the editor unchanged and in
        // this order. With no road nothing may be logged.
        EXPECT_EQ(services.log, c.onRoad ? Log{"new event 17 2 4711 742460 4373840"} : Log{});
    }
}

}  // namespace
