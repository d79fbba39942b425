// Actions on points and places as the program's own start-up sets them up on
// the demo device (the kit skin, the Monaco map set compiled from the
// extract): a traffic warning on the map screen during a simulated drive,
// held presses on the map, and a favourite renamed through the program's
// keyboard. The frames are kept in build/app-shots.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/DateTime.h"
#include "base/Location.h"
#include "base/TimerQueue.h"
#include "dialogs/AddUserPoiDlg.h"
#include "dialogs/ChoiceListDlg.h"
#include "dialogs/FavMainDlg.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/MapPointActionDlg.h"
#include "graphics/Bitmap.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapPicker.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"
#include "mapdata/Rect.h"
#include "mapdata/Route.h"
#include "maprender/TrafficJamLayer.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/PoiList.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "platform/window.h"
#include "routing/TrafficFiles.h"
#include "routing/TrafficInfoManager.h"
#include "routing/UserTrafficStore.h"
#include "search/FavouritesList.h"
#include "search/PoiCategories.h"
#include "search/UserPoiLayer.h"
#include "search/UserPoiManager.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogLooks.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/ScrollBar.h"

namespace {

// The program's loop for `seconds` of real time (the simulated drive runs on
// its timers), or until `until` answers true; answers whether it did. Like
// a dialog's own loop it steps the top dialog's swap animation, which
// keeps the dialog from input until it ends (the map screen's, when a
// pop-up closes over it).
bool RunLoopFor(double seconds, const std::function<bool()>& until) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        Application::Current()->timers->Dispatch();
        MainWindow::Main()->Idle();
        if (Dialog* top = MainWindow::Main()->TopDialog(); top && top->SwapAnimationKind() != 0)
            top->StepSwapAnimation();
        if (until()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return until();
}

// The rows of the map screen's warning column that are shown.
std::vector<UiElement*> ShownRows(const PoiList& list) {
    std::vector<UiElement*> shown;
    for (UiElement* row : list.Children()) {
        if (row->IsVisible() && row->Id() >= PoiList::kFirstRowId) shown.push_back(row);
    }
    return shown;
}

// The element of the id under `root`, searched depth first; null when none.
UiElement* FindById(UiElement* root, int id) {
    for (UiElement* child : root->Children()) {
        if (child->Id() == id) return child;
        if (UiElement* found = FindById(child, id)) return found;
    }
    return nullptr;
}

// A pen tap in the middle of the element, through the dialog.
void Tap(Dialog& dialog, const UiElement* e) {
    const UiPoint at = e->GetAbsolutePos();
    const int x = at.x + e->Width() / 2, y = at.y + e->Height() / 2;
    dialog.DispatchPointerDown(1, x, y);
    MainWindow::Main()->Idle();
    dialog.DispatchPointerUp(1, x, y);
    MainWindow::Main()->Idle();
}

// A held press of the pen at (x, y) on the dialog, as a person opens a
// point's pop-up, and half a second for what it opens to settle.
void HoldPen(Dialog& dialog, int x, int y) {
    dialog.DispatchPointerDown(1, x, y);
    RunLoopFor(1.0, [] { return false; });
    dialog.DispatchPointerUp(1, x, y);
    RunLoopFor(0.5, [] { return false; });
}

// The map point's pop-up at (x, y) of the map screen, opened as a person
// does: one held press places the marker, one on the marker opens the
// pop-up. `act` runs on it once it takes the pen; a pop-up still on top
// after that goes back to the map. Answers whether it opened.
bool OnPointsPopup(MainViewDlg& main, int x, int y,
                   const std::function<void(MapPointActionDlg&)>& act) {
    WhenOnTop<MapPointActionDlg> popup(
        [](MapPointActionDlg& d) { return d.IsEnabled() && d.SwapAnimationKind() == 0; },
        [&](MapPointActionDlg& d) {
            act(d);
            if (MainWindow::Main()->TopDialog() == &d) {
                d.SetEndCode(Dialog::kEndBack);
                d.Close();
            }
        });
    for (int i = 0; i < 3 && !popup.done; ++i) HoldPen(main, x, y);
    return popup.done;
}

// A tap on the pop-up's button of the id when it shows, and half a second
// for what the tap opens.
void TapShown(MapPointActionDlg& d, int id) {
    UiElement* button = FindById(&d, id);
    if (button != nullptr && button->IsVisible()) Tap(d, button);
    RunLoopFor(0.5, [] { return false; });
}

// Each shown button of the pop-up that lies on a shown row of the list or
// on the list's scroll bar, as "Name on row 1" or "Name on the scroll bar".
std::vector<std::string> ButtonsOnTheList(MapPointActionDlg& d, const ListBox& list) {
    std::vector<std::pair<std::string, UiRect>> parts;
    for (size_t i = 0; i < list.Rows().size(); ++i) {
        const ListRow* row = list.Rows()[i];
        if (dialog_looks::Shows(row))
            parts.emplace_back("row " + std::to_string(i + 1), dialog_looks::VisibleRect(row));
    }
    if (const ScrollBar* bar = list.GetScrollBar(); bar && dialog_looks::Shows(bar))
        parts.emplace_back("the scroll bar", dialog_looks::VisibleRect(bar));
    std::vector<std::string> found;
    const std::function<void(UiElement*)> walk = [&](UiElement* e) {
        if (e == &list || !e->IsVisible()) return;
        const bool button =
            dynamic_cast<LabelButton*>(e) != nullptr || dynamic_cast<Button*>(e) != nullptr;
        if (button) {
            for (const auto& [what, rect] : parts) {
                const UiRect on = UiRect::Intersect(dialog_looks::VisibleRect(e), rect);
                if (!on.IsEmpty()) found.push_back(e->Name() + " on " + what);
            }
            return;
        }
        for (UiElement* child : e->Children()) walk(child);
    };
    walk(&d);
    return found;
}

// The shown, disabled buttons of the pop-up whose greyed look is not the
// shape of their enabled look. The kit's frames are rounded, so the corners
// of a button's box show the ground under it, enabled or not.
std::vector<std::string> SquaredDisabledButtons(MapPointActionDlg& d) {
    const auto painted = [&d] {
        Bitmap frame(d.Width(), d.Height());
        d.PaintTo(frame, {0, 0, d.Width(), d.Height()});
        return std::vector<uint32_t>(frame.Pixels(),
                                     frame.Pixels() + size_t(frame.width) * size_t(frame.height));
    };
    std::vector<std::string> found;
    const std::function<void(UiElement*)> walk = [&](UiElement* e) {
        if (!e->IsVisible()) return;
        const UiRect box = dialog_looks::AbsoluteRect(e);
        if (dynamic_cast<LabelButton*>(e) != nullptr && !e->IsEnabled() && box.width > 1 &&
            box.height > 1) {
            const std::vector<uint32_t> disabled = painted();
            e->SetEnabled(true);
            const std::vector<uint32_t> enabled = painted();
            e->SetEnabled(false);
            for (const auto& [x, y] : {std::pair{box.x, box.y},
                                       {box.x + box.width - 1, box.y},
                                       {box.x, box.y + box.height - 1},
                                       {box.x + box.width - 1, box.y + box.height - 1}}) {
                const size_t i = size_t(y) * size_t(d.Width()) + size_t(x);
                if ((disabled[i] & 0xFFFFFFu) != (enabled[i] & 0xFFFFFFu)) {
                    found.push_back(e->Name());
                    break;
                }
            }
        }
        for (UiElement* child : e->Children()) walk(child);
    };
    walk(&d);
    return found;
}

class PointActionsStartupTest : public DemoDeviceRun {};

// A simulated drive across Monaco with an accident the user entered on a
// road of its route ahead: the warning's row on the map screen opens the
// map-point pop-up on that event; deleting the event there takes the
// warning off the screen.
TEST_F(PointActionsStartupTest, ATappedWarningOpensItsEventAndDeletingItClearsTheWarning) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    const TrafficObjectId id = TrafficObjectId::User(UserTrafficStore::kFirstSlot);
    const int64_t key = int64_t(uint64_t(id.lo) | uint64_t(id.hi) << 32);
    bool warned = false, opened = false, asked = false, cleared = false, stillGone = false;
    bool eventBefore = false, eventAfter = true, deleteShown = false;
    int mode = -1;
    std::vector<int64_t> shownEvents;
    std::vector<ListEntry> details;
    program->onMapScreen = [&](MainViewDlg& main) {
        NavigationController* navigation = program->GetNavigation();
        TrafficInfoManager* traffic = program->GetTraffic();
        auto* warnings = dynamic_cast<PoiList*>(main.FindChild("PoiList"));
        ASSERT_NE(navigation, nullptr);
        ASSERT_NE(traffic, nullptr);
        ASSERT_NE(warnings, nullptr);
        // From the Casino square to Fontvieille, simulated.
        ASSERT_EQ(navigation->SetStart(MapPointAt(kCasinoSquare)), 1);
        ASSERT_EQ(navigation->SetDestination(MapPointAt(kFontvieille)), 1);
        ASSERT_EQ(navigation->CalculateRoute(true), 1);
        ASSERT_TRUE(RunLoopFor(30, [&] { return !navigation->Calculating(); }));
        Route* route = navigation->GetRoute();
        ASSERT_NE(route, nullptr);
        // An accident on the first road of the route some 400 m ahead.
        const RouteLeg* leg = route->PartAt(0)->LegAt(0);
        const RouteSegment* road = nullptr;
        double along = 0;
        for (int32_t i = 0; i < leg->GetSegmentCount(); ++i) {
            road = leg->GetSegment(i);
            if (along >= 400) break;
            along += road->GetLength();
        }
        ASSERT_NE(road, nullptr);
        UserEventFields accident;
        accident.x = (road->GetFirstX() + road->GetSecondX()) / 2;
        accident.y = (road->GetFirstY() + road->GetSecondY()) / 2;
        accident.roadId = uint32_t(road->GetEdgeId());
        const DateTime now = DateTime::Now();
        accident.start = {now.year - 1, 1, 1, 0};
        accident.end = {now.year + 1, 12, 31, 24};
        accident.type = 9;        // the accident category
        accident.category = 152;  // its symbol
        accident.description = 11467;
        ASSERT_TRUE(traffic->AddUserEvent(accident));
        const auto stored = [&] {
            return std::unique_ptr<MapObject>(traffic->Layer()->CreateObject(key)) != nullptr;
        };
        eventBefore = stored();

        warned = RunLoopFor(60, [&] { return !ShownRows(*warnings).empty(); });
        if (!warned) return;
        KeepFrame(main, "traffic-warning");

        // The question before the deletion: its first button deletes.
        WhenOnTop<MessageDlg> question([](MessageDlg& box) { return box.IsEnabled(); },
                                       [&](MessageDlg& box) {
                                           asked = true;
                                           box.SetEndCode(0);
                                           box.Close();
                                       });
        WhenOnTop<MapPointActionDlg> popup(
            // Ready once its opening animation is over and it takes the pen.
            [](MapPointActionDlg& d) { return d.IsEnabled() && d.DetailList() != nullptr; },
            [&](MapPointActionDlg& d) {
                mode = d.mode;
                for (const MapInfoRecord& r : d.Records()) {
                    if (r.category == kInfoTraffic) shownEvents.push_back(r.id);
                }
                details = d.DetailList()->Entries();
                KeepFrame(d, "traffic-warning-popup");
                UiElement* remove = FindById(&d, MapPointActionDlg::kDeleteEventId);
                deleteShown = remove != nullptr && remove->IsVisible();
                if (remove != nullptr) Tap(d, remove);
            });
        // The tap runs the pop-up's loop; a row of another warning opens
        // nothing.
        for (UiElement* row : ShownRows(*warnings)) {
            Tap(main, row);
            if (popup.done) break;
        }
        opened = popup.done;
        cleared = ShownRows(*warnings).empty();
        eventAfter = stored();
        // The warner's next rounds do not bring the warning back.
        stillGone = !RunLoopFor(8, [&] { return !ShownRows(*warnings).empty(); });
        KeepFrame(main, "traffic-warning-cleared");
    };
    Run(program,
        "[Map]\r\nMapWarnTrafficEvents=1\r\n\r\n[Gps]\r\nGpsUsed=0\r\n\r\n"
        "[Automate]\r\nNewDestAlert=0\r\n");
    EXPECT_TRUE(eventBefore);
    ASSERT_TRUE(warned) << "no warning on the map screen";
    ASSERT_TRUE(opened) << "no pop-up after the tap on the warning";
    EXPECT_EQ(mode, MapPointActionDlg::kModeWarning);
    // The pop-up shows the warned event, whose key has a high word.
    EXPECT_NE(id.hi, 0u);
    EXPECT_EQ(shownEvents, std::vector<int64_t>{key});
    ASSERT_FALSE(details.empty());
    EXPECT_EQ(details[0][0], "Accident");
    EXPECT_TRUE(deleteShown);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(eventAfter) << "the event is still stored";
    EXPECT_TRUE(cleared) << "the warning stayed on the map screen";
    EXPECT_TRUE(stillGone) << "the warning came back";
}

// A press held a second on the map places the selection marker as a tap
// does; a held press on the marker opens the point's pop-up.
TEST_F(PointActionsStartupTest, HeldPressesOnTheMapOpenThePointsPopup) {
    auto* program = new ScriptedProgram;
    bool marker = false, opened = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        MapView* map = main.GetMapView();
        ASSERT_NE(map, nullptr);
        const UiPoint at = map->GetAbsolutePos();
        const int x = at.x + map->Width() * 2 / 3, y = at.y + map->Height() / 2;
        auto hold = [&] { HoldPen(main, x, y); };
        hold();
        marker = map->IsSelectionShown();
        WhenOnTop<MapPointActionDlg> popup([](MapPointActionDlg& d) { return d.IsEnabled(); },
                                           [](MapPointActionDlg& d) {
                                               d.SetEndCode(Dialog::kEndBack);
                                               d.Close();
                                           });
        hold();
        opened = popup.done;
    };
    Run(program);
    EXPECT_TRUE(marker);
    EXPECT_TRUE(opened);
}

// The pen and the keys of a person, through the program's window: each
// half of a tap goes to whichever dialog is on top when it arrives. While
// the map point's pop-up is on top and takes input, the key is pressed, at
// most three times (from the point's details back to its
// actions, then to the map, as the Map button goes); a pop-up still open
// after that is closed as a failure.
class BackKeyPresser : public TimerClient {
public:
    BackKeyPresser(uintptr_t key, int x, int y) : key_(key), x_(x), y_(y) {
        Application::Current()->timers->Start(this, 300);
    }
    ~BackKeyPresser() override { Application::Current()->timers->Stop(this); }
    // A tap at the point; a tap on the marker opens the pop-up, whose loop
    // runs until it closes.
    void Tap() {
        platform::Window* window = MainWindow::Main()->PlatformWindow();
        window->InjectInput(
            {platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MakeLParam(x_, y_)});
        RunLoopFor(0.1, [] { return false; });
        window->InjectInput({platform::WM_LBUTTONUP, 0, platform::MakeLParam(x_, y_)});
        RunLoopFor(0.6, [] { return false; });
    }
    void OnTimer() override {
        auto* top = dynamic_cast<MapPointActionDlg*>(MainWindow::Main()->TopDialog());
        if (top == nullptr || !top->IsEnabled() || top->SwapAnimationKind() != 0) return;
        if (presses < 3) {
            ++presses;
            MainWindow::Main()->PlatformWindow()->InjectKey(key_);
            return;
        }
        stuck = true;
        top->SetEndCode(Dialog::kEndBack);
        top->Close();
    }
    int presses = 0;
    bool stuck = false;

private:
    uintptr_t key_;
    int x_, y_;
};

// The point's pop-up goes back to the map on either Back key of the
// keyboard, as the user expects of a dialog, not only on its Map button.
TEST_F(PointActionsStartupTest, TheBackKeysCloseThePointsPopup) {
    auto* program = new ScriptedProgram;
    std::vector<uintptr_t> closedBy;
    program->onMapScreen = [&](MainViewDlg& main) {
        MapView* map = main.GetMapView();
        ASSERT_NE(map, nullptr);
        const UiPoint at = map->GetAbsolutePos();
        const int x = at.x + map->Width() * 2 / 3, y = at.y + map->Height() / 2;
        for (const uintptr_t key : {platform::VK_ESCAPE, platform::VK_BACK}) {
            BackKeyPresser person(key, x, y);
            // One tap places the marker, one on the marker opens the pop-up.
            for (int tap = 0; tap < 3 && person.presses == 0; ++tap) person.Tap();
            EXPECT_GT(person.presses, 0) << "no pop-up";
            if (person.presses > 0 && !person.stuck && MainWindow::Main()->TopDialog() == &main)
                closedBy.push_back(key);
        }
    };
    Run(program);
    EXPECT_EQ(closedBy, (std::vector<uintptr_t>{platform::VK_ESCAPE, platform::VK_BACK}));
}

// A POI of the compiled Monaco map that has no name of its own (many have
// none), opened by its point's pop-up on the map screen: its row in the
// pop-up names its kind, and so does the first row of its details; neither
// is blank.
TEST_F(PointActionsStartupTest, APoiWithoutANameGoesByItsKindInThePointsPopup) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    std::string kind, row, firstDetail;
    bool opened = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        PoiCategories* categories = program->GetPoiCategories();
        MapManager* maps = program->GetMapManager();
        ASSERT_NE(categories, nullptr);
        ASSERT_NE(maps, nullptr);
        // The nameless POI of a known kind nearest the Casino square.
        PoiSearch search(maps->GetLabelDatabase(), maps->GetMapLayerSet(), nullptr);
        double lon = 0, lat = 0;
        int32_t nearest = -1;
        for (int c = 0; c < categories->GetCategoryCount(); ++c) {
            const int32_t category = categories->GetCategoryAt(c)->id;
            if (search.SearchNear(kCasinoSquare.x * 1e-6, kCasinoSquare.y * 1e-6, category, 0, "",
                                  200) <= 0) {
                continue;
            }
            for (const auto& poi : search.Results()) {
                std::string name;
                poi->GetShortName(name);
                const PoiSubcategory* sub = categories->FindSubcategory(poi->subcategory);
                if (!name.empty() || sub == nullptr || (nearest >= 0 && poi->distance >= nearest))
                    continue;
                nearest = poi->distance;
                kind = sub->subcategoryName;
                lon = poi->longitude;
                lat = poi->latitude;
            }
        }
        ASSERT_GE(nearest, 0) << "no POI without a name on the map";
        MapView* map = main.GetMapView();
        ASSERT_NE(map, nullptr);
        map->SetCentre(lon, lat);
        map->SetScale(100);
        RunLoopFor(0.5, [] { return false; });
        int32_t x = 0, y = 0;
        map->MapToScreen(lon, lat, x, y);
        const UiPoint at = map->GetAbsolutePos();
        opened = OnPointsPopup(main, at.x + x, at.y + y, [&](MapPointActionDlg& d) {
            const std::vector<MapInfoRecord>& records = d.Records();
            for (size_t i = 0; i < records.size(); ++i) {
                const MapInfoRecord& r = records[i];
                if (r.category != kInfoMapPoi || r.texts.size() < 4 || !r.texts[3].empty())
                    continue;
                // The point may hold more than the one POI looked for.
                const PoiSubcategory* sub =
                    categories->FindSubcategory(int32_t(std::stol(r.texts[1])));
                if (sub == nullptr) continue;
                kind = sub->subcategoryName;
                row = d.InfoList()->Entries().at(i).at(0);
                KeepFrame(d, "poi-without-name");
                Tap(d, d.InfoList()->Rows().at(i));
                RunLoopFor(0.5, [] { return false; });
                if (!d.DetailList()->Entries().empty())
                    firstDetail = d.DetailList()->Entries()[0].at(0);
                KeepFrame(d, "poi-without-name-details");
                break;
            }
        });
    };
    Run(program);
    ASSERT_TRUE(opened) << "no pop-up at the POI";
    ASSERT_FALSE(kind.empty());
    EXPECT_EQ(row, kind);
    EXPECT_EQ(firstDetail, kind);
}

// The favourites list of the go-to menu: a row held for the list's long
// press opens the program's keyboard on the favourite's name, and the name
// typed there is the favourite's name in the favourites file.
TEST_F(PointActionsStartupTest, AFavouriteIsRenamedThroughTheProgramsKeyboard) {
    auto* program = new ScriptedProgram;
    std::string offered;
    bool held = false;
    program->onMapScreen = [&](MainViewDlg&) {
        std::unique_ptr<Dialog> menu = program->GetSubDialogs()->Make(SubDialog::GoTo);
        auto* goTo = dynamic_cast<GoToDlg*>(menu.get());
        ASSERT_NE(goTo, nullptr);
        const DestinationServices& services = goTo->Services();
        ASSERT_NE(services.favourites, nullptr);
        Location casino = MapPointAt(kCasinoSquare);
        casino.name = "Casino";
        ASSERT_EQ(services.favourites->AddLocation(casino), 1);
        WhenOnTop<KeyboardDlg> keyboard([](KeyboardDlg& k) { return k.IsEnabled(); },
                                        [&](KeyboardDlg& k) {
                                            offered = k.ValueLabel()->Text();
                                            k.ValueLabel()->SetText("OPERA");
                                            k.OnOk();
                                        });
        FavMainDlg list(services);
        WhenOnTop<FavMainDlg> hold([](FavMainDlg& d) { return d.IsEnabled(); },
                                   [&](FavMainDlg& d) {
                                       ASSERT_FALSE(d.List()->Rows().empty());
                                       const UiElement* row = d.List()->Rows()[0];
                                       const UiPoint at = row->GetAbsolutePos();
                                       const int x = at.x + row->Width() / 2;
                                       const int y = at.y + row->Height() / 2;
                                       d.DispatchPointerDown(1, x, y);
                                       held = RunLoopFor(5, [&] { return keyboard.done; });
                                       d.DispatchPointerUp(1, x, y);
                                       RunLoopFor(0.5, [] { return false; });
                                       KeepFrame(d, "favourite-renamed");
                                       d.SetEndCode(Dialog::kEndBack);
                                       d.Close();
                                   });
        list.DoModal();
    };
    Run(program);
    EXPECT_TRUE(held) << "no keyboard after holding the row";
    EXPECT_EQ(offered, "Casino");
    std::ifstream file(root_->HostPath("\\SDMMC\\Trovika\\fav"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("OPERA"), std::string::npos);
    EXPECT_EQ(bytes.find("Casino"), std::string::npos);
}

// A person adds a POI of their own at a point of the map: the point's
// pop-up, its add menu and the new POI's pages, whose texts read whole and
// stand out from their buttons, and which name a kind of the catalogue.
TEST_F(PointActionsStartupTest, TheNewUserPoiPageOpensFromThePointsAddMenuWithItsTextsWhole) {
    auto* program = new ScriptedProgram;
    bool menuShown = false, editorShown = false, kindChosen = false;
    std::vector<std::string> looks;
    program->onMapScreen = [&](MainViewDlg& main) {
        MapView* map = main.GetMapView();
        ASSERT_NE(map, nullptr);
        const UiPoint at = map->GetAbsolutePos();
        const int x = at.x + map->Width() * 2 / 3, y = at.y + map->Height() / 2;
        WhenOnTop<AddUserPoiDlg> editor(
            [](AddUserPoiDlg& d) { return d.IsEnabled() && d.SwapAnimationKind() == 0; },
            [&](AddUserPoiDlg& d) {
                editorShown = true;
                kindChosen = d.CategoryId() >= 0 && d.SubcategoryId() != 0;
                for (int page = 0; page < d.PageCount(); ++page) {
                    d.SelectPage(page);
                    Pump(1);
                    KeepFrame(d, "user-poi-new-" + std::to_string(page + 1));
                    dialog_looks::LookOver(d, "new user POI " + std::to_string(page + 1), looks);
                }
                d.SetEndCode(Dialog::kEndBack);
                d.Close();
            });
        WhenOnTop<ChoiceListDlg> menu(
            [](ChoiceListDlg& d) { return d.IsEnabled() && d.SwapAnimationKind() == 0; },
            [&](ChoiceListDlg& d) {
                menuShown = true;
                KeepFrame(d, "user-poi-add-menu");
                dialog_looks::LookOver(d, "add menu", looks);
                // The favourite first, then the user's own POI.
                ASSERT_GE(d.List()->Rows().size(), 2u);
                Tap(d, d.List()->Rows()[1]);
            });
        OnPointsPopup(main, x, y, [&](MapPointActionDlg& d) {
            KeepFrame(d, "user-poi-point");
            TapShown(d, MapPointActionDlg::kAddEventId);
        });
    };
    Run(program);
    EXPECT_TRUE(menuShown) << "no add menu";
    EXPECT_TRUE(editorShown) << "no page for the new POI";
    EXPECT_TRUE(kindChosen) << "the new POI names no kind of the catalogue";
    EXPECT_TRUE(looks.empty()) << ::testing::PrintToString(looks);
}

// A POI of the user's on the map: a held press on it opens the point's
// pop-up, whose row of the POI shows its details with Edit and Delete; Edit
// opens the POI's page on its own name and kind, its texts whole, and
// Delete, once the question is answered yes, takes the POI out of the store.
TEST_F(PointActionsStartupTest, AUserPoisPopupEditsItAndDeletesIt) {
    auto* program = new ScriptedProgram;
    bool added = false, listed = false, asked = false, editorShown = false, gone = false;
    int editMode = -1;
    std::string editedName;
    int32_t editedKind = 0, addedKind = 0;
    std::vector<std::string> looks;
    program->onMapScreen = [&](MainViewDlg& main) {
        MapView* map = main.GetMapView();
        UserPoiManager* users = program->GetUserPoiManager();
        const PoiCategories* catalogue = program->GetPoiCategories();
        ASSERT_NE(map, nullptr);
        ASSERT_NE(users, nullptr);
        ASSERT_NE(users->Layer(), nullptr);
        ASSERT_NE(catalogue, nullptr);
        const PoiSubcategory* kind = catalogue->GetSubcategoryAt(0);
        ASSERT_NE(kind, nullptr);
        addedKind = kind->subcategoryId;
        const double lon = map->GetCentreX(), lat = map->GetCentreY();
        added = users->AddPoi(lon, lat, kind->categoryId, kind->subcategoryId, "Here", 0, "", "",
                              "", "") == 1;
        ASSERT_TRUE(added);
        int32_t sx = 0, sy = 0;
        map->MapToScreen(lon, lat, sx, sy);
        const UiPoint at = map->GetAbsolutePos();
        const int x = at.x + sx, y = at.y + sy;
        WhenOnTop<AddUserPoiDlg> editor(
            [](AddUserPoiDlg& d) { return d.IsEnabled() && d.SwapAnimationKind() == 0; },
            [&](AddUserPoiDlg& d) {
                editorShown = true;
                editMode = d.Mode();
                editedName = d.Name();
                editedKind = d.SubcategoryId();
                KeepFrame(d, "user-poi-edit");
                dialog_looks::LookOver(d, "edited user POI", looks);
                d.SetEndCode(Dialog::kEndBack);
                d.Close();
            });
        WhenOnTop<MessageDlg> question([](MessageDlg& box) { return box.IsEnabled(); },
                                       [&](MessageDlg& box) {
                                           asked = true;
                                           box.SetEndCode(0);
                                           box.Close();
                                       });
        OnPointsPopup(main, x, y, [&](MapPointActionDlg& d) {
            const auto& records = d.Records();
            size_t row = 0;
            while (row < records.size() && records[row].category != kInfoUserPoi) ++row;
            listed = row < records.size() && row < d.InfoList()->Rows().size();
            if (!listed) return;
            Tap(d, d.InfoList()->Rows()[row]);
            KeepFrame(d, "user-poi-details");
            dialog_looks::LookOver(d, "user POI details", looks);
            for (const std::string& c : ButtonsOnTheList(d, *d.DetailList()))
                looks.push_back("user POI details: " + c);
            TapShown(d, MapPointActionDlg::kEditId);
            TapShown(d, MapPointActionDlg::kDeleteId);
        });
        const int32_t px = int32_t(std::lround(lon * 1e5)), py = int32_t(std::lround(lat * 1e5));
        const Rect around{px - 2, py - 2, px + 2, py + 2};
        ObjectIdList hits;
        users->Layer()->Query(&around, &hits, nullptr, 0);
        gone = hits.Count() == 0;
        // A POI left behind by a failure does not reach the next test.
        for (int32_t i = 0; i < hits.Count(); ++i) users->DeletePoi(hits.IdAt(i));
    };
    Run(program);
    ASSERT_TRUE(added);
    ASSERT_TRUE(listed) << "the pop-up does not list the user's POI";
    EXPECT_TRUE(editorShown) << "Edit opened no page";
    EXPECT_EQ(editMode, AddUserPoiDlg::kModeEdit);
    EXPECT_EQ(editedName, "Here");
    EXPECT_EQ(editedKind, addedKind);
    EXPECT_TRUE(looks.empty()) << ::testing::PrintToString(looks);
    EXPECT_TRUE(asked) << "Delete asked nothing";
    EXPECT_TRUE(gone) << "the POI is still stored";
}

class PointPopupLookStartupTest : public PointActionsStartupTest,
                                  public ::testing::WithParamInterface<const char*> {};

// The pop-up of a point among streets, at each screen size and in portrait
// too, where the bar of buttons below the list is narrowest: no button lies
// on a row of its list or on the list's scroll bar, the texts read whole
// and stand out, and the route buttons that cannot be used yet are greyed
// in their own rounded shape.
TEST_P(PointPopupLookStartupTest, ThePointsPopupKeepsItsButtonsOffItsListAndItsTextsWhole) {
    ScopedEnv screen("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    bool opened = false, portrait = false;
    size_t rows = 0;
    std::vector<std::string> looks, covered, squared;
    program->onMapScreen = [&](MainViewDlg& main) {
        MapView* map = main.GetMapView();
        ASSERT_NE(map, nullptr);
        const UiPoint at = map->GetAbsolutePos();
        const int x = at.x + map->Width() * 2 / 3, y = at.y + map->Height() / 2;
        portrait = map->Height() > map->Width();
        opened = OnPointsPopup(main, x, y, [&](MapPointActionDlg& d) {
            rows = d.InfoList()->Rows().size();
            KeepFrame(d, "point-popup-" + std::string(GetParam()));
            dialog_looks::LookOver(d, "point pop-up", looks);
            covered = ButtonsOnTheList(d, *d.InfoList());
            squared = SquaredDisabledButtons(d);
        });
    };
    Run(program);
    ASSERT_TRUE(opened) << "no pop-up";
    // The point in portrait lies among fewer streets.
    EXPECT_GE(rows, portrait ? 2u : 3u) << "too few rows to fill the list";
    EXPECT_TRUE(covered.empty()) << ::testing::PrintToString(covered);
    EXPECT_TRUE(looks.empty()) << ::testing::PrintToString(looks);
    EXPECT_TRUE(squared.empty()) << "greyed as a square box: " << ::testing::PrintToString(squared);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, PointPopupLookStartupTest,
                         ::testing::Values("320x240", "640x480", "240x320"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
