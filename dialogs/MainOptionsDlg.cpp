/*
 * Builds the option buttons from one table and turns a press into a modal page or the restore.
 * OnCreate makes a button for each table entry and enables it by what the services provide;
 * OnControlEvent looks the sender up in the same table and passes strangers on to PagedDlg.
 * OpenPage hands the page's end code to EndWithCode, while RestoreDefaults runs a fixed sequence
 * in which settings are reset before the services read them.
 */
#include "dialogs/MainOptionsDlg.h"

#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

namespace {

struct ButtonDef {
    const char* name;
    int id;
};

// In the order of the pages' items.
constexpr ButtonDef kButtons[] = {
    {"VoiceOpt", MainOptionsDlg::kVoiceId},     {"NaviPrefOpt", MainOptionsDlg::kNaviPrefId},
    {"MapOpt", MainOptionsDlg::kMapId},         {"ScreenOpt", MainOptionsDlg::kScreenId},
    {"Info", MainOptionsDlg::kInfoId},          {"AutomationOpt", MainOptionsDlg::kAutomationId},
    {"PoiOpt", MainOptionsDlg::kPoiId},         {"RegionalOpt", MainOptionsDlg::kRegionalId},
    {"RestoreOpt", MainOptionsDlg::kRestoreId}, {"SavedTraceOpt", MainOptionsDlg::kSavedTraceId},
    {"GPSOpt", MainOptionsDlg::kGpsId},         {"TrafficInfo", MainOptionsDlg::kTrafficId},
};

}  // namespace

MainOptionsDlg::MainOptionsDlg(OptionsServices services)
    : PagedDlg("MainOptionsDlg"), services_(std::move(services)) {}

MainOptionsDlg::~MainOptionsDlg() = default;

int MainOptionsDlg::OnCreate() {
    PagedDlg::OnCreate();
    for (const ButtonDef& b : kButtons) {
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        button->AddListener(this);
        const bool available =
            b.id == kRestoreId ? services_.settings != nullptr : services_.pages.count(b.id) > 0;
        button->SetEnabled(available);
        AddItem(button, false);
    }
    return 0;
}

void MainOptionsDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    const int id = sender->Id();
    for (const ButtonDef& b : kButtons) {
        // Id and name must both match: a control that shares only the number, such as another one
        // with id 4, still reaches PagedDlg.
        if (b.id != id || sender->Name() != b.name) continue;
        if (code != 1) return;
        if (id == kRestoreId) {
            RestoreDefaults();
        } else {
            OpenPage(id);
        }
        return;
    }
    PagedDlg::OnControlEvent(sender, code);
}

void MainOptionsDlg::OpenPage(int id) {
    auto it = services_.pages.find(id);
    if (it == services_.pages.end() || !it->second) return;
    std::unique_ptr<Dialog> page = it->second();
    if (!page) return;
    const int code = page->DoModal();
    // The page is destroyed before its code may end the menu beneath it.
    page.reset();
    EndWithCode(code);
}

void MainOptionsDlg::RestoreDefaults() {
    SettingsStore* settings = services_.settings;
    if (settings == nullptr) return;
    SuspendRedraw();
    // Answer 0 is the first button, yes. Any other answer leaves the settings untouched, but
    // redrawing must still be resumed.
    if (ShowMessage(kRestoreText, kYesText, kNoText, nullptr, kRestoreCaption, 0, true) != 0) {
        ResumeRedraw();
        return;
    }
    settings->ApplyDefaults();
    settings->ReloadDefaultFile();
    // Stands in when no restorer is given, so the steps below need no null checks; its ResetGps
    // answers true, so no missing port is reported.
    DefaultsRestorer none;
    DefaultsRestorer& services = services_.restorer ? *services_.restorer : none;
    const bool portFound = services.ResetGps();
    services.ReloadPoiCategories();
    services.ApplyLanguage();
    services.ApplyVoice();
    for (int32_t section : {SettingSection::Map, SettingSection::Lang, SettingSection::Navigation})
        settings->NotifySectionChanged(section);
    services.ReloadMaps();
    services.ApplySkin();
    RelayoutAllDialogs();
    // Read after the reset, so this is the restored value and not the user's former choice.
    const bool gpsUsed = settings->GetInt(SettingSection::Gps, SettingKey::GpsUsed) != 0;
    if (gpsUsed) services.ReopenGps();
    settings->Save(true);
    ResumeRedraw();
    if (!portFound && gpsUsed) {
        ShowMessage(kNoGpsText, kOkText, -1, nullptr, kNoGpsCaption, 0, true);
    }
    settings->NotifySectionChanged(SettingSection::Map);
}
