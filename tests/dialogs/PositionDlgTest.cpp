// The position entry on the kit skin: coordinates typed on the numeric
// keyboard's keys in each notation, the notation button, the buttons that
// wait for a valid position, naming, and navigating from the go-to menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/LocationActionDlg.h"
#include "dialogs/PositionDlg.h"
#include "tests/dialogs/KeyboardFixture.h"

namespace {

using Log = std::vector<std::string>;

class PositionDlgTest : public KeyboardSteps {
protected:
    PositionDlgTest() {
        services.describePosition = [](double, double) { return std::string("Quai Albert 1er"); };
    }
    // Steps: on the numeric keyboard, tap each key ('d' the degree key),
    // then OK.
    PositionDlgTest& TypeCoordinate(const std::string& keys) {
        for (char c : keys) {
            ui.Then([c](UiHarness& h) {
                KeyboardDlg* k = Top(h);
                ASSERT_NE(k, nullptr);
                ASSERT_EQ(k->LayoutName(), "NumKeyboardDlg");
                TapOn(h, c == 'd' ? SeparatorKey(*k)
                                  : k->Key(KeyboardDlg::kModeDigits, std::string(1, c)));
            });
        }
        Tap("OK");
        return *this;
    }
    bool Shown(Dialog& d, const char* name) {
        UiElement* e = FindNamed(&d, name);
        return e != nullptr && e->IsVisible();
    }
};

TEST_F(PositionDlgTest, ACoordinateTypedInEachNotationReadsTheSame) {
    const struct {
        int notation;
        const char* x;  // 7.4246
        const char* y;  // 43.7384
        const char* xText;
    } cases[] = {
        {0, "7d4246", "43d7384", "X: 7.4246\xC2\xB0"},
        {1, "7d25d476", "43d44d304",
         "X: 7\xC2\xB0"
         "25.476'"},
        {2, "7d252856", "43d441824",
         "X: 7\xC2\xB0"
         "25'28.56\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notation);
        settings.SetInt(SettingSection::LastAddress, SettingKey::AddrFormat, c.notation);
        PositionDlg dialog(services);
        Tap("posX");
        TypeCoordinate(c.x);
        Tap("posY");
        TypeCoordinate(c.y).Then([&](UiHarness&) {
            EXPECT_EQ(FindNamed(&dialog, "posX")->Text(), c.xText);
            EXPECT_TRUE(dialog.OkButton()->IsEnabled());
        });
        Tap("OK");
        ASSERT_EQ(ui.Run(dialog), 0);
        EXPECT_NEAR(dialog.Longitude(), 7.4246, 1e-6);
        EXPECT_NEAR(dialog.Latitude(), 43.7384, 1e-6);
        EXPECT_NEAR(settings.GetDouble(SettingSection::LastAddress, SettingKey::LastAddrY), 43.7384,
                    1e-6);
        const Location& place = dialog.GetLocation();
        EXPECT_NEAR(place.x, 7424600, 1);
        EXPECT_NEAR(place.y, 43738400, 1);
        EXPECT_EQ(place.kind, kLocationMapPoint);
        ASSERT_FALSE(history.Entries().empty());
        EXPECT_EQ(history.Entries().front().kind, kHistoryPoint);
        EXPECT_EQ(history.Entries().front().name, "Quai Albert 1er");
    }
    EXPECT_EQ(historySaves, 3);
}

TEST_F(PositionDlgTest, UntilBothValuesAreEnteredNothingCanBeUsedAndOutOfRangeDigitsAreRefused) {
    settings.SetDouble(SettingSection::LastAddress, SettingKey::LastAddrX,
                       PositionDlg::kNotEntered);
    PositionDlg dialog(services);
    dialog.SetGoToVariant(true);
    Then([&](UiHarness&) {
        EXPECT_EQ(FindNamed(&dialog, "posX")->Text(), "X: ");
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
        EXPECT_FALSE(FindNamed(&dialog, "GoTo")->IsEnabled());
    });
    // A latitude of 95 is refused at its second digit.
    Tap("posY");
    TypeCoordinate("95").Then([&](UiHarness&) {
        EXPECT_DOUBLE_EQ(dialog.Latitude(), 9.0);
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
    });
    // 200 degrees of longitude are refused at the last digit.
    Tap("posX");
    TypeCoordinate("200").Then([&](UiHarness&) {
        EXPECT_DOUBLE_EQ(dialog.Longitude(), 20.0);
        EXPECT_TRUE(dialog.OkButton()->IsEnabled());
        EXPECT_TRUE(FindNamed(&dialog, "GoTo")->IsEnabled());
    });
    EXPECT_EQ(RunToEnd(dialog), 4);
}

TEST_F(PositionDlgTest, TheNotationButtonCyclesAndRewritesBothValues) {
    PositionDlg dialog(services);
    std::vector<std::string> seen;
    auto note = [&](UiHarness&) {
        seen.push_back(FindNamed(&dialog, "posX")->Text() + " " +
                       FindNamed(&dialog, "posY")->Text());
    };
    Then(note);
    for (int i = 0; i < 3; ++i) Tap("CoordFormat").Then(note);
    EXPECT_EQ(RunToEnd(dialog), 4);
    // The defaults, 21.01158 and 52.23205.
    EXPECT_EQ(seen, (Log{"X: 21.011580\xC2\xB0 Y: 52.232050\xC2\xB0",
                         "X: 21\xC2\xB0"
                         "0.6948' Y: 52\xC2\xB0"
                         "13.9230'",
                         "X: 21\xC2\xB0"
                         "0'41.68\" Y: 52\xC2\xB0"
                         "13'55.38\"",
                         "X: 21.011580\xC2\xB0 Y: 52.232050\xC2\xB0"}));
    EXPECT_EQ(settings.GetInt(SettingSection::LastAddress, SettingKey::AddrFormat), 0);
}

TEST_F(PositionDlgTest, NamingEndsAsTheNamingKeyboardDoes) {
    const struct {
        int code;
        int dialogCode;
        const char* name;
    } cases[] = {
        {0, 0, "Jetty"},  // typed
        {3, 3, ""},       // back to the map from the keyboard
        {1, 4, ""},       // back: the position stays open
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptTextEntry();
        typed = {{c.code, c.name}};
        PositionDlg dialog(services);
        dialog.SetPickMode(true);
        dialog.SetAskName(true);
        Then([&](UiHarness&) {
            EXPECT_FALSE(Shown(dialog, "GoTo"));
            EXPECT_FALSE(Shown(dialog, "ShowOnMap"));
        });
        Tap("OK");
        EXPECT_EQ(RunToEnd(dialog), c.dialogCode);
        if (c.code == 0) {
            EXPECT_EQ(dialog.GetLocation().name, "Jetty");
        }
    }
}

TEST_F(PositionDlgTest, TheGoToMenusCoordinatesNavigateToTheTypedPosition) {
    settings.SetInt(SettingSection::LastAddress, SettingKey::AddrFormat, 0);
    GoToDlg menu(services, nullptr);
    Tap("PageNext").Tap("Coordinates").Then([](UiHarness& h) {
        EXPECT_EQ(h.TopDialog()->GetLayoutName(), "PositionDlg_2");
    });
    Tap("posX");
    TypeCoordinate("7d4246");
    Tap("posY");
    TypeCoordinate("43d7384");
    Tap("GoTo");
    EXPECT_EQ(RunToEnd(menu), 3);
    EXPECT_EQ(route.log, (Log{"clear 1", "dest Quai Albert 1er", "request 0", "start"}));
    ASSERT_NE(route.destination, nullptr);
    EXPECT_NEAR(route.destination->x, 7424600, 1);
    EXPECT_NEAR(route.destination->y, 43738400, 1);
}

TEST_F(PositionDlgTest, OkInTheGoToVariantOffersTheLocationActions) {
    PositionDlg dialog(services);
    dialog.SetGoToVariant(true);
    Tap("OK").Then([](UiHarness& h) {
        auto* actions = dynamic_cast<LocationActionDlg*>(h.TopDialog());
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->Place()->GetExact());
        EXPECT_FALSE(actions->ViaOnly());
    });
    Tap("Back");
    EXPECT_EQ(RunToEnd(dialog), 4);  // Back in the actions leaves the position open
}

}  // namespace
