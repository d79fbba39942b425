// The GPX and KML files of a folder (masks set by the opener), each with
// its format's icon (130 KML, 131 GPX); OK turns the selected one into a
// track log of the same base name beside it on a thread of its own while
// an hourglass turns. An existing log of that name is only added to after
// a question (UI text 1372). A failure is shown (UI text 1450); the dialog
// ends with 0 either way. Delete works as in the file chooser. While the
// import runs, OK, Back and BackBack are disabled. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/FileLoaderDlg.h"

class Clepsydra;
class TraceTask;

class ImportTraceDlg : public FileLoaderDlg {
public:
    static constexpr int kPollMs = 100;
    static constexpr int kDoneMessage = 2;
    static constexpr int kFailedMessage = 3;
    static constexpr int32_t kKmlIcon = 130;
    static constexpr int32_t kGpxIcon = 131;
    static constexpr int32_t kAppendText = 1372;
    static constexpr int32_t kFailedText = 1450;

    ImportTraceDlg();
    ~ImportTraceDlg() override;

    // The file chooser's controls and the hidden hourglass.
    int OnCreate() override;
    // The file chooser's layout, the hourglass centred.
    void OnLayout() override;
    // Starts the import of the selected file (asking first when its log
    // exists).
    void OnOk() override;
    void OnTimer() override;
    // The result of the import: the failure shown, then end code 0; other
    // codes as in the file chooser.
    void OnPostedMessage(int code) override;
    // The format's icon by the lower-cased extension.
    std::string GetFileInfo(const std::string& fileName) override;

    bool Importing() const { return task_ != nullptr; }
    // Whether the running import's work has ended (true without one).
    bool WorkEnded() const;
    Clepsydra* Hourglass() const { return hourglass_; }

private:
    Clepsydra* hourglass_ = nullptr;
    std::unique_ptr<TraceTask> task_;
};
