// The main map screen's construction, controls, messages, timer, keys and
// the GPS log toggle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/StartUpDlg.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "tests/mapscreen/MainViewHarness.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"
#include "ui/ViewBox.h"

namespace {

namespace S = SettingSection;
namespace K = SettingKey;

// The step queued ahead of Run reads the redraw flag while the start menu is on top; Run then taps
// BackBack, and the step passed to it looks at the map. The flag starts as true, so a first step
// that never ran would fail the check for false at the end.
TEST_F(MainViewDlgTest, TheMenuOpensFirstThenTheMapShowsItsBrowsingControls) {
    bool redrawDuringMenu = true;
    ui.Then([&](UiHarness&) { redrawDuringMenu = dlg->RedrawEnabled(); });
    const int code = Run({[&](UiHarness& h) {
        EXPECT_EQ(h.TopDialog(), dlg.get());
        EXPECT_TRUE(dlg->RedrawEnabled());
        EXPECT_EQ(dlg->GetLayoutName(), "MainViewDlg");
        for (const char* shown : {"MapView", "Menu", "MapToolBar", "MapToolBar/Expand",
                                  "MapToolBar/Pos", "MapToolBar/View", "MapToolBar/Snd"}) {
            SCOPED_TRACE(shown);
            ASSERT_NE(Control(shown), nullptr);
            EXPECT_TRUE(Control(shown)->IsVisible());
        }
        for (const char* hidden : {"MapToolBar/Stop", "Street", "StreetMini", "Arrow", "NaviPanel"}) {
            SCOPED_TRACE(hidden);
            ASSERT_NE(Control(hidden), nullptr);
            EXPECT_FALSE(Control(hidden)->IsVisible());
        }
        EXPECT_TRUE(h.HasTimer(dlg.get()));
        EXPECT_EQ(services.listeners, 1);
    }});
    EXPECT_FALSE(redrawDuringMenu);
    EXPECT_EQ(code, Dialog::kEndWindowClosed);
    // The fixture still holds the dialog here, so the count is back at 0 because the run ended,
    // not because the destructor took the listener off.
    EXPECT_EQ(services.listeners, 0);
}

TEST_F(MainViewDlgTest, MenuKeyBackAndTheMenuButtonReopenTheMenuAndTheMapStays) {
    const struct {
        const char* name;
        // Run builds a new MainViewDlg on each call after the first, so these functions are handed
        // the current dialog when they are called.
        std::function<void(MainViewDlg&, UiHarness&)> open;
    } cases[] = {
        {"key 198", [](MainViewDlg& d, UiHarness&) { d.OnKey(MainViewDlg::kMenuKey); }},
        {"Back", [](MainViewDlg& d, UiHarness&) { d.OnBack(); }},
        {"Menu", [](MainViewDlg& d, UiHarness& h) { TapOn(h, d.FindChild("Menu")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool menuOpened = false;
        Run({[&](UiHarness& h) {
            // Queued before the menu is opened, so that this step is already waiting when the menu
            // takes over and can leave it again.
            h.Then([&](UiHarness& inner) {
                menuOpened = dynamic_cast<StartUpDlg*>(inner.TopDialog()) != nullptr;
                if (menuOpened) TapOn(inner, inner.TopDialog()->FindChild("BackBack"));
            });
            c.open(*dlg, h);
            EXPECT_TRUE(dlg->IsRunning());
        }});
        EXPECT_TRUE(menuOpened);
    }
}

// Uses ui.Run directly, since the fixture's Run would also queue a tap on BackBack and a closing
// of the map. The one step here closes the menu, so the map screen's end code has to come from
// that.
TEST_F(MainViewDlgTest, TheMenusExitEndsTheMapScreen) {
    ui.Then([](UiHarness& h) { h.TopDialog()->OnWindowClose(); });
    EXPECT_EQ(ui.Run(*dlg), Dialog::kEndWindowClosed);
    EXPECT_FALSE(dlg->IsRunning());
}

TEST_F(MainViewDlgTest, ViewNeverTurns3DOnWhereTheMapSetOffersNone) {
    services.offers3D = false;
    // The second tap is there because a refusal that still flipped some state on the first would
    // show itself on the next.
    Run({TapControl("MapToolBar/View"), [&](UiHarness&) {
             EXPECT_FALSE(dlg->Shown3D());
             EXPECT_FALSE(dlg->GetMapView()->Is3D());
             EXPECT_EQ(settings.GetInt(S::Map, K::MapView3D), 0);
         },
         TapControl("MapToolBar/View"), [&](UiHarness&) {
             EXPECT_FALSE(dlg->Shown3D());
             EXPECT_EQ(settings.GetInt(S::Map, K::MapView3D), 0);
         }});
    services.offers3D = true;
}

TEST_F(MainViewDlgTest, ViewTogglesThe3DMapWhereTheMapSetOffersIt) {
    Run({TapControl("MapToolBar/View"),
         [&](UiHarness&) {
             EXPECT_TRUE(dlg->Shown3D());
             EXPECT_EQ(settings.GetInt(S::Map, K::MapView3D), 1);
         },
         TapControl("MapToolBar/View"), [&](UiHarness&) {
             EXPECT_FALSE(dlg->Shown3D());
             EXPECT_FALSE(dlg->GetMapView()->Is3D());
         }});
}

TEST_F(MainViewDlgTest, StopAsksUnlessSetNotToAndOnlyTheFirstAnswerStops) {
    const struct {
        const char* name;
        int32_t stopWithoutAsking;
        // The number is the button AnswerBox taps, 1 for the first and 2 for the second. The
        // second row therefore asks and logs one StopNavigation, the third asks and logs none.
        int answer;  // 0: no question expected
        size_t stops;
    } cases[] = {
        {"without question", 1, 0, 1},
        {"question, yes", 0, 1, 1},
        {"question, no keeps the route", 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake services are shared by the cases, so the log is emptied to count the stops of
        // this case alone.
        services.log.clear();
        settings.SetInt(S::Automate, K::StopClickStopAndDelete, c.stopWithoutAsking);
        std::string asked;
        std::vector<UiHarness::Step> steps = {
            [&](UiHarness& h) { dlg->OnControlEvent(Control("MapToolBar/Stop"), 1); (void)h; }};
        if (c.answer != 0) {
            // The box runs its own loop inside the step above: these run in it.
            steps = {[&, c](UiHarness& h) {
                // The text is read in a step of its own ahead of the answer: once the tap has
                // closed the box, BoxText would give an empty string.
                h.Then([&](UiHarness& inner) { asked = BoxText(inner); });
                h.Then(AnswerBox(c.answer));
                dlg->OnControlEvent(Control("MapToolBar/Stop"), 1);
            }};
        }
        Run(steps);
        EXPECT_EQ(services.Calls("StopNavigation").size(), c.stops);
        EXPECT_EQ(asked, c.answer ? Text(MainViewDlg::kTextStopGuidance) : "");
    }
}

// The flag for the message given is kept outside the dialog object. The fixture's constructor
// resets it, or another test in the same program could already have used up the one message.
TEST_F(MainViewDlgTest, TheUnavailableGpsIsToldOncePerRun) {
    settings.SetInt(S::Gps, K::GpsUsed, 1);
    services.gpsUnavailable = true;
    int boxes = 0;
    std::vector<UiHarness::Step> steps;
    for (int i = 0; i < 4; ++i) {
        steps.push_back([&](UiHarness& h) {
            clock.Advance(MainViewDlg::kTimerMs);
            // A box shown by the posted message is answered at once.
            h.Then([&](UiHarness& inner) {
                // In a round without a box this step finds another dialog on top and does nothing,
                // so boxes counts real messages over four timer periods.
                if (dynamic_cast<MessageDlg*>(inner.TopDialog())) {
                    EXPECT_EQ(BoxText(inner), Text(MainViewDlg::kTextGpsUnavailable));
                    ++boxes;
                    TapOn(inner, dynamic_cast<MessageDlg*>(inner.TopDialog())->Button1());
                }
            });
        });
        steps.push_back([](UiHarness&) {});
    }
    Run(steps);
    EXPECT_EQ(boxes, 1);
}

TEST_F(MainViewDlgTest, StreetLongPressSwapsToTheMiniButtonAndATapBringsItBack) {
    settings.SetInt(S::Navigation, K::ShowStreetName, 1);
    Run({[&](UiHarness&) {
             // Browsing hides the street control, so it is shown by hand first. The long press is
             // sent as event 2, where a tap on a button is sent as 1 in other tests.
             Control("Street")->SetVisible(true);
             dlg->OnControlEvent(Control("Street"), 2);
             EXPECT_FALSE(Control("Street")->IsVisible());
             EXPECT_TRUE(Control("StreetMini")->IsVisible());
             EXPECT_EQ(settings.GetInt(S::Navigation, K::ShowStreetName), 0);
         },
         TapControl("StreetMini"), [&](UiHarness&) {
             EXPECT_TRUE(Control("Street")->IsVisible());
             EXPECT_FALSE(Control("StreetMini")->IsVisible());
             EXPECT_EQ(settings.GetInt(S::Navigation, K::ShowStreetName), 1);
         }});
}

TEST_F(MainViewDlgTest, GpsLogToggleChecksPortAndSpaceAndStoresTheNewLogsPath) {
    const struct {
        const char* name;
        bool portOpen;
        // In bytes. The limit is 512 * 1024 = 524288 and exactly that much is still refused, so
        // 524289 is the smallest amount accepted. The 1 << 20 of the other rows, 1048576, is
        // enough, which leaves the port or the logger to decide.
        int64_t space;
        std::string path;  // what the logger answers
        int text;          // the box shown, 0 none
        bool storesPath;
    } cases[] = {
        {"port closed", false, 1 << 20, "\\logs\\a.nmea", MainViewDlg::kTextPortClosed, false},
        {"exactly 512 KiB free", true, 524288, "\\logs\\a.nmea", MainViewDlg::kTextNoLogSpace,
         false},
        {"one byte more", true, 524289, "\\logs\\a.nmea", 0, true},
        {"logger fails", true, 1 << 20, "", MainViewDlg::kTextLogFailed, false},
    };
    settings.SetInt(S::Map, K::MapUserPoiAndGPSLogs, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.fix.portOpen = c.portOpen;
        services.logSpace = c.space;
        services.logPath = c.path;
        // The successful row leaves logging on and the services outlast the dialog, so without
        // this reset the next tap would meet a running log.
        services.logging = false;
        // A known earlier path shows whether the setting was touched: when the logger fails, its
        // empty answer must not replace it.
        settings.SetString(S::GPSLogger, K::LogPath, "old");
        std::string shown;
        Run({[&](UiHarness& h) {
            h.Then([&](UiHarness& inner) {
                shown = BoxText(inner);
                if (!shown.empty()) TapOn(inner, dynamic_cast<MessageDlg*>(inner.TopDialog())->Button1());
            });
            TapOn(h, Control("TraceInit"));
        }});
        EXPECT_EQ(shown, c.text ? Text(c.text) : "");
        EXPECT_EQ(settings.GetString(S::GPSLogger, K::LogPath), c.storesPath ? c.path : "old");
        EXPECT_EQ(services.logging, c.storesPath);
    }
}

TEST_F(MainViewDlgTest, TheMapStateIsStoredAfterAMoveAndOnClosingWithTheZoomInThousandths) {
    Run({[&](UiHarness&) {
        // The scale 1500 is stored as 1500 / 1000 = 1.5. Reading the settings while the screen is
        // still open shows that the move itself stores them.
        dlg->GetMapView()->SetCentreAndScale(7.5, 43.25, 1500);
        dlg->OnControlEvent(dlg->GetMapView(), MapView::kNotifyMoved);
        EXPECT_DOUBLE_EQ(settings.GetDouble(S::MapState, K::MapCenterX), 7.5);
        EXPECT_DOUBLE_EQ(settings.GetDouble(S::MapState, K::MapCenterY), 43.25);
        EXPECT_DOUBLE_EQ(settings.GetDouble(S::MapState, K::MapZoom), 1.5);
        // The test sends no moved event for this change, so it is left to closing to store 8.0 and
        // 2000 / 1000 = 2.0.
        dlg->GetMapView()->SetCentreAndScale(8.0, 44.0, 2000);
    }});
    EXPECT_DOUBLE_EQ(settings.GetDouble(S::MapState, K::MapCenterX), 8.0);
    EXPECT_DOUBLE_EQ(settings.GetDouble(S::MapState, K::MapZoom), 2.0);
}

// Every control of both layouts, shown or not, lies on the screen: one that
// reaches below it makes the view box taller than the screen, and its
// scroll arrow then sits in the corner of the map.
TEST_F(MainViewDlgTest, BothLayoutsKeepEveryControlOnTheScreenSoTheMapNeverScrolls) {
    Run({[&](UiHarness&) {
        auto* view = dynamic_cast<ViewBox*>(dlg->ViewBox());
        ASSERT_NE(view, nullptr);
        for (int mode : {1, 0, 1}) {
            SCOPED_TRACE(mode);
            dlg->SwitchLayout(mode);
            for (UiElement* control : view->Box()->Children()) {
                const UiRect r = control->Rect();
                // The sum is the first row below the control: one at y 200 with height 40 gives
                // 240 and still fits.
                EXPECT_LE(r.y + r.height, 240) << control->Name();
                EXPECT_LE(r.x + r.width, 320) << control->Name();
            }
            EXPECT_EQ(view->Box()->Height(), 240);
            EXPECT_FALSE(view->DownButton()->IsVisible());
            // The scale text at the map's foot is not drawn over the Log
            // toggle beside it.
            const UiElement* scale = dlg->GetMapView()->FindChild("Scale");
            const UiElement* log = dlg->FindChild("TraceInit");
            ASSERT_NE(scale, nullptr);
            ASSERT_NE(log, nullptr);
            // The scale text is looked up in the map view and the toggle in the dialog, so their
            // own coordinates may count from different corners; absolute positions can be
            // compared.
            const UiPoint s = scale->GetAbsolutePos(), l = log->GetAbsolutePos();
            const UiRect overlap = UiRect::Intersect({s.x, s.y, scale->Width(), scale->Height()},
                                                     {l.x, l.y, log->Width(), log->Height()});
            // Being apart in one direction is enough, so a width or a height of 0 or less passes,
            // and touching edges count as apart.
            EXPECT_TRUE(overlap.width <= 0 || overlap.height <= 0)
                << overlap.x << "," << overlap.y << " " << overlap.width << "x" << overlap.height;
        }
    }});
}

}  // namespace
