// The dialog script's giving up, through the program's own start-up on the
// demo device: a script whose steps leave a dialog open, or whose step waits
// on a dialog that never comes, fails the test with the dialog's name and
// closes it, so that the program's loops end instead of the test hanging.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/GoToDlg.h"
#include "dialogs/PoiMainDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"

namespace {

using namespace dialog_script;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DialogScriptStartupTest : public DemoDeviceRun {};

TEST_F(DialogScriptStartupTest, AScriptGivesUpNamingTheDialogItLeftOrWaitedOn) {
    const struct {
        const char* name;
        bool waitsOnAnother;  // a second step waits on the POI search
        uint32_t patienceMs;
        const char* message;  // before and after the go-to menu's name
        const char* after;
    } cases[] = {
        {"every step has run but the go-to menu is open", false, Script::kPatienceMs,
         "every step has run but ", " stayed open"},
        {"a step waits on a dialog that never comes", true, 2000, "step 1 waited in vain on ",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* program = new ScriptedProgram;
        std::string goTo;
        size_t stepsDone = 0;
        bool closed = false;
        program->onMapScreen = [&](MainViewDlg& main) {
            Script script(c.patienceMs);
            script.Add(Is<GoToDlg>(), [&](Dialog* d) { goTo = d->GetLayoutName(); });
            if (c.waitsOnAnother) script.Add(Is<PoiMainDlg>(), [](Dialog*) {});
            script.Start();
            RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
            stepsDone = script.Done();
            closed = MainWindow::Main()->TopDialog() == &main;
        };
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            Run(program);
        }
        std::vector<std::string> messages;
        for (int i = 0; i < failures.size(); ++i)
            messages.push_back(failures.GetTestPartResult(i).message());
        ASSERT_FALSE(goTo.empty());
        EXPECT_THAT(messages, ElementsAre(HasSubstr(c.message + goTo + c.after)));
        EXPECT_EQ(stepsDone, 1u);
        EXPECT_TRUE(closed) << "the map screen is on top again";
    }
}

}  // namespace
