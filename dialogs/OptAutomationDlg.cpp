#include "dialogs/OptAutomationDlg.h"

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "ui/LabelButton.h"

namespace {

struct Switch {
    const char* name;
    int id;
    int32_t key;
};

constexpr Switch kSwitches[3] = {
    {"OnStartMsg", OptAutomationDlg::kOnStartId, SettingKey::OnStartMsg},
    {"PoiWarnMsg", OptAutomationDlg::kPoiWarnId, SettingKey::PoiWarnMsg},
    {"UpdateAvailMsg", OptAutomationDlg::kUpdateId, SettingKey::UpdateAvailMsg},
};

}  // namespace

OptAutomationDlg::OptAutomationDlg(SettingsStore& settings)
    : StdDialog("OptAutomationDlg"), settings_(settings) {}

int OptAutomationDlg::OnCreate() {
    StdDialog::OnCreate();
    ShowOk(false);
    for (int i = 0; i < 3; ++i) {
        values_[i] = settings_.GetInt(SettingSection::Automate, kSwitches[i].key);
        buttons_[i] = new LabelButton("", kSwitches[i].id, kSwitches[i].name);
        buttons_[i]->SetVisible(true);
        buttons_[i]->AddListener(this);
        AddChild(buttons_[i]);
    }
    return 0;
}

void OptAutomationDlg::OnLayout() {
    StdDialog::OnLayout();
    for (int i = 0; i < 3; ++i) {
        if (buttons_[i]) buttons_[i]->SetState(values_[i]);
    }
}

void OptAutomationDlg::OnControlEvent(UiElement* sender, int code) {
    for (int i = 0; i < 3; ++i) {
        if (sender == nullptr || sender != buttons_[i]) continue;
        if (code == 1) values_[i] = values_[i] == 1 ? 0 : 1;
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

int OptAutomationDlg::OnClose() {
    for (int i = 0; i < 3; ++i) settings_.SetInt(SettingSection::Automate, kSwitches[i].key, values_[i]);
    settings_.Save(false);
    return 1;
}
