#include "dialogs/SavedTraceDlg.h"

#include <utility>

#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/ExportTraceDlg.h"
#include "dialogs/FileListBox.h"
#include "dialogs/ImportTraceDlg.h"
#include "dialogs/TraceTasks.h"
#include "dialogs/TraceWork.h"
#include "gps/GpsLogger.h"
#include "ui/Clepsydra.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

SavedTraceDlg::SavedTraceDlg(TrackServices services)
    : FileLoaderDlg("SavedTraceDlg"), services_(std::move(services)) {}

SavedTraceDlg::~SavedTraceDlg() = default;

int SavedTraceDlg::OnCreate() {
    FileLoaderDlg::OnCreate();
    const struct {
        const char* name;
        int id;
        LabelButton** slot;
    } buttons[] = {{"TraceInit", kTraceInitId, &traceInit_},
                   {"ExportTrace", kExportId, &export_},
                   {"ImportTrace", kImportId, &import_}};
    for (const auto& b : buttons) {
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        button->AddListener(this);
        AddChild(button);
        *b.slot = button;
    }
    // The recording state, not the press, decides what TraceInit shows.
    traceInit_->SetCycleStates(false);
    traceInit_->AddStateText("");
    traceInit_->AddStateText("");
    export_->SetEnabled(false);
    hourglass_ = new Clepsydra("", -1);
    hourglass_->SetVisible(false);
    AddChild(hourglass_);
    if (DeleteButton()) DeleteButton()->SetEnabled(false);
    return 0;
}

void SavedTraceDlg::OnLayout() {
    FileLoaderDlg::OnLayout();
    if (export_) export_->SetEnabled(false);
    if (hourglass_) {
        hourglass_->SetPos(Width() / 2 - hourglass_->Width() / 2,
                           Height() / 2 - hourglass_->Height() / 2);
    }
}

void SavedTraceDlg::FillList() {
    FileLoaderDlg::FillList();
    GpsLogger* logger = services_.logger;
    const bool recording = logger != nullptr && logger->IsRecording();
    if (traceInit_) traceInit_->SetState(recording ? 1 : 0);
    recordingIndex_ = -1;
    if (recording) {
        const std::string current = GetFileName(logger->GetLogPath());
        for (size_t i = 0; i < Files().size(); ++i) {
            if (Files()[i] == current) recordingIndex_ = int(i);
        }
    }
    if (recordingIndex_ == -1) shownIndex_ = RowOfLogPath();
    UpdateIcons();
}

int SavedTraceDlg::RowOfLogPath() const {
    if (!services_.settings) return -1;
    const std::string& path =
        services_.settings->GetString(SettingSection::GPSLogger, SettingKey::LogPath);
    if (path.empty()) return -1;
    for (size_t i = 0; i < Files().size(); ++i) {
        if (JoinPath(Folder(), Files()[i]) == path) return int(i);
    }
    return -1;
}

void SavedTraceDlg::UpdateIcons() {
    for (size_t i = 0; i < Files().size(); ++i) {
        const int row = int(i);
        SetRowIcon(row, row == recordingIndex_ ? kRecordingIcon
                        : row == shownIndex_   ? kShownIcon
                                               : kLogIcon);
    }
}

void SavedTraceDlg::EnableRowButtons(bool enable) {
    if (DeleteButton()) DeleteButton()->SetEnabled(enable);
    if (export_) export_->SetEnabled(enable);
}

void SavedTraceDlg::RescanLogs() {
    Reload();
    EnableRowButtons(false);
}

void SavedTraceDlg::SetLogPath(const std::string& path, bool notify) {
    if (!services_.settings) return;
    services_.settings->SetString(SettingSection::GPSLogger, SettingKey::LogPath, path);
    if (notify)
        services_.settings->NotifyKeyChanged(SettingSection::GPSLogger, SettingKey::LogPath);
}

void SavedTraceDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || task_) return;  // nothing while the index is built
    const bool recording = services_.logger != nullptr && services_.logger->IsRecording();
    if (sender == traceInit_) {
        if (code == 1) ToggleRecording();
    } else if (sender == List()) {
        if (recording || SelectedIndex() < 0) return;
        if (code == ListBox::kRowAction) {
            const int row = SelectedIndex();
            shownIndex_ = shownIndex_ == row ? -1 : row;
            UpdateIcons();
            EnableRowButtons(true);
        } else if (code == ListBox::kTap) {
            EnableRowButtons(true);
        }
    } else if (sender == DeleteButton()) {
        if (code == 4) {
            const std::string name = GetChosen();
            if (name.empty()) return;
            if (ShowMessage(kDeleteText, kYesText, kNoText, &name, kDeleteCaption, 0, true) != 0)
                return;
            // The map lets go of the log before it goes.
            if (SelectedIndex() == RowOfLogPath()) SetLogPath("", true);
            if (DeleteFile(name, false)) RescanLogs();
        } else if (code == 2) {
            PostMessage(kDeleteAllMessage, this);
        }
    } else if (sender == export_) {
        if (code == 1) RunExport();
    } else if (sender == import_) {
        if (code == 1) RunImport();
    } else {
        FileLoaderDlg::OnControlEvent(sender, code);
    }
}

void SavedTraceDlg::ToggleRecording() {
    GpsLogger* logger = services_.logger;
    if (logger == nullptr) return;
    if (!services_.gpsPortOpen || !services_.gpsPortOpen()) {
        ShowMessage(kPortClosedText, kOkText, -1, nullptr, kPortClosedCaption, 0, true);
        traceInit_->SetState(0);
        return;
    }
    if (logger->IsRecording()) {
        logger->Stop();
        traceInit_->SetState(0);
        recordingIndex_ = -1;
    } else if (!StartRecording()) {
        return;
    }
    if (services_.settings) services_.settings->NotifySectionChanged(SettingSection::GPSLogger);
    RescanLogs();
}

bool SavedTraceDlg::StartRecording() {
    const uint64_t free =
        services_.freeSpace ? services_.freeSpace(Folder()) : GetDiskFreeSpace(Folder());
    if (free <= kMinFreeBytes) {
        ShowMessage(kNoSpaceText, kOkText, -1, nullptr, -1, 0, true);
        traceInit_->SetState(0);
        return false;
    }
    // A logger set to record nothing answers true without recording.
    if (!services_.logger->Start("") || !services_.logger->IsRecording()) {
        ShowMessage(kStartFailedText, kOkText, -1, nullptr, -1, 0, true);
        traceInit_->SetState(0);
        return false;
    }
    SetLogPath("", true);
    shownIndex_ = -1;
    traceInit_->SetState(1);
    return true;
}

void SavedTraceDlg::RunExport() {
    const std::string name = GetChosen();
    if (name.empty() || services_.logger == nullptr) return;
    ExportTraceDlg dialog(*services_.logger, services_.settings, name);
    const int code = dialog.DoModal();
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndWithCode(code);
        return;
    }
    // The export may have taken the log off the map.
    RescanLogs();
}

void SavedTraceDlg::RunImport() {
    ImportTraceDlg dialog;
    dialog.SetFolder(Folder());
    dialog.SetMask("*.gpx");
    dialog.AddMask("*.kml");
    const int code = dialog.DoModal();
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndWithCode(code);
        return;
    }
    RescanLogs();
}

void SavedTraceDlg::OnBack() {
    if (!task_) Leave(false);
}

void SavedTraceDlg::OnBackBack() {
    if (!task_) Leave(true);
}

void SavedTraceDlg::Leave(bool backBack) {
    closeWithBackBack_ = backBack;
    const bool recording = services_.logger != nullptr && services_.logger->IsRecording();
    if (recording || RowOfLogPath() == shownIndex_) {
        Finish();
        return;
    }
    if (shownIndex_ < 0 || size_t(shownIndex_) >= Files().size()) {
        SetLogPath("", true);
        Finish();
        return;
    }
    const std::string path = JoinPath(Folder(), Files()[size_t(shownIndex_)]);
    // Stored now, told once the index exists.
    SetLogPath(path, false);
    EnableRowButtons(false);
    StartTraceWork(*this, *hourglass_, task_, MakeTraceIndexTask(path), kPollMs);
}

void SavedTraceDlg::Finish() {
    if (closeWithBackBack_) {
        FileLoaderDlg::OnBackBack();
    } else {
        FileLoaderDlg::OnBack();
    }
}

bool SavedTraceDlg::WorkEnded() const { return !task_ || task_->Ended(); }

void SavedTraceDlg::OnTimer() {
    const std::optional<int> ended = FinishTraceWork(*this, *hourglass_, task_);
    if (!ended) return;
    const int result = *ended;
    PostMessage(result == kTraceIndexBuilt   ? kIndexBuiltMessage
                : result == kTraceIndexNoLog ? kNoLogMessage
                                             : kIndexFailedMessage,
                this);
}

void SavedTraceDlg::OnPostedMessage(int code) {
    switch (code) {
        case kDeleteAllMessage:
            if (DeleteAllAfterQuestion(-1)) {
                shownIndex_ = -1;
                recordingIndex_ = -1;
                RescanLogs();
            }
            return;
        case kIndexBuiltMessage:
            if (services_.settings)
                services_.settings->NotifyKeyChanged(SettingSection::GPSLogger,
                                                     SettingKey::LogPath);
            break;
        case kNoLogMessage:
        case kIndexFailedMessage:
            shownIndex_ = -1;
            UpdateIcons();
            SetLogPath("", true);
            ShowMessage(code == kNoLogMessage ? kNoLogText : kIndexFailedText, kOkText, -1, nullptr,
                        -1, 0, true);
            break;
        default:
            FileLoaderDlg::OnPostedMessage(code);
            return;
    }
    Finish();
}
