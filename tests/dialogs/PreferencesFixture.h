// The preference pages over the kit skin at 320x240 in the headless window
// (the destination dialogs' fixture: settings, taps by name, answered
// boxes), with a settings observer that notes every announcement as
// "section N" or "key N/K", and a tap that first turns a paged dialog to
// the page that holds the control.
#pragma once

#include <string>
#include <vector>

#include "base/SettingsObserver.h"
#include "tests/dialogs/DestinationFixture.h"
#include "ui/PagedDlg.h"
#include "ui/Panel.h"

class Announcements : public SettingsObserver {
public:
    void OnSectionChanged(SettingsStore&, int32_t section) override {
        log.push_back("section " + std::to_string(section));
    }
    void OnKeyChanged(SettingsStore&, int32_t section, int32_t key) override {
        log.push_back("key " + std::to_string(section) + "/" + std::to_string(key));
    }
    std::vector<std::string> log;
};

inline std::string SectionNote(int32_t section) { return "section " + std::to_string(section); }
inline std::string KeyNote(int32_t section, int32_t key) {
    return "key " + std::to_string(section) + "/" + std::to_string(key);
}

class PreferencesTest : public DestinationTest {
public:
    PreferencesTest() { settings.AddObserver(&heard); }
    ~PreferencesTest() override { settings.RemoveObserver(&heard); }

    // Taps the control of that name on its page of the paged dialog on top.
    PreferencesTest& TapOnPage(const std::string& name, int times = 1) {
        for (int i = 0; i < times; ++i) {
            ui.Then([name](UiHarness& h) {
                auto* paged = dynamic_cast<PagedDlg*>(h.TopDialog());
                ASSERT_NE(paged, nullptr) << name;
                for (int p = 0; p < paged->PageCount(); ++p) {
                    if (FindNamed(paged->Page(p), name)) paged->SelectPage(p);
                }
            });
            Tap(name);
        }
        return *this;
    }
    // Back or BackBack of the dialog on top, as its buttons do.
    PreferencesTest& Leave(int code) {
        ui.Then([code](UiHarness& h) {
            if (code == Dialog::kEndBackToMap) {
                h.TopDialog()->OnBackBack();
            } else {
                h.TopDialog()->OnBack();
            }
        });
        return *this;
    }

    Announcements heard;
};
