// The kit's pictures as a person sees them in the program its own start-up
// sets up on the demo device, at both screen sizes: the POI badges of the
// map and of the POI search's list, the map's symbols, the manoeuvre page's
// arrow and a traffic event's attribute plates. The frames are kept in build/app-shots for a person to look
// at. Skipped where a step needs the Monaco extract and it is absent.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/ProgramServices.h"
#include "base/Location.h"
#include "graphics/Bitmap.h"
#include "graphics/Surface.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/ManouverDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PoiIconWriter.h"
#include "ui/IconImageCache.h"
#include "ui/ImageButton.h"
#include "ui/ObjectInfoRow.h"
#include "ui/PoiIconSource.h"

namespace {

// Each screen size in a run of its own; the small screen's pictures are
// the large one's halved.
class KitPicturesStartupTest : public DemoDeviceRun,
                               public ::testing::WithParamInterface<const char*> {
protected:
    int32_t Unit() const { return std::string(GetParam()) == "640x480" ? 2 : 1; }
};

// The badges a person tells POIs apart by are 16 pixels on the small screen
// (32 on the large), on the map and in the rows, each with a white mark (a
// catch-all kind's too), and so are the map's route markers and traffic
// signs at their sizes; the map around the Casino shows its POIs' badges.
TEST_P(KitPicturesStartupTest, PoiBadgesAndMapSymbolsShowAtTheirSizeOnBothScreens) {
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    const int32_t u = Unit();
    auto* program = new ScriptedProgram;
    const struct {
        int32_t id;
        int32_t side;  // on the small screen
    } symbols[] = {{PoiIconNumber(OsmPoiClasses().front().subcategory), 16},
                   {PoiIconNumber(100 * OsmPoiClasses().front().category), 16},
                   {kFavouriteIcon, 16},
                   {kAddressIcon, 16},
                   {kRouteStartSymbol, 22},
                   {kRouteEndSymbol, 22},
                   {kShownPlaceSymbol, 22},
                   {kTrafficSymbolBase, 18}};
    size_t badgePixels = 0;
    std::set<uint32_t> badgeColours;
    for (int32_t category = 1; category <= 10; ++category) {
        badgeColours.insert(PoiIconColour(category));
    }
    program->onMapScreen = [&](MainViewDlg& main) {
        // The Casino's square and gardens, where POIs stand close together:
        // their badges show in the colours of their categories.
        MapView* view = main.GetMapView();
        view->SetCentreAndScale(7.4275, 43.7394, 100);
        Bitmap frame(view->Width(), view->Height());
        for (int tries = 0; tries < 20 && badgePixels < 200; ++tries) {
            view->MarkDirty();
            view->RenderToImage(frame);
            badgePixels = 0;
            for (size_t i = 0; i < size_t(frame.width) * size_t(frame.height); ++i) {
                if (badgeColours.count(frame.Pixels()[i] | 0xFF000000u) != 0) ++badgePixels;
            }
            Pump(2);
        }
        KeepFrame(main, std::string("kit-map-pois-") + GetParam());
        for (const auto& s : symbols) {
            SCOPED_TRACE(s.id);
            const Surface* onMap = program->GetMapIcons()->Load(s.id);
            ASSERT_NE(onMap, nullptr);
            EXPECT_EQ(onMap->width, s.side * u);
            EXPECT_EQ(onMap->height, s.side * u);
            if (s.side != 16) continue;
            // A white mark in the middle: no badge is a bare disc.
            int32_t white = 0;
            for (int32_t y = 4 * u; y < 12 * u; ++y) {
                for (int32_t x = 4 * u; x < 12 * u; ++x)
                    white += onMap->Pixels()[size_t(y) * onMap->width + x] == 0xFFFFFFFFu;
            }
            EXPECT_GE(white, 4 * u * u);
            BitmapHandle inRow;
            GetPoiIcon(inRow, s.id);
            ASSERT_FALSE(inRow.IsEmpty());
            EXPECT_EQ(inRow.Get()->width, s.side * u);
        }
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    EXPECT_GE(badgePixels, 200u) << "the map shows POI badges";
}

// In a simulated drive from the Casino to the harbour the manoeuvre page
// shows the arrow of the next turn filling the page's arrow place: the
// picture as large as the place, the arrow itself over most of its height.
TEST_P(KitPicturesStartupTest, TheManoeuvrePagesArrowFillsItsPlace) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    int32_t side = 0, placeWidth = 0, placeHeight = 0, drawnRows = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_TRUE(CasinoToHarbour(navigation, true));
        ManouverDlg page(program->GetSettingsStore(), program->GetManeuverPageSource(),
                         program->GetSubDialogs());
        WhenOnTop<ManouverDlg> look(
            [](ManouverDlg& d) {
                auto* arrow = static_cast<ImageButton*>(d.FindChild("Manouver"));
                return d.IsEnabled() && arrow != nullptr && !arrow->GetIcon().IsEmpty();
            },
            [&](ManouverDlg& d) {
                auto* arrow = static_cast<ImageButton*>(d.FindChild("Manouver"));
                const Bitmap& picture = *arrow->GetIcon().Get();
                side = picture.width;
                placeWidth = arrow->Width();
                placeHeight = arrow->Height();
                for (int32_t y = 0; y < picture.FrameHeight(); ++y) {
                    for (int32_t x = 0; x < picture.width; ++x) {
                        if (picture.Pixels()[size_t(y) * picture.width + x] >> 24 != 0) {
                            ++drawnRows;
                            break;
                        }
                    }
                }
                KeepFrame(d, std::string("kit-manoeuvre-page-") + GetParam());
                d.SetEndCode(0);
                d.Close();
            });
        page.DoModal();
        EXPECT_TRUE(look.done) << "the page never showed an arrow";
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    const int32_t u = Unit();
    EXPECT_EQ(side, 120 * u);
    EXPECT_EQ(placeWidth, side);
    EXPECT_EQ(placeHeight, side);
    EXPECT_GE(drawnRows * 3, side * 2) << "the arrow stands over most of its picture";
}

// A traffic event's row of attribute plates in the map-point pop-up, as the
// program's skin draws it over the map screen: ten plates of 32 pixels on
// the small screen (64 on the large), the six values' figures or sign on
// their plates, and no two plates alike, so that a person tells the
// attributes apart.
TEST_P(KitPicturesStartupTest, AnEventsAttributePlatesShowTheirValuesOnBothScreens) {
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    const int32_t u = Unit();
    auto* program = new ScriptedProgram;
    std::vector<std::vector<uint32_t>> plates;
    std::vector<bool> withValue;
    program->onMapScreen = [&](MainViewDlg& main) {
        // The row lies over the map screen until the screen closes, which
        // deletes it with its other children.
        auto* row = new ObjectInfoRow("", -1, false);
        main.AddChild(row);
        row->SetVisible(true);
        row->SetRect({0, 0, main.Width(), 40 * u});
        row->SetData({"", "8", "50", "3", "4", "5", "6", "7", "1", "1", "1", "1"});
        row->OnLayout();
        Bitmap frame(main.Width(), main.Height());
        main.PaintTo(frame, {0, 0, main.Width(), main.Height()});
        KeepFrame(main, std::string("kit-attribute-plates-") + GetParam());
        for (ImageButton* button : row->AttributeButtons()) {
            SCOPED_TRACE(plates.size());
            EXPECT_EQ(button->Width(), 32 * u);
            EXPECT_EQ(button->Height(), 32 * u);
            withValue.push_back(!button->GetIcon().IsEmpty());
            const UiPoint at = button->GetAbsolutePos();
            const UiRect r{at.x, at.y, button->Width(), button->Height()};
            std::vector<uint32_t> seen;
            for (int32_t y = r.y; y < r.y + r.height && y < frame.height; ++y) {
                for (int32_t x = r.x; x < r.x + r.width && x < frame.width; ++x)
                    seen.push_back(frame.Pixels()[size_t(y) * frame.width + x]);
            }
            plates.push_back(std::move(seen));
        }
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    ASSERT_EQ(plates.size(), 10u);
    EXPECT_EQ(withValue, std::vector<bool>({true, true, true, true, true, true, false, false,
                                            false, false}));
    EXPECT_EQ(std::set<std::vector<uint32_t>>(plates.begin(), plates.end()).size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, KitPicturesStartupTest,
                         ::testing::Values("320x240", "640x480"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
