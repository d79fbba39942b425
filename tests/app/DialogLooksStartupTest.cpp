// What a person reads on the program's dialogs, as its own start-up sets
// them up on the demo device (the Monaco map set compiled from the extract
// when it is there), at both screen sizes, by day and by night: the map
// screen and every dialog reached from its menus, two taps deep (a button
// that would change a setting, delete or start something is left alone), each
// page kept as build/app-shots/looks-<size>-<mode>-<layout>[-page].png and
// looked over for texts cut, drawn over another control or too faint
// against their background (tests/app/DialogLooks.h). The other tests here
// walk to the places where a text used to be cut, hidden or wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dialogs/AddressMainDlg.h"
#include "dialogs/GeoResultLists.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/PositionDlg.h"
#include "dialogs/RecentPlacesDlg.h"
#include "dialogs/RouteMainDlg.h"
#include "dialogs/AddToRouteDlg.h"
#include "dialogs/TrafficEventListDlg.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/Street.h"
#include "navigation/NavigationController.h"
#include "support/MonacoPlaces.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogLooks.h"
#include "tests/app/DialogScript.h"
#include "ui/GridPanel.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/PagedDlg.h"
#include "ui/RouteListBox.h"
#include "ui/StdDialog.h"
#include "ui/TextRows.h"
#include "ui/TypedListRow.h"

namespace {

using namespace dialog_script;

// Buttons the walk leaves alone: the bars' own (it leaves with Back), and
// those that change a setting or the route, delete, or start a search or
// a download instead of opening a page.
const std::set<std::string> kLeftAlone = {
    "Back",        "BackBack",  "OK",         "PageNext",   "PagePrev",    "Delete",
    "Minus",       "Remove",    "Up",         "Down",       "GoTo",        "DirectGoto",
    "GoToVia",     "GoToViaNear", "Simulation", "Download", "CheckOnline", "Reset",
    "Search",      "UseGPS",    "Stop",       "All",        "None",        "Default",
    "BackSpace",   "KbdMode",   "KbdLayout",  "KbdLang",    "BtnSpace",    "Favourite",
    "End",         "Via",       "Via_Near",   "NewFavGps",  "Edit",        "EditEvent",
    "DeleteEvent", "RestoreOpt", "LogOff",    "Dorvalix",   "Pos",        "TraceInit",   "Snd"};

bool InList(const UiElement* e) {
    for (; e != nullptr; e = e->Parent())
        if (dynamic_cast<const ListBox*>(e) != nullptr) return true;
    return false;
}

void Candidates(UiElement* e, std::vector<std::string>& names) {
    if (!e->IsVisible()) return;
    if (auto* b = dynamic_cast<LabelButton*>(e); b && b->IsEnabled() && !b->Name().empty() &&
                                                  b->StateCount() <= 1 && !InList(b) &&
                                                  b->Name().find(' ') == std::string::npos &&
                                                  kLeftAlone.count(b->Name()) == 0 &&
                                                  std::find(names.begin(), names.end(),
                                                            b->Name()) == names.end()) {
        names.push_back(b->Name());
    }
    for (UiElement* child : e->Children()) Candidates(child, names);
}

// Walks the dialogs from the one on top when it starts, from its main
// loop's timer: each new dialog, once it has been on top a moment, is kept
// and looked over page by page; at less than the depth its buttons are
// tapped one by one (once per layout), and then it is left with Back.
class Walk {
public:
    static constexpr uint32_t kSettleMs = 400;
    static constexpr uint32_t kPatienceMs = 30000;

    Walk(std::string prefix, size_t depth) : prefix_(std::move(prefix)), depth_(depth) {}
    // Before the program's loop ends.
    void Stop() {
        for (auto& t : ticks_) Application::Current()->timers->Stop(t.get());
        ticks_.clear();
    }
    void Start() {
        stack_.emplace_back(MainWindow::Main()->TopDialog(), GetTickCountMs());
        stack_.back().looked = true;
        NewTick();
    }
    // Back on the screen the walk started on, before the next menu opens:
    // a dialog opened next may take the place in memory of one that closed
    // before the walk's timer saw it go, and would be taken for it.
    void BackAtStart() {
        if (stack_.size() > 1) stack_.erase(stack_.begin() + 1, stack_.end());
    }
    // Looks a dialog over as the walk does.
    void Look(Dialog& d) {
        auto* paged = dynamic_cast<PagedDlg*>(&d);
        // A paged dialog whose layout has no pages shows its items as one.
        const int pages = paged ? std::max(paged->PageCount(), 1) : 1;
        const int shown = paged ? paged->CurrentPage() : 0;
        for (int p = 0; p < pages; ++p) {
            if (paged) paged->SelectPage(p);
            std::string name = d.GetLayoutName();
            if (pages > 1) name += "-" + std::to_string(p + 1);
            seen.push_back(name);
            DemoDeviceRun::KeepFrame(d, prefix_ + name);
            dialog_looks::LookOver(d, name, faults);
        }
        if (paged) paged->SelectPage(shown);
    }

    // A timer does not fire again while it runs: a step that may open a
    // dialog hands the walk on to a new timer first, which fires inside
    // that dialog's loop.
    struct Tick : TimerClient {
        explicit Tick(Walk& w) : walk(w) {}
        void OnTimer() override { walk.Step(); }
        Walk& walk;
    };
    void NewTick() {
        if (!ticks_.empty()) Application::Current()->timers->Stop(ticks_.back().get());
        ticks_.push_back(std::make_unique<Tick>(*this));
        Application::Current()->timers->Start(ticks_.back().get(), 50);
    }

    void Step() {
        Dialog* top = MainWindow::Main()->TopDialog();
        if (top == nullptr || g_penDown) return;
        for (const Dialog* a : acting_)
            if (a == top) return;
        auto at = std::find_if(stack_.begin(), stack_.end(),
                               [top](const Visit& v) { return v.dialog == top; });
        const uint32_t now = GetTickCountMs();
        if (at == stack_.end()) {
            stack_.emplace_back(top, now);
            return;
        }
        stack_.erase(at + 1, stack_.end());
        Visit& v = stack_.back();
        if (!top->IsEnabled() || top->SwapAnimationKind() != 0) {
            if (now - v.since > kPatienceMs && !v.abandoned) {
                v.abandoned = true;
                ADD_FAILURE() << top->GetLayoutName() << " never became ready";
                top->OnWindowClose();
            }
            return;
        }
        if (now - v.since < kSettleMs) return;
        if (!v.looked) {
            v.looked = true;
            Look(*top);
            if (stack_.size() <= depth_ && explored_.insert(top->GetLayoutName()).second) {
                auto* paged = dynamic_cast<PagedDlg*>(top);
                const int pages = paged ? paged->PageCount() : 1;
                for (int p = 0; p < pages; ++p) {
                    if (paged) paged->SelectPage(p);
                    std::vector<std::string> names;
                    Candidates(top, names);
                    for (const std::string& n : names) v.todo.emplace_back(p, n);
                }
                if (paged) paged->SelectPage(0);
            }
            return;
        }
        if (stack_.size() == 1) return;  // the screen the walk started on
        NewTick();
        acting_.push_back(top);
        if (v.next < v.todo.size()) {
            const auto& [page, name] = v.todo[v.next++];
            if (auto* paged = dynamic_cast<PagedDlg*>(top)) paged->SelectPage(page);
            UiElement* b = Shown(top, name);
            if (b != nullptr && b->IsEnabled()) {
                acts.push_back(top->GetLayoutName() + " " + name);
                TapOn(b);
            }
        } else {
            acts.push_back(top->GetLayoutName() + " Back");
            top->OnBack();
        }
        acting_.pop_back();
    }

    std::vector<std::string> faults;
    std::vector<std::string> seen;
    std::vector<std::string> acts;  // each tap and Back, to tell where a walk went astray

private:
    struct Visit {
        Visit(Dialog* d, uint32_t t) : dialog(d), since(t) {}
        Dialog* dialog;
        uint32_t since;
        bool looked = false;
        bool abandoned = false;
        std::vector<std::pair<int, std::string>> todo;
        size_t next = 0;
    };
    std::string prefix_;
    size_t depth_;
    std::vector<Visit> stack_;
    std::vector<const Dialog*> acting_;
    std::set<std::string> explored_;
    std::vector<std::unique_ptr<Tick>> ticks_;
};

class DialogLooksStartupTest : public DemoDeviceRun, public ::testing::WithParamInterface<ScreenAndMode> {
protected:
    const char* Size() const { return std::get<0>(GetParam()); }
    bool Night() const { return std::string(std::get<1>(GetParam())) == "night"; }
    std::string Prefix() const {
        return std::string("looks-") + Size() + "-" + std::get<1>(GetParam()) + "-";
    }
    // The GPS off, and the map's day or night colours chosen on its page.
    std::string Settings(const std::string& more = "") const {
        return "[Gps]\r\nGpsUsed=0\r\n[Map]\r\nMapDisplayMode=" + std::string(Night() ? "1" : "0") +
               "\r\n" + more;
    }
};

TEST_P(DialogLooksStartupTest, EveryDialogShowsItsTextsWholeAndReadable) {
    ScopedEnv size("TROVIKA_SCREEN", Size());
    auto* program = new ScriptedProgram;
    Walk walk(Prefix(), 3);
    program->onMapScreen = [&](MainViewDlg& main) {
        walk.Look(main);
        walk.Start();
        for (SubDialog menu : {SubDialog::GoTo, SubDialog::RouteMain, SubDialog::MainOptions,
                               SubDialog::GpsInfo, SubDialog::TrafficEventList}) {
            RunSubDialog(program->GetSubDialogs(), menu);
            walk.BackAtStart();
        }
        walk.Stop();
    };
    Run(program, Settings());
    // The walk reached the dialogs behind the menus' buttons.
    for (const char* layout :
         {"MainViewDlg", "GoToDlg-1", "GoToDlg-2", "RecentPlacesDlg_2", "AddressMainDlg_2",
          "KeyboardDlg", "FavMainDlg_2", "AddToFavDlg-1", "PoiMainDlg", "PoiCatChooseDlg",
          "PositionDlg_2", "NumKeyboardDlg", "ShowOnMapDlg", "RouteMainDlg", "MenuRouteDlg",
          "MainOptionsDlg-1", "GPSInfoDlg-1", "GPSInfoDlg-3", "TrafficEventListDlg"}) {
        EXPECT_NE(std::find(walk.seen.begin(), walk.seen.end(), layout), walk.seen.end())
            << layout << " in " << ::testing::PrintToString(walk.seen) << " after "
            << ::testing::PrintToString(walk.acts);
    }
    EXPECT_TRUE(walk.faults.empty()) << walk.faults.size() << " faults:\n"
                                     << ::testing::PrintToString(walk.faults);
}

// The places where a text used to be cut, hidden or unhelpful, walked to
// through the program's dialogs at both screen sizes.
class DialogTextsStartupTest : public DemoDeviceRun,
                               public ::testing::WithParamInterface<const char*> {
protected:
    std::string Shot(const std::string& page) const {
        return std::string("texts-") + GetParam() + "-" + page;
    }
    void Look(Dialog& d, const std::string& page) {
        KeepFrame(d, Shot(page));
        dialog_looks::LookOver(d, page, faults_);
    }
    void TearDown() override {
        EXPECT_TRUE(faults_.empty()) << ::testing::PrintToString(faults_);
    }
    std::vector<std::string> faults_;
};

// The characters an end-anchored line drops at its start, when what it
// draws is the rest of its text whole (as wide as that rest measures in
// its font); -1 when it draws a letter cut in half.
int DroppedWhole(Dialog& d, Label* line) {
    Bitmap frame(d.Width(), d.Height());
    d.PaintTo(frame, {0, 0, d.Width(), d.Height()});
    const int drawn = line->GetSize().width;
    const std::string& text = line->Text();
    int dropped = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        Label rest(text.substr(at), "");
        rest.SetFontId(line->SkinFontId());
        if (std::abs(rest.GetSize().width - drawn) <= 1) return dropped;
        ++dropped;
    }
    return -1;
}

// Before a town is chosen the street frame says to choose it; a street
// without house numbers in the map greys the number frame, and a tap on it
// says why, in a box whose texts and button read as the rest; a long
// street picked from the keyboard's list shows its end whole in the typed
// line, no letter cut in half at the left.
TEST_P(DialogTextsStartupTest, TheAddressPagesSayWhatToDoAndShowWholeLetters) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    std::string streetBefore, picked, why;
    int dropped = -2;
    bool numberGrey = false;
    size_t stepsDone = 0, stepsMade = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        Script script;
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "Address")); });
        script.Add(Is<AddressMainDlg>(), [&](Dialog* d) {
            streetBefore = Shown(d, "StreetFrame")->Text();
            Look(*d, "address-empty");
            TapOn(Shown(d, "CityFrame"));
        });
        TypeOnKeys(script, "MONTE");
        script.Add(Is<AddressMainDlg>(), [](Dialog* d) { TapOn(Shown(d, "StreetFrame")); });
        TypeOnKeys(script, "AVENUE", false);
        script.Add(Is<KeyboardDlg>(),
                   [](Dialog* d) { TapOn(static_cast<KeyboardDlg*>(d)->ListButton()); });
        // The longest name of the list.
        script.Add(Is<MultiGeoResultsDlg>(), [&](Dialog* d) {
            Look(*d, "street-list");
            const auto& rows = static_cast<MultiGeoResultsDlg*>(d)->List()->Rows();
            ASSERT_FALSE(rows.empty());
            ListRow* longest = rows[0];
            for (ListRow* row : rows)
                if (static_cast<GeoResultRow*>(row)->Title()->Text().size() >
                    static_cast<GeoResultRow*>(longest)->Title()->Text().size())
                    longest = row;
            picked = static_cast<GeoResultRow*>(longest)->Title()->Text();
            TapListRow(static_cast<MultiGeoResultsDlg*>(d)->List(), longest);
        });
        script.Add(Is<MultiGeoResultsDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->OkButton()); });
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            auto* k = static_cast<KeyboardDlg*>(d);
            Look(*d, "street-picked");
            dropped = DroppedWhole(*d, k->ValueLabel());
            TapOn(k->OkButton());
        });
        // A street the map knows no house numbers of.
        script.Add(Is<AddressMainDlg>(), [](Dialog* d) { TapOn(Shown(d, "StreetFrame")); });
        TypeOnKeys(script, "AVENUE DES CITRONNIERS");
        script.Add(Is<AddressMainDlg>(), [&](Dialog* d) {
            Look(*d, "address-street");
            auto* number = Shown(d, "NumberFrame");
            numberGrey = !number->IsEnabled();
            TapOn(number);
        });
        script.Add(Is<MessageDlg>(), [&](Dialog* d) {
            why = ShownText(d);
            Look(*d, "why-no-number");
            TapOn(static_cast<MessageDlg*>(d)->Button1());
        });
        script.Add(Is<AddressMainDlg>(), [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        stepsMade = 15;
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    EXPECT_EQ(stepsDone, stepsMade) << "the script stopped there";
    EXPECT_EQ(streetBefore, "Choose the town first");
    EXPECT_EQ(picked, "Avenue de Grande-Bretagne");
    // The small screen's line is too short for the name.
    EXPECT_GE(dropped, std::string(GetParam()) == "320x240" ? 1 : 0) << picked;
    EXPECT_TRUE(numberGrey) << "the number frame of a street without numbers";
    EXPECT_NE(why.find("The map has no house numbers in this street."), std::string::npos)
        << why;
}

// The coordinates page's keyboard opens with the value the page shows, in
// its notation, its separator key labelled with the one mark it adds; the
// place shown from there is listed among the recent places with its
// position written "E ... N ...".
TEST_P(DialogTextsStartupTest, TheCoordinatesKeyboardOpensWithTheShownValue) {
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    std::string shown, opened, separator, recent;
    size_t stepsDone = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        Script script;
        OnNextPage<GoToDlg>(script, [](Dialog* d) { TapOn(Shown(d, "Coordinates")); });
        script.Add(Is<PositionDlg>(), [&](Dialog* d) {
            shown = Shown(d, "posX")->Text();
            TapOn(Shown(d, "posX"));
        });
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            auto* k = static_cast<KeyboardDlg*>(d);
            opened = k->ValueLabel()->Text();
            k->SetMode(KeyboardDlg::kModeDigits);
            if (UiElement* key = k->Key(KeyboardDlg::kModeDigits, "."))
                separator = key->Text();
            Look(*d, "coordinates-keyboard");
            d->OnBack();
        });
        script.Add(Is<PositionDlg>(), [](Dialog* d) { TapOn(Shown(d, "ShowOnMap")); });
        script.Add(MapShownASecond(), [](Dialog* d) { d->OnBack(); });
        script.Add(Is<PositionDlg>(), [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Add(Is<GoToDlg>(), [](Dialog* d) {
            static_cast<PagedDlg*>(d)->SelectPage(0);
            TapOn(Shown(d, "OneHistory"));
        });
        script.Add(Is<RecentPlacesDlg>(), [&](Dialog* d) {
            Look(*d, "recent");
            recent = ShownText(d);
            d->OnBack();
        });
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n[LastAddress]\r\nLastAddrX=7.4275\r\nLastAddrY=43.7394\r\n");
    EXPECT_EQ(stepsDone, 10u) << "the script stopped there";
    EXPECT_EQ(shown, "X: 7.427500\xC2\xB0");
    EXPECT_EQ(opened, "7.427500\xC2\xB0");
    EXPECT_EQ(separator, ".");
    EXPECT_NE(recent.find("E 7.427500\xC2\xB0 N 43.739400\xC2\xB0"), std::string::npos) << recent;
}

// The route menu: a tap on the "Add via point" text opens the sources of a
// via point as a tap on its "+" does; the destination, an address, is
// written "street number, town", clear of its marker; with no traffic on
// the route its list says so, with Delete disabled.
TEST_P(DialogTextsStartupTest, TheRouteMenuRowsReadAndReactWhole) {
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    std::string destination, empty;
    bool sourcesOpened = false, deleteEnabled = true;
    size_t stepsDone = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_NE(navigation, nullptr);
        AddressLocation harbour;
        harbour.SetCityName("La Condamine");
        harbour.SetStreetName("Boulevard Albert 1er");
        harbour.SetHouseNumber("5b");
        harbour.x = kHarbourQuay.x;
        harbour.y = kHarbourQuay.y;
        ASSERT_EQ(navigation->SetStart(MapPointAt(kCasinoSquare)), 1);
        ASSERT_EQ(navigation->SetDestination(harbour), 1);
        Script script;
        script.Add(Is<RouteMainDlg>(), [&](Dialog* d) {
            RouteListBox* list = static_cast<RouteMainDlg*>(d)->List();
            for (ListRow* row : list->Rows()) {
                auto* typed = dynamic_cast<TypedListRow*>(row);
                if (typed != nullptr && typed->Id() == RouteListBox::kDestinationId)
                    destination = ShownText(typed);
            }
            Look(*d, "route-menu");
            for (ListRow* row : list->Rows()) {
                auto* typed = dynamic_cast<TypedListRow*>(row);
                if (typed && typed->AddLabel() && typed->AddLabel()->IsVisible())
                    return TapOn(typed->AddLabel());
            }
            FAIL() << "no add slot in the route list";
        });
        script.Add(Is<AddToRouteDlg>(), [&](Dialog* d) {
            sourcesOpened = true;
            d->OnBack();
        });
        script.Add(Is<RouteMainDlg>(), [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::RouteMain);
        Script traffic;
        traffic.Add(
            [](Dialog* d) {
                auto* list = dynamic_cast<TrafficEventListDlg*>(d);
                return list != nullptr && !list->Searching();
            },
            [&](Dialog* d) {
                auto* list = static_cast<TrafficEventListDlg*>(d);
                Look(*d, "route-traffic");
                if (list->EmptyNote() && list->EmptyNote()->IsVisible()) empty = list->EmptyNote()->Text();
                deleteEnabled = list->DeleteButton()->IsEnabled();
                d->OnBack();
            });
        traffic.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::TrafficEventList);
        stepsDone = script.Done() + traffic.Done();
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    EXPECT_EQ(stepsDone, 4u) << "the script stopped there";
    EXPECT_TRUE(sourcesOpened) << "a tap on the add row's text opened nothing";
    EXPECT_NE(destination.find("Boulevard Albert 1er 5b, La Condamine"), std::string::npos)
        << destination;
    EXPECT_EQ(empty, "No traffic events on the route");
    EXPECT_FALSE(deleteEnabled);
}

// The guidance street line shortens a name too long for it with an
// ellipsis after whole letters; the text a person reads stays the name.
TEST_P(DialogTextsStartupTest, ALongStreetNameIsShortenedWithAnEllipsis) {
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    const std::string name = "Avenue Princesse Grace de Monaco et des Spelugues, Monte-Carlo";
    int drawnWidth = 0, boxWidth = 0;
    program->onMapScreen = [&](MainViewDlg& main) {
        auto* street = dynamic_cast<Street*>(Named(&main, "Street"));
        ASSERT_NE(street, nullptr);
        street->SetVisible(true);
        street->SetStreetName(name);
        Pump(2);
        KeepFrame(main, Shot("street-line"));
        drawnWidth = street->TextLabel()->GetSize().width;
        boxWidth = dialog_looks::VisibleRect(street->TextLabel()).width;
        EXPECT_EQ(street->GetLabelText(), name);
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    EXPECT_GT(drawnWidth, boxWidth / 2);
    EXPECT_LE(drawnWidth, boxWidth);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, DialogTextsStartupTest,
                         ::testing::Values("320x240", "640x480"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(ScreensAndModes, DialogLooksStartupTest, ScreensAndModes(),
                         ScreenAndModeName);

}  // namespace
