// The main map screen over the kit skin at 320x240 in the headless window,
// with fake services, and the helpers its tests share: running it past the
// start menu, tapping its controls and answering its message boxes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/StartUpDlg.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "tests/mapscreen/FakeMainViewServices.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/MessageDlg.h"

class MainViewDlgTest : public ::testing::Test {
protected:
    MainViewDlgTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        MainViewDlg::ResetGpsMessageFlagForTests();
    }
    ~MainViewDlgTest() override { FreeLayouts(); }

    // Runs the map screen: the start menu is left by "BackBack", then the
    // steps run on the map, then the window closes. Answers the end code.
    int Run(const std::vector<UiHarness::Step>& steps) {
        if (ran_) dlg = std::make_unique<MainViewDlg>(services, &settings);
        ran_ = true;
        ui.Then([](UiHarness& h) {
            ASSERT_NE(dynamic_cast<StartUpDlg*>(h.TopDialog()), nullptr);
            TapOn(h, h.TopDialog()->FindChild("BackBack"));
        });
        for (const UiHarness::Step& s : steps) ui.Then(s);
        ui.Then([this](UiHarness&) { dlg->OnWindowClose(); });
        const int code = ui.Run(*dlg);
        while (ui.PendingSteps() > 0) ui.Idle();
        return code;
    }
    UiHarness::Step TapControl(const std::string& path) {
        return [this, path](UiHarness& h) { TapOn(h, UiHarness::Find(dlg.get(), path)); };
    }
    UiElement* Control(const std::string& path) { return UiHarness::Find(dlg.get(), path); }
    LabelButton* Button(const std::string& path) {
        return dynamic_cast<LabelButton*>(Control(path));
    }
    // The text of the message box on top (empty when none is).
    static std::string BoxText(UiHarness& h) {
        auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
        return box ? box->TextLabel()->Text() : std::string();
    }
    std::string Text(int id) { return kit.Skin().GetText(id); }
    UiHarness::Step AnswerBox(int button) {
        return [button](UiHarness& h) {
            auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
            ASSERT_NE(box, nullptr);
            TapOn(h, button == 1 ? box->Button1() : box->Button2());
        };
    }
    void Fix(int32_t speed = 50) {
        services.fix.speedKmh = speed;
        dlg->HandleGpsPosition();
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    FakeMainViewServices services;
    bool ran_ = false;
    std::unique_ptr<MainViewDlg> dlg = std::make_unique<MainViewDlg>(services, &settings);
};

