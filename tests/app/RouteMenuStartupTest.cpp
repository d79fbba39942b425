// The route menu as the program's own start-up sets it up on the demo device
// over the Monaco map set compiled from the extract: a via point is picked
// on the map through the list's add slot with pen taps (a tap shows the
// selection marker, a tap on the marker takes the point), and the route
// calculated on OK passes it. Skipped without data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/Location.h"
#include "base/TimerQueue.h"
#include "dialogs/AddFromMapDlg.h"
#include "dialogs/AddToRouteDlg.h"
#include "dialogs/LocationActionDlg.h"
#include "dialogs/RouteMainDlg.h"
#include "mapdata/Route.h"
#include "mapscreen/MapView.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "support/MonacoPlaces.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/ImageButton.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"
#include "ui/RouteListBox.h"
#include "ui/TypedListRow.h"

namespace {

using namespace dialog_script;

// Metres from (x, y) (millionths of a degree) to the nearest of the route's
// segments (whose ends are in hundred-thousandths).
double NearestOnRoute(const Route& route, int32_t x, int32_t y) {
    double best = 1e12;
    const double kx = 0.111319 * std::cos(y * 1e-6 * M_PI / 180.0), ky = 0.111319;
    for (int32_t p = 0; p < route.PartCount(); ++p) {
        for (int32_t l = 0; l < route.PartAt(p)->LegCount(); ++l) {
            const RouteLeg* leg = route.PartAt(p)->LegAt(l);
            for (int32_t s = 0; s < leg->GetSegmentCount(); ++s) {
                const RouteSegment* seg = leg->GetSegment(s);
                const double ax = (seg->GetFirstX() * 10.0 - x) * kx,
                             ay = (seg->GetFirstY() * 10.0 - y) * ky;
                const double dx = (seg->GetSecondX() - seg->GetFirstX()) * 10.0 * kx,
                             dy = (seg->GetSecondY() - seg->GetFirstY()) * 10.0 * ky;
                const double length2 = dx * dx + dy * dy;
                const double t =
                    length2 > 0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
                best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
            }
        }
    }
    return best;
}

class RouteMenuStartupTest : public DemoDeviceRun {};

TEST_F(RouteMenuStartupTest, AViaPointPickedOnTheMapThroughTheAddSlotIsOnTheRoute) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    int32_t viaX = 0, viaY = 0;
    int viaPoints = -1;
    double metresFromVia = -1.0, metresWithoutVia = -1.0;
    size_t stepsDone = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_NE(navigation, nullptr);
        // A road point west of the harbour, off the way from the Casino
        // square to the harbour's quay: a point of the route to Fontvieille.
        const Location casino = MapPointAt(kCasinoSquare), harbour = MapPointAt(kHarbourQuay);
        ASSERT_EQ(navigation->SetStart(casino), 1);
        ASSERT_EQ(navigation->SetDestination(MapPointAt(7416000, 43729000)), 1);
        ASSERT_EQ(navigation->CalculateRoute(false), 1);
        ASSERT_TRUE(RouteCalculated(*navigation));
        const RouteLeg* leg = navigation->GetRoute()->PartAt(0)->LegAt(0);
        const RouteSegment* far = leg->GetSegment(leg->GetSegmentCount() * 3 / 4);
        viaX = far->GetFirstX() * 10;
        viaY = far->GetFirstY() * 10;
        ASSERT_EQ(navigation->SetDestination(harbour), 1);
        ASSERT_EQ(navigation->CalculateRoute(false), 1);
        ASSERT_TRUE(RouteCalculated(*navigation));
        metresWithoutVia = NearestOnRoute(*navigation->GetRoute(), viaX, viaY);
        ASSERT_EQ(navigation->ClearRoutePoints(false), 1);
        ASSERT_EQ(navigation->SetStart(casino), 1);
        ASSERT_EQ(navigation->SetDestination(harbour), 1);

        Script script;
        uint32_t firstTap = 0;
        script.Add(Is<RouteMainDlg>(), [](Dialog* d) {
            RouteListBox* list = static_cast<RouteMainDlg*>(d)->List();
            const TypedListRow* slot = nullptr;
            for (UiElement* row : list->Rows()) {
                auto* typed = dynamic_cast<TypedListRow*>(row);
                if (typed && typed->AddButton() && typed->AddButton()->IsVisible()) slot = typed;
            }
            ASSERT_NE(slot, nullptr) << "no add slot in the route list";
            TapOn(slot->AddButton());
        });
        // The map is on the second page.
        OnNextPage<AddToRouteDlg>(script, [](Dialog* d) {
            auto* menu = static_cast<AddToRouteDlg*>(d);
            ASSERT_EQ(menu->CurrentPage(), 1);
            for (UiElement* child : menu->Page(1)->Children())
                if (child->Name() == "FromMap") return TapOn(child);
            FAIL() << "no FromMap on the second page";
        });
        // The first tap shows the marker where the road point is.
        script.Add(Is<AddFromMapDlg>(), [&](Dialog* d) {
            MapView* view = static_cast<AddFromMapDlg*>(d)->View();
            ASSERT_NE(view, nullptr);
            view->SetCentre(viaX * 1e-6, viaY * 1e-6);
            Pump(2);
            int32_t x = 0, y = 0;
            view->MapToScreen(viaX * 1e-6, viaY * 1e-6, x, y);
            const UiPoint at = view->GetAbsolutePos();
            firstTap = GetTickCountMs();
            TapAt(at.x + x, at.y + y);
            EXPECT_TRUE(view->IsSelectionShown());
        });
        // The second, on the marker, after the double-click time.
        script.Add(
            [&](Dialog* d) {
                return dynamic_cast<AddFromMapDlg*>(d) && firstTap != 0 &&
                       GetTickCountMs() - firstTap > 400;
            },
            [](Dialog* d) {
                MapView* view = static_cast<AddFromMapDlg*>(d)->View();
                ASSERT_TRUE(view->IsSelectionShown()) << "the marker went before the second tap";
                TapOn(&view->SelBox());
            });
        script.Add(Is<LocationActionDlg>(), [](Dialog* d) { TapOn(Shown(d, "GoToVia")); });
        script.Add(Is<RouteMainDlg>(), [&](Dialog* d) {
            viaPoints = navigation->ViaPointCount();
            KeepFrame(*d, "route-menu-via");
            TapOn(static_cast<StdDialog*>(d)->OkButton());
        });
        // Without a GPS in use the menu asks whether to simulate: no.
        script.Add(Is<MessageDlg>(),
                   [](Dialog* d) { TapOn(static_cast<MessageDlg*>(d)->Button2()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::RouteMain);
        stepsDone = script.Done();
        ASSERT_TRUE(RouteCalculated(*navigation));
        ASSERT_TRUE(RouteCalculated(*navigation));
        metresFromVia = NearestOnRoute(*navigation->GetRoute(), viaX, viaY);
    };
    // Without a receiver in use the route starts at the start point.
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    EXPECT_GE(stepsDone, 6u) << "the script stopped there";
    EXPECT_EQ(viaPoints, 1);
    EXPECT_GT(metresWithoutVia, 200.0) << "the point is off the way without it";
    EXPECT_GE(metresFromVia, 0.0);
    EXPECT_LT(metresFromVia, 40.0) << "the route passes " << metresFromVia << " m from the via point";
}

}  // namespace
