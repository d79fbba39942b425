#include "dialogs/TrafficInfoDlg.h"

#include <string>
#include <utility>

#include "base/DateTime.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "routing/TrafficInfoManager.h"
#include "routing/TrafficStore.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

struct SwitchDef {
    const char* name;
    int id;
    int32_t key;
};

// In the page's order.
constexpr SwitchDef kSwitches[5] = {
    {"TrafficJams", TrafficInfoDlg::kJamsId, SettingKey::MapTrafficInfo},
    {"TrafficEvents", TrafficInfoDlg::kEventsId, SettingKey::MapShowTrafficEvents},
    {"WarnEvents", TrafficInfoDlg::kWarnId, SettingKey::MapWarnTrafficEvents},
    {"AvoidBlocks", TrafficInfoDlg::kAvoidId, SettingKey::MapAvoidBlockade},
    {"CheckOnline", TrafficInfoDlg::kCheckOnlineId, SettingKey::MapTrafficOnlineCheck},
};
constexpr int kCheckOnline = 4;

// The format with the date in place of its first "%s"; the format is never
// handed to printf, so a stray conversion in a translation reads nothing.
std::string FillLine(std::string format, const std::string& date) {
    const size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, date);
    return format;
}

}  // namespace

TrafficInfoDlg::TrafficInfoDlg(TrafficInfoServices services)
    : PagedDlg("TrafficInfoDlg"),
      services_(std::move(services)),
      onlineAvailable_(OnlineAvailableFor(services_.graphMapId)) {
    if (services_.timers) services_.timers->Start(this, kStatusMs);
}

TrafficInfoDlg::~TrafficInfoDlg() {
    if (services_.timers) services_.timers->Stop(this);
}

bool TrafficInfoDlg::OnlineAvailableFor(uint32_t id) {
    return (id >> 16) == 0x0008 && ((id >> 8) & 0xFF) >= 1 && (id & 0xFF) >= 2;
}

int TrafficInfoDlg::OnCreate() {
    PagedDlg::OnCreate();
    for (int i = 0; i < 5; ++i) {
        auto* button = new LabelButton("", kSwitches[i].id, kSwitches[i].name);
        button->SetVisible(true);
        button->SetEnabled(true);
        button->SetCycleStates(true);
        button->AddListener(this);
        AddItem(button, false);
        switches_[i] = button;
    }
    download_ = new LabelButton("", kDownloadId, "Download");
    download_->SetVisible(true);
    download_->SetEnabled(true);
    download_->AddListener(this);
    AddItem(download_, false);
    if (onlineAvailable_ && services_.settings) {
        for (int i = 0; i < 5; ++i)
            values_[i] = services_.settings->GetInt(SettingSection::Map, kSwitches[i].key);
        RefreshStatus();
    }
    return 0;
}

void TrafficInfoDlg::OnLayout() {
    PagedDlg::OnLayout();
    for (int i = 0; i < 5; ++i) {
        if (switches_[i]) switches_[i]->SetState(values_[i] > 0 ? 1 : 0);
    }
    if (!onlineAvailable_) {
        if (download_) {
            download_->SetEnabled(false);
            download_->SetText(SkinText(kDownloadText));
        }
    } else {
        RefreshStatus();
    }
}

void TrafficInfoDlg::RefreshStatus() {
    if (!download_) return;
    int32_t state = TrafficStore::kOnlineNone;
    std::string date;
    if (services_.traffic) {
        services_.traffic->ApplyDownloads();
        state = services_.traffic->GetOnlineState();
        const DateTime last = services_.traffic->GetLastOnlineDate();
        if (last.IsValid()) date = last.Format(TrafficInfoManager::kDatePattern);
    }
    int32_t format = kDateLineText;
    if (state == TrafficStore::kOnlinePending) {
        download_->SetText(SkinText(kDownloadingText));
        download_->SetEnabled(false);
    } else {
        download_->SetText(SkinText(kDownloadText));
        download_->SetEnabled(onlineAvailable_);
        if (state == TrafficStore::kOnlineBusy || state == TrafficStore::kOnlineRefused)
            format = kFailedLineText;
    }
    line_ = FillLine(SkinText(format), date);
    if (LabelButton* check = switches_[kCheckOnline]) {
        check->ClearStateTexts();
        check->AddStateText(SkinText(kCheckOffText) + "\r\n" + line_);
        check->AddStateText(SkinText(kCheckOnText) + "\r\n" + line_);
        check->SetState(values_[kCheckOnline] > 0 ? 1 : 0);
    }
    InvalidateSelf();
}

void TrafficInfoDlg::Download() {
    if (!download_ || !onlineAvailable_) return;
    download_->SetEnabled(false);
    download_->SetText(SkinText(kDownloadingText));
    UpdateNow();
    const bool reachable = services_.testConnection && services_.testConnection();
    if (reachable && services_.traffic) {
        services_.traffic->RequestOnlineUpdate();
        RefreshStatus();
        return;
    }
    ShowMessage(kNoServiceText, kOkText, -1, nullptr, -1, 0, true);
    download_->SetText(SkinText(kDownloadText));
    download_->SetEnabled(true);
}

void TrafficInfoDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender != nullptr && code == 1) {
        if (sender == download_) {
            Download();
            return;
        }
        for (int i = 0; i < 5; ++i) {
            if (sender != switches_[i]) continue;
            if (onlineAvailable_) {
                values_[i] = switches_[i]->CurrentState();
            } else {
                switches_[i]->SetState(values_[i] > 0 ? 1 : 0);
                ShowMessage(kNotAvailableText, kOkText, -1, nullptr, -1, 0, true);
            }
            return;
        }
    }
    PagedDlg::OnControlEvent(sender, code);
}

int TrafficInfoDlg::OnClose() {
    if (!onlineAvailable_ || !services_.settings) return 1;
    SettingsStore& settings = *services_.settings;
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        if (settings.GetInt(SettingSection::Map, kSwitches[i].key) == values_[i]) continue;
        settings.SetInt(SettingSection::Map, kSwitches[i].key, values_[i]);
        changed = true;
        if (kSwitches[i].key == SettingKey::MapTrafficInfo && services_.setTrafficLayer)
            services_.setTrafficLayer(values_[i] > 0);
    }
    if (changed) settings.NotifySectionChanged(SettingSection::Map);
    return 1;
}

void TrafficInfoDlg::OnTimer() { RefreshStatus(); }
