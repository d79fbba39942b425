// Route points far from the map through the program's own start-up on a
// fresh demo device over the Monaco map set: the position page offers the
// device's start on the map, not a place a country away, and a route whose
// start or destination lies too far from any road says which of the two it
// is. Skipped without data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"
#include "base/NumberText.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/PositionDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "support/MonacoPlaces.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/MessageDlg.h"
#include "ui/PagedDlg.h"
#include "ui/Panel.h"
#include "ui/SkinManager.h"
#include "ui/StdDialog.h"

namespace {

using namespace dialog_script;

class OffRoadStartupTest : public DemoDeviceRun {
protected:
    void SetUp() override {
        DemoDeviceRun::SetUp();
        if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    }
};

TEST_F(OffRoadStartupTest, AFreshDeviceOffersItsStartOnThePositionPage) {
    auto* program = new ScriptedProgram;
    std::string x, y, wantedX, wantedY;
    size_t stepsDone = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        SettingsStore* settings = program->GetSettingsStore();
        wantedX = "X: " + FormatDegrees(settings->GetDouble(SettingSection::Gps, SettingKey::GpsX), 0);
        wantedY = "Y: " + FormatDegrees(settings->GetDouble(SettingSection::Gps, SettingKey::GpsY), 0);
        Script script;
        script.Add(Is<GoToDlg>(), [](Dialog* d) {
            auto* paged = static_cast<PagedDlg*>(d);
            for (int p = 0; p < paged->PageCount(); ++p) {
                if (Named(paged->Page(p), "Coordinates")) paged->SelectPage(p);
            }
            DemoDeviceRun::Pump(1);
            TapOn(Shown(d, "Coordinates"));
        });
        script.Add(Is<PositionDlg>(), [&](Dialog* d) {
            x = Shown(d, "posX")->Text();
            y = Shown(d, "posY")->Text();
            DemoDeviceRun::KeepFrame(*d, "position-fresh-device");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    Run(program);
    EXPECT_EQ(stepsDone, 3u) << "the script stopped there";
    EXPECT_EQ(x, wantedX);
    EXPECT_EQ(y, wantedY);
    EXPECT_NE(x.find("7.4"), std::string::npos) << x;
}

// A point 130 km out to sea, far beyond the reach of the road search.
constexpr MonacoPlace kFarOut{8900000, 43000000};

TEST_F(OffRoadStartupTest, ARouteFailingOffTheRoadsNamesTheEndThatIsOffThem) {
    const struct {
        const char* name;
        MonacoPlace start, destination;
        int32_t text;
    } cases[] = {
        {"destination off the roads", kCasinoSquare, kFarOut, 1290},
        {"start off the roads", kFarOut, kCasinoSquare, 428},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* program = new ScriptedProgram;
        std::string shown, wanted;
        bool routed = true;
        program->onMapScreen = [&](MainViewDlg&) {
            wanted = SkinManager::Current()->GetText(c.text);
            NavigationController* navigation = program->GetNavigation();
            ASSERT_EQ(navigation->SetStart(MapPointAt(c.start)), 1);
            ASSERT_EQ(navigation->SetDestination(MapPointAt(c.destination)), 1);
            Script script;
            script.Add(Is<MessageDlg>(), [&](Dialog* d) {
                auto* box = static_cast<MessageDlg*>(d);
                shown = box->TextLabel()->Text();
                TapOn(box->Button2());
            });
            script.Start();
            ASSERT_EQ(navigation->CalculateRoute(false), 1);
            routed = RouteCalculated(*navigation);
            const uint32_t since = GetTickCountMs();
            while (script.Done() < 1 && GetTickCountMs() - since < 10000) Pump(1);
        };
        Run(program);
        EXPECT_FALSE(routed);
        EXPECT_FALSE(wanted.empty());
        EXPECT_EQ(shown, wanted);
    }
}

}  // namespace
