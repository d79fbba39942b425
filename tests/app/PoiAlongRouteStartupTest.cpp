// The POI search along a calculated route as a person walks it through the
// program's own start-up on the demo device over the Monaco map set compiled
// from the extract, at both screen sizes: the search dialog offers the route
// as its centre, the category chooser lists the catalogue, the result list
// numbers the places nearest first with their distances, the map shows the
// place chosen in the list, and navigating to it makes it the destination.
// Every page is kept as build/app-shots/along-<size>-<page>.png. Skipped
// without data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/GoToDlg.h"
#include "graphics/Bitmap.h"
#include "dialogs/MultiPoiDlg.h"
#include "dialogs/PoiCatChooseDlg.h"
#include "dialogs/PoiMainDlg.h"
#include "dialogs/ShowOnMapDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tools/PoiIconWriter.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/PagedDlg.h"
#include "ui/PlaceRows.h"
#include "ui/StdDialog.h"

namespace {

using namespace dialog_script;

// Metres of a distance as a POI row shows it ("999 m", "1.2 km"); -1 for
// any other text.
int32_t ShownMetres(const std::string& text) {
    int whole = 0, tenth = 0;
    char unit[3] = {};
    if (std::sscanf(text.c_str(), "%d.%1d %2s", &whole, &tenth, unit) == 3 &&
        std::string(unit) == "km")
        return whole * 1000 + tenth * 100;
    if (std::sscanf(text.c_str(), "%d %2s", &whole, unit) == 2 && std::string(unit) == "m")
        return whole;
    return -1;
}

class PoiAlongRouteStartupTest : public DemoDeviceRun,
                                 public ::testing::WithParamInterface<const char*> {
protected:
    // The dialog as it is (every page of a paged one), kept and looked over.
    void Look(Dialog& d, const std::string& page) {
        KeepPages(d, std::string("along-") + GetParam() + "-", page, cut_);
    }
    void TearDown() override { EXPECT_TRUE(cut_.empty()) << ::testing::PrintToString(cut_); }

    std::vector<std::string> cut_;
};

TEST_P(PoiAlongRouteStartupTest, APlaceFoundAlongTheRouteIsShownAndBecomesTheDestination) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    size_t stepsDone = 0, stepsMade = 0;
    std::string centreText, categoryText, chosenCategory;
    std::vector<std::string> categories, numbers;
    std::vector<int32_t> metres;
    std::string picked, destination;
    PoiLocation chosen;
    double shownX = 0, shownY = 0;
    int markPixels = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_TRUE(CasinoToHarbour(navigation, false));

        Script script;
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "Poi")); });
        script.Add(Is<PoiMainDlg>(), [&](Dialog* d) {
            Look(*d, "search");
            centreText = static_cast<LabelButton*>(Named(d, "srch_center"))->Text();
            TapOn(Shown(d, "cat"));
        });
        script.Add(Is<PoiCatChooseDlg>(), [&](Dialog* d) {
            Look(*d, "categories");
            ListBox* list = static_cast<PoiCatChooseDlg*>(d)->List();
            for (ListRow* row : list->Rows()) categories.push_back(ShownText(row));
            ASSERT_FALSE(list->Rows().empty());
            TapOn(list->Rows()[0]);
        });
        script.Add(Is<PoiCatChooseDlg>(), [&](Dialog* d) {
            chosenCategory = ShownText(static_cast<PoiCatChooseDlg*>(d)->List()->Rows()[0]);
            TapOn(static_cast<StdDialog*>(d)->OkButton());
        });
        script.Add(Is<PoiMainDlg>(), [&](Dialog* d) {
            categoryText = static_cast<LabelButton*>(Named(d, "cat"))->Text();
            TapOn(static_cast<StdDialog*>(d)->OkButton());
        });
        // The corridor search runs within OK: the list comes at once.
        script.Add(Is<MultiPoiDlg>(), [&](Dialog* d) {
            Look(*d, "results");
            ListBox* rows = static_cast<MultiPoiDlg*>(d)->Rows();
            for (ListRow* row : rows->Rows()) {
                auto* poi = static_cast<PoiRow*>(row);
                numbers.push_back(poi->LabelText()->Text());
                metres.push_back(ShownMetres(poi->Distance()->Text()));
            }
            ASSERT_FALSE(rows->Rows().empty());
            picked = static_cast<PoiRow*>(rows->Rows()[0])->Name()->Text();
            TapOn(rows->Rows()[0]);
        });
        script.Add(Is<MultiPoiDlg>(), [](Dialog* d) { TapOn(Shown(d, "ShowOnMap")); });
        script.Add(
            MapShownASecond(),
            [&](Dialog* d) {
                Look(*d, "on-map");
                MapView* view = static_cast<ShowOnMapDlg*>(d)->View();
                shownX = view->GetCentreX();
                shownY = view->GetCentreY();
                // The place's mark (a POI's is the picture of any place), a
                // black disc, in the middle of the map.
                Bitmap frame(view->Width(), view->Height());
                view->RenderToImage(frame);
                const int32_t r = view->Height() / 16;
                for (int32_t y = frame.height / 2 - r; y <= frame.height / 2 + r; ++y) {
                    for (int32_t x = frame.width / 2 - r; x <= frame.width / 2 + r; ++x) {
                        const uint32_t p = frame.Pixels()[size_t(y) * frame.width + x];
                        if ((p & 0xFFFFFFu) == (RouteMarkerColour(kShownPlaceSymbol) & 0xFFFFFFu))
                            ++markPixels;
                    }
                }
                TapOn(static_cast<StdDialog*>(d)->BackButton());
            });
        script.Add(Is<MultiPoiDlg>(), [&](Dialog* d) {
            chosen = static_cast<MultiPoiDlg*>(d)->GetChosen();
            TapOn(Shown(d, "DirectGoto"));
        });
        // A route is shown: whether to replace it, then (no GPS) whether to
        // simulate; yes to both.
        for (const char* question : {"question-new-destination", "question-simulate"}) {
            script.Add(Is<MessageDlg>(), [&, page = std::string(question)](Dialog* d) {
                KeepFrame(*d, std::string("along-") + GetParam() + "-" + page);
                TapOn(static_cast<MessageDlg*>(d)->Button1());
            });
        }
        stepsMade = 11;
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
        destination = navigation->GetDestination().name;
    };
    Run(program,
        "[Gps]\r\nGpsUsed=0\r\n[LastPoi]\r\nPoiCategory=1\r\nPoiSearchByGps=3\r\n");
    EXPECT_EQ(stepsDone, stepsMade) << "the script stopped there";
    EXPECT_EQ(centreText, "Along the route");
    ASSERT_GE(categories.size(), 2u);
    EXPECT_EQ(categories[0].rfind("1.", 0), 0u) << categories[0];
    EXPECT_NE(chosenCategory.find(categoryText), std::string::npos)
        << chosenCategory << " / " << categoryText;
    ASSERT_GT(metres.size(), 2u);
    for (size_t i = 0; i < metres.size(); ++i) {
        EXPECT_EQ(numbers[i], std::to_string(i + 1) + ".");
        EXPECT_GE(metres[i], 0) << i;
        if (i > 0) {
            EXPECT_LE(metres[i - 1], metres[i]) << "row " << i << " nearer than the one above";
        }
    }
    // The route runs from the Casino square down to the harbour: a place
    // along it lies between the two, give or take the corridor's margin.
    const int32_t margin = 6000;
    EXPECT_GT(chosen.x, std::min(kCasinoSquare.x, kHarbourQuay.x) - margin);
    EXPECT_LT(chosen.x, std::max(kCasinoSquare.x, kHarbourQuay.x) + margin);
    EXPECT_GT(chosen.y, std::min(kCasinoSquare.y, kHarbourQuay.y) - margin);
    EXPECT_LT(chosen.y, std::max(kCasinoSquare.y, kHarbourQuay.y) + margin);
    const double x = chosen.x * 1e-6, y = chosen.y * 1e-6;
    EXPECT_EQ(chosen.name, picked);
    EXPECT_NEAR(shownX, x, 1e-5) << "the map shows another place";
    EXPECT_NEAR(shownY, y, 1e-5) << "the map shows another place";
    EXPECT_GE(markPixels, 20) << "no mark on the place";
    EXPECT_EQ(destination, picked);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, PoiAlongRouteStartupTest,
                         ::testing::Values("320x240", "640x480"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
