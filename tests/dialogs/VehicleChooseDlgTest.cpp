// The vehicle choice over the kit skin and writer-made models in the
// program folder's "cars": stepping wraps at both ends, OK keeps the shown
// model, Default the built-in vehicle, Back nothing; without models the
// arrows stay disabled and OK keeps the setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/VehicleChooseDlg.h"
#include "mapscreen/VehiclePreview.h"
#include "tests/dialogs/DestinationFixture.h"
#include "tools/LandmarkModelWriter.h"
#include "tools/ModelFileWriter.h"
#include "ui/LabelButton.h"

namespace {

// Drives the dialog through the fixture's harness, with the stored MapVehiclePath setting as both
// its input and its result. A test stores a name, queues checks and taps, lets RunToEnd play them
// against the dialog, and then reads the setting back. The layout test runs no such script: it
// calls the set-up steps by hand and compares positions. Model files are put in place before the
// dialog is built.
class VehicleChooseDlgTest : public DestinationTest {
protected:
    void WriteModels(const std::vector<std::string>& names) {
        // One car model is written under several names, since the tests tell the choices apart by
        // file name and not by content.
        const std::vector<uint8_t> car = BuildModelFile({MakeCarObject()});
        kit.Root().MakeDir(std::string(kFolder) + "\\cars");
        for (const std::string& name : names) {
            kit.Root().WriteFile(std::string(kFolder) + "\\cars\\" + name,
                                 std::string(car.begin(), car.end()));
        }
    }
    std::string Chosen() { return settings.GetString(SettingSection::Map, SettingKey::MapVehiclePath); }
};

TEST_F(VehicleChooseDlgTest, StepsWrapAndTheEndingButtonDecidesTheVehicle) {
    WriteModels({"bus.dx", "car.dx", "van.dx"});
    // A file without the .dx ending must not become a choice, or the indices below would shift and
    // Models() would list four names.
    kit.Root().WriteFile(std::string(kFolder) + "\\cars\\notes.txt", "");
    // Indices follow bus.dx 0, car.dx 1, van.dx 2. In the Default row car.dx is shown at 1 and
    // Right moves to van.dx, yet the setting ends up empty, because Default ignores the shown
    // model.
    const struct {
        const char* name;
        const char* stored;
        std::vector<const char*> taps;  // ending with the button that ends
        int shownFirst;
        std::string kept;
    } cases[] = {
        {"the stored model first, OK keeps it", "van.dx", {"OK"}, 2, "van.dx"},
        {"Right on the last wraps to the first", "van.dx", {"Right", "OK"}, 2, "bus.dx"},
        {"Left on the first wraps to the last", "", {"Left", "OK"}, 0, "van.dx"},
        {"an unknown name shows the first", "old.dx", {"Right", "OK"}, 0, "car.dx"},
        {"Default: the built-in vehicle", "car.dx", {"Right", "Default"}, 1, ""},
        {"Back keeps the setting", "car.dx", {"Right", "Back"}, 1, "car.dx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetString(SettingSection::Map, SettingKey::MapVehiclePath, c.stored);
        VehicleChooseDlg d(settings, kFolder);
        // -2 is neither an index nor the -1 reported without models, so a queued check that never
        // ran cannot pass by chance.
        int first = -2;
        bool arrows = false;
        // Queued ahead of the taps, so it reads the index and the arrows before a tap has moved
        // the choice.
        Then([&](UiHarness&) {
            first = d.Current();
            arrows = d.Left()->IsEnabled() && d.Right()->IsEnabled();
        });
        for (const char* t : c.taps) Tap(t);
        RunToEnd(d);
        EXPECT_EQ(d.Models(), (std::vector<std::string>{"bus.dx", "car.dx", "van.dx"}));
        EXPECT_EQ(first, c.shownFirst);
        EXPECT_TRUE(arrows);
        EXPECT_EQ(Chosen(), c.kept);
    }
}

TEST_F(VehicleChooseDlgTest, WithoutModelsTheArrowsStayOffAndOkKeepsTheSetting) {
    settings.SetString(SettingSection::Map, SettingKey::MapVehiclePath, "car.dx");
    VehicleChooseDlg d(settings, kFolder);
    bool arrows = true;
    // Starts from true and joins with "or", so the test fails if the step does not run or if just
    // one arrow is enabled.
    Then([&](UiHarness&) { arrows = d.Left()->IsEnabled() || d.Right()->IsEnabled(); });
    Tap("OK");
    EXPECT_EQ(RunToEnd(d), Dialog::kEndOk);
    EXPECT_FALSE(arrows);
    EXPECT_EQ(d.Current(), -1);
    EXPECT_EQ(Chosen(), "car.dx");
}

// Left and Right sit under the preview's bottom corners at both sizes.
TEST_F(VehicleChooseDlgTest, TheArrowsSitUnderThePreviewsCorners) {
    WriteModels({"car.dx"});
    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{240, 320}}) {
        SCOPED_TRACE(w);
        LoadLayouts(&kit.Skin(), w, h, true);
        VehicleChooseDlg d(settings, kFolder);
        d.SetSize(w, h);
        // The dialog is not run here, so its creation, layout binding and placing are called in
        // this order by hand, and OnClose ends it before the next size.
        d.OnCreate();
        d.BindLayout();
        d.Relayout(true);
        const VehiclePreview* p = d.Preview();
        // Without this check, controls that were never placed could all lie at zero and satisfy
        // the equations below.
        ASSERT_GT(p->Width(), 0);
        EXPECT_EQ(d.Left()->X(), p->X());
        EXPECT_EQ(d.Left()->Y(), p->Y() + p->Height());
        EXPECT_EQ(d.Right()->X() + d.Right()->Width(), p->X() + p->Width());
        EXPECT_EQ(d.Right()->Y(), p->Y() + p->Height());
        d.OnClose();
    }
}

}  // namespace
