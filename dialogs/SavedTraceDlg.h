// The saved track logs (".glog") of the logs folder, over the file
// chooser: "TraceInit" (id 20) starts and stops recording through the
// program's GPS logger, a tap on a row's icon chooses the log the map is
// to show (setting LogPath, section GPSLogger), and "Delete",
// "ExportTrace" (21) and "ImportTrace" (23) delete, export and import
// logs. Row icons: 696 a log, 697 the shown log, 143 the log being
// recorded. While a log is recorded the rows choose nothing.
//
// Leaving with a newly chosen log builds its spatial index on a thread of
// its own while an hourglass turns and every button is ignored; the map
// is told of the log only once the index is built, and a log that cannot
// be read (UI text 1453) or indexed (1456) is shown to nobody. Recording
// refuses without an open GPS port (1447), with 512 KiB of free space or
// less (1451) or when the logger cannot start (1452). UI thread only; the
// services outlive the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/FileLoaderDlg.h"

class Clepsydra;
class GpsLogger;
class SettingsStore;
class TraceTask;

struct TrackServices {
    GpsLogger* logger = nullptr;
    SettingsStore* settings = nullptr;
    // Whether the GPS receiver's port is open; none counts as closed.
    std::function<bool()> gpsPortOpen;
    // Bytes free on the volume of the folder; none: GetDiskFreeSpace.
    std::function<uint64_t(const std::string& folder)> freeSpace;
};

class SavedTraceDlg : public FileLoaderDlg {
public:
    static constexpr int kTraceInitId = 20;
    static constexpr int kExportId = 21;
    static constexpr int kImportId = 23;
    static constexpr int kPollMs = 100;
    static constexpr uint64_t kMinFreeBytes = 524288;
    // Posted once the index task has ended.
    static constexpr int kIndexBuiltMessage = 2;
    static constexpr int kNoLogMessage = 3;
    static constexpr int kIndexFailedMessage = 4;
    // Skin images of the rows.
    static constexpr int32_t kLogIcon = 696;
    static constexpr int32_t kShownIcon = 697;
    static constexpr int32_t kRecordingIcon = 143;
    // UI texts.
    static constexpr int32_t kPortClosedText = 1447;
    static constexpr int32_t kPortClosedCaption = 1446;
    static constexpr int32_t kNoSpaceText = 1451;
    static constexpr int32_t kStartFailedText = 1452;
    static constexpr int32_t kNoLogText = 1453;
    static constexpr int32_t kIndexFailedText = 1456;

    // The logger is required; the folder and the mask are set by the
    // opener.
    explicit SavedTraceDlg(TrackServices services);
    ~SavedTraceDlg() override;

    // The file chooser's controls, then TraceInit, ExportTrace (disabled),
    // ImportTrace and the hidden hourglass.
    int OnCreate() override;
    // The file chooser's layout, ExportTrace disabled, the hourglass
    // centred.
    void OnLayout() override;
    // The rows, then the recording state, the recorded and shown rows and
    // their icons.
    void FillList() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Back and BackBack leave as described above.
    void OnBack() override;
    void OnBackBack() override;
    void OnTimer() override;
    void OnPostedMessage(int code) override;
    // The map lets go of its log before the files go.
    void OnDeletingAll() override { SetLogPath("", true); }

    int ShownIndex() const { return shownIndex_; }
    int RecordingIndex() const { return recordingIndex_; }
    bool Indexing() const { return task_ != nullptr; }
    // Whether the index work has ended (true without one).
    bool WorkEnded() const;
    LabelButton* TraceInit() const { return traceInit_; }
    LabelButton* ExportButton() const { return export_; }
    LabelButton* ImportButton() const { return import_; }
    Clepsydra* Hourglass() const { return hourglass_; }

private:
    void ToggleRecording();
    bool StartRecording();
    // Reads the folder again, refreshes and disables Delete and Export.
    void RescanLogs();
    void UpdateIcons();
    void EnableRowButtons(bool enable);
    void SetLogPath(const std::string& path, bool notify);
    // The row whose folder-joined path is LogPath; -1 for none.
    int RowOfLogPath() const;
    void Leave(bool backBack);
    void Finish();
    void RunExport();
    void RunImport();

    TrackServices services_;
    LabelButton* traceInit_ = nullptr;
    LabelButton* export_ = nullptr;
    LabelButton* import_ = nullptr;
    Clepsydra* hourglass_ = nullptr;
    int shownIndex_ = -1;
    int recordingIndex_ = -1;
    bool closeWithBackBack_ = false;
    std::unique_ptr<TraceTask> task_;
};
