// The main map screen's settings reactions and its screenshot, read back
// with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>

#include "base/SettingsKeys.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/VehicleMarker.h"
#include "tests/mapdata/LogCapture.h"
#include "tests/mapscreen/MainViewHarness.h"

namespace {

namespace S = SettingSection;
namespace K = SettingKey;

// The PNG's size and its "Description" text; empty text when the file
// cannot be read.
struct PngInfo {
    uint32_t width = 0, height = 0;
    std::string description;
};

PngInfo ReadPng(const std::string& hostPath) {
    PngInfo info;
    FILE* file = std::fopen(hostPath.c_str(), "rb");
    if (!file) return info;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pi = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a nonzero value. The reading is then
    // skipped, the clean-up after the block still runs, and the caller gets whatever was filled in
    // so far.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Reads the chunks up to the start of the image data, so a text stored after the pixels
        // would not be found.
        png_read_info(png, pi);
        info.width = png_get_image_width(png, pi);
        info.height = png_get_image_height(png, pi);
        png_textp texts = nullptr;
        const int count = png_get_text(png, pi, &texts, nullptr);
        for (int i = 0; i < count; ++i) {
            if (std::string(texts[i].key) == "Description") {
                info.description.assign(texts[i].text, texts[i].text_length);
            }
        }
    }
    png_destroy_read_struct(&png, &pi, nullptr);
    std::fclose(file);
    return info;
}

using MainViewSettingsTest = MainViewDlgTest;

TEST_F(MainViewSettingsTest, Changing3DToTheShownValueLeavesTheVehicleWhereItWas) {
    const struct {
        const char* name;
        int32_t view3D;
        bool moves;
    } cases[] = {{"same value", 0, false}, {"other value", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases start from 2D. The first writes 0 again and the marker stays; the second
        // writes 1, and the change of view also brings the marker to the receiver's new place,
        // 0.02 degrees further on.
        settings.SetInt(S::Map, K::MapView3D, 0);
        Run({[&](UiHarness&) {
            MapView& map = *dlg->GetMapView();
            ASSERT_FALSE(dlg->Follower()->IsFollowing());
            double lon0 = 0, lat0 = 0, lon = 0, lat = 0;
            int32_t heading = 0;
            // The receiver moves on without a fix being passed on.
            services.fix.x += 20000;
            map.GetVehicleMarker().GetPosition(lon0, lat0, heading);
            settings.SetInt(S::Map, K::MapView3D, c.view3D);
            settings.NotifySectionChanged(S::Map);
            map.GetVehicleMarker().GetPosition(lon, lat, heading);
            EXPECT_EQ(lon != lon0, c.moves);
            EXPECT_EQ(dlg->Shown3D(), c.view3D == 1);
        }});
    }
}

TEST_F(MainViewSettingsTest, SwitchingAutomaticZoomOffRestoresTheNormalZoomAtOnce) {
    Run({[&](UiHarness&) {
        MapView& map = *dlg->GetMapView();
        map.SetScale(300);  // the user's zoom
        services.zoom->active = true;
        services.state = 8;
        services.hasModel = true;
        services.guidance.next = {true, 5, 200};
        Fix();
        // One fix takes the map from 300 to the zoomer's 100. Without this check the later one for
        // 300 could pass with nothing restored.
        ASSERT_EQ(map.GetScale(), 100);
        settings.SetInt(S::Extrapolation, K::AutoZoomerOn, 0);
        // No fix follows the notification, so the reaction to the setting itself has to put 300
        // back.
        settings.NotifySectionChanged(S::Extrapolation);
        EXPECT_EQ(map.GetScale(), 300);
        EXPECT_FALSE(services.zoom->IsActive());
    }});
}

TEST_F(MainViewSettingsTest, TheVehicleModelIsReadOnlyByABareFileName) {
    const struct {
        const char* name;
        int32_t reads;
    } cases[] = {{"car.3ds", 1}, {"..\\car.3ds", 0}, {"..", 0}, {"sub\\car.3ds", 0},
                 {"sub/car.3ds", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run({[&](UiHarness&) {
            VehicleMarker& marker = dlg->GetMapView()->GetVehicleMarker();
            // The path of the previous case is still in the settings when the next dialog is
            // built, so reads made before this point are left out of the count.
            const int32_t before = marker.ModelReads();
            settings.SetString(S::Map, K::MapVehiclePath, c.name);
            settings.NotifyKeyChanged(S::Map, K::MapVehiclePath);
            EXPECT_EQ(marker.ModelReads() - before, c.reads);
        }});
    }
}

TEST_F(MainViewSettingsTest, AStreetTextFromThePoiListHoldsForFiveFixes) {
    Run({[&](UiHarness&) {
        services.state = 8;
        services.road.street = "Main Street";
        dlg->Invoke("Speed camera");
        // The text still stands after the last fix of the hold; the one after the loop replaces
        // it, and the counter is then at 0.
        for (int i = 0; i < MainViewDlg::kStreetHoldFixes; ++i) Fix();
        EXPECT_EQ(Control("Street")->Text(), "Speed camera");
        Fix();
        EXPECT_NE(Control("Street")->Text(), "Speed camera");
        EXPECT_EQ(dlg->StreetHold(), 0);
    }});
}

TEST_F(MainViewSettingsTest, AScreenshotIsNamedByPositionAndTimeAndKeepsAnEarlierOne) {
    // The settings' default position, 21.01158 52.23205, at 14:05:09.
    const std::string folder = KitUi::kFolder;
    std::string first, second;
    Run({[&](UiHarness& h) {
             dlg->OnControlEvent(Control("Screenshot"), 1);
             // The first path is read right after Update. The second shot gets no such call and is
             // read in the next step, once the loop has had its turn.
             h.Update();
             first = dlg->LastScreenshot();
             dlg->OnControlEvent(Control("Screenshot"), 1);
         },
         [&](UiHarness&) { second = dlg->LastScreenshot(); }});
    // The position is in millionths of a degree, 21.01158 giving 21011580, followed by hour,
    // minute and second. Both shots fall in the same second, so the later one takes the suffix _1
    // instead of overwriting the first.
    const std::string name = folder + "\\21011580_52232050_14_05_09";
    EXPECT_EQ(first, name + ".png");
    EXPECT_EQ(second, name + "_1.png");
    for (const std::string& path : {first, second}) {
        SCOPED_TRACE(path);
        const PngInfo png = ReadPng(kit.Root().HostPath(path));
        EXPECT_EQ(png.width, 320u);
        EXPECT_EQ(png.height, 240u + 60u);
        // The latitude passes through single precision; without a route the
        // text ends with the time.
        EXPECT_EQ(png.description.rfind("GPS: (21.011580,52.232048) speed:0 anlge:90\nMAP: {(", 0),
                  0u)
            << png.description;
        const std::string tail = "}\nTIME: 2026-12-13 14:05:09";
        // Checked first because the sizes are unsigned: with a shorter text the subtraction below
        // would wrap round and substr would throw.
        ASSERT_GE(png.description.size(), tail.size());
        EXPECT_EQ(png.description.substr(png.description.size() - tail.size()), tail);
    }
}

TEST_F(MainViewSettingsTest, AScreenshotListsTheRoutePoints) {
    // These degrees are exact in binary, so their six printed decimals do not change even in
    // single precision.
    services.route = {{21.5, 52.25}, {21.75, 52.125}};
    Run({[&](UiHarness& h) {
        dlg->OnControlEvent(Control("Screenshot"), 1);
        h.Update();
    }});
    const PngInfo png = ReadPng(kit.Root().HostPath(dlg->LastScreenshot()));
    const std::string tail = "\nROUTE:{(21.500000,52.250000)(21.750000,52.125000)}";
    ASSERT_GE(png.description.size(), tail.size());
    EXPECT_EQ(png.description.substr(png.description.size() - tail.size()), tail);
}

TEST_F(MainViewSettingsTest, AScreenshotThatCannotBeWrittenIsLoggedAndLeavesNoFile) {
    // The fixture has already built the dialog, so the folder must be asked for when the picture
    // is taken, not at construction.
    services.programFolder = "\\SDMMC\\Missing";
    LogCapture log("MAIN_VIEW");
    // A starting text other than empty tells a failed screenshot from a step that never ran.
    std::string written = "none yet";
    Run({[&](UiHarness& h) {
        dlg->OnControlEvent(Control("Screenshot"), 1);
        h.Update();
        written = dlg->LastScreenshot();
    }});
    EXPECT_EQ(written, "");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("\\SDMMC\\Missing\\21011580_52232050_14_05_09.png"),
              std::string::npos)
        << log.Lines()[0];
    EXPECT_FALSE(kit.Root().Exists("\\SDMMC\\Missing\\21011580_52232050_14_05_09.png"));
}

}  // namespace
