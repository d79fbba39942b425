#include "dialogs/ImportTraceDlg.h"

#include "base/Path.h"
#include "dialogs/TraceTasks.h"
#include "dialogs/TraceWork.h"
#include "ui/Clepsydra.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

namespace {

std::string LowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return ext;
}

}  // namespace

ImportTraceDlg::ImportTraceDlg() : FileLoaderDlg("ImportTraceDlg") {}

ImportTraceDlg::~ImportTraceDlg() = default;

int ImportTraceDlg::OnCreate() {
    FileLoaderDlg::OnCreate();
    hourglass_ = new Clepsydra("", -1);
    hourglass_->SetVisible(false);
    AddChild(hourglass_);
    return 0;
}

void ImportTraceDlg::OnLayout() {
    FileLoaderDlg::OnLayout();
    if (hourglass_) {
        hourglass_->SetPos(Width() / 2 - hourglass_->Width() / 2,
                           Height() / 2 - hourglass_->Height() / 2);
    }
}

std::string ImportTraceDlg::GetFileInfo(const std::string& fileName) {
    const std::string ext = LowerExtension(fileName);
    if (ext == "kml") return std::to_string(kKmlIcon);
    if (ext == "gpx") return std::to_string(kGpxIcon);
    return {};
}

void ImportTraceDlg::OnOk() {
    const std::string name = GetChosen();
    if (name.empty() || task_) return;
    const std::string path = JoinPath(Folder(), name);
    const size_t dot = path.rfind('.');
    if (IsFile(path.substr(0, dot) + ".glog") &&
        ShowMessage(kAppendText, kYesText, kNoText, nullptr, -1, 0, true) != 0) {
        return;
    }
    EnableOk(false);
    EnableBack(false);
    EnableBackBack(false);
    StartTraceWork(*this, *hourglass_, task_, MakeTraceImportTask(path), kPollMs);
}

bool ImportTraceDlg::WorkEnded() const { return !task_ || task_->Ended(); }

void ImportTraceDlg::OnTimer() {
    const std::optional<int> result = FinishTraceWork(*this, *hourglass_, task_);
    if (!result) return;
    PostMessage(*result == 1 ? kDoneMessage : kFailedMessage, this);
}

void ImportTraceDlg::OnPostedMessage(int code) {
    if (code != kDoneMessage && code != kFailedMessage) {
        FileLoaderDlg::OnPostedMessage(code);
        return;
    }
    if (code == kFailedMessage) ShowMessage(kFailedText, kOkText, -1, nullptr, -1, 0, true);
    EnableOk(true);
    EnableBack(true);
    EnableBackBack(true);
    SetEndCode(kEndOk);
    Close();
}
