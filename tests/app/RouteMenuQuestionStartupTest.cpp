// The route menu as the program's own start-up sets it up on the demo device
// over the Monaco map set compiled from the extract, with a route shown:
// the user replaces its destination through the list's destination row
// (typed coordinates), agrees to the new destination once, and leaves the
// menu with Back; the route is calculated to the new destination without
// the same question a second time. Skipped without data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"
#include "base/Location.h"
#include "dialogs/AddToRouteDlg.h"
#include "dialogs/PositionDlg.h"
#include "dialogs/RouteMainDlg.h"
#include "gps/NaviListener.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "support/MonacoPlaces.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/RouteListBox.h"
#include "ui/SkinManager.h"
#include "ui/StdDialog.h"

namespace {

using namespace dialog_script;

class RouteMenuQuestionStartupTest : public DemoDeviceRun {};

TEST_F(RouteMenuQuestionStartupTest, ReplacingTheDestinationOfAShownRouteAsksOnce) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    std::vector<std::string> boxes;
    std::string replaceText, simulateText;
    int32_t stateBefore = -1;
    int32_t destinationX = 0, destinationY = 0;
    bool recalculated = false;
    size_t stepsDone = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        // A route from the Casino square to the harbour, shown on the map.
        ASSERT_TRUE(CasinoToHarbour(navigation, false));
        stateBefore = navigation->State();
        replaceText = SkinManager::Current()->GetText(23);
        simulateText = SkinManager::Current()->GetText(623);

        Script script;
        auto answer = [&boxes](Dialog* d, bool first) {
            auto* box = static_cast<MessageDlg*>(d);
            boxes.push_back(box->TextLabel()->Text());
            TapOn(first ? box->Button1() : box->Button2());
        };
        // The destination row asks for a place as the press begins: the
        // pen is lifted before the asking runs.
        script.Add(Is<RouteMainDlg>(), [](Dialog* d) {
            RouteListBox* list = static_cast<RouteMainDlg*>(d)->List();
            for (ListRow* row : list->Rows()) {
                if (row->Id() != RouteListBox::kDestinationId) continue;
                const UiPoint at = row->GetAbsolutePos();
                d->DispatchPointerDown(1, at.x + row->Width() / 2, at.y + row->Height() / 2);
                d->DispatchPointerUp(1, at.x + row->Width() / 2, at.y + row->Height() / 2);
                return;
            }
            FAIL() << "no destination row in the route list";
        });
        // The typed coordinates are on the second page.
        OnNextPage<AddToRouteDlg>(script, [](Dialog* d) { TapOn(Shown(d, "Coordinates")); });
        script.Add(Is<PositionDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->OkButton()); });
        // "A route is on the way. Navigate to the new destination instead?"
        script.Add(Is<MessageDlg>(), [&](Dialog* d) { answer(d, true); });
        script.Add(Is<RouteMainDlg>(), [&](Dialog* d) {
            destinationX = navigation->GetDestination().x;
            destinationY = navigation->GetDestination().y;
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        // Without a GPS in use, whether to simulate: no (asked the replace
        // question again instead, "no" ends the menu at once).
        script.Add(Is<MessageDlg>(), [&](Dialog* d) { answer(d, false); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::RouteMain);
        stepsDone = script.Done();
        recalculated = RouteCalculated(*navigation);
    };
    // No receiver in use; the typed position is in Fontvieille.
    Run(program,
        "[Gps]\r\nGpsUsed=0\r\n[LastAddress]\r\nLastAddrX=7.4160\r\nLastAddrY=43.7290\r\n");
    EXPECT_EQ(stateBefore, kNaviRouteShownWithoutGuidance);
    EXPECT_EQ(stepsDone, 7u) << "the script stopped there";
    EXPECT_EQ(destinationX, 7416000);
    EXPECT_EQ(destinationY, 43729000);
    EXPECT_FALSE(replaceText.empty());
    EXPECT_EQ(boxes, (std::vector<std::string>{replaceText, simulateText}));
    EXPECT_TRUE(recalculated);
}

}  // namespace
