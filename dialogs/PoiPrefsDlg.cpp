/*
 * Opens the visibility page and runs CSV imports and exports of the user POIs through the manager.
 * Import and Export first ask the user for what they need, then call the manager between
 * SetBusy(true) and SetBusy(false). The manager reports back through the listener methods, which
 * turn the hourglass and look up the closing message in one table. The dialog is therefore
 * registered with the manager from OnCreate until OnClose, or until the destructor if OnClose did
 * not run.
 */
#include "dialogs/PoiPrefsDlg.h"

#include <utility>

#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/DestinationServices.h"
#include "dialogs/FileLoaderDlg.h"
#include "dialogs/POIViewDlg.h"
#include "ui/Clepsydra.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

// The messages of the ended imports and exports, by the manager's code.
struct DoneText {
    int code;
    int32_t exportText;
    int32_t importText;
};
// One row for each manager code, with 0 where there is no text: a wrong version has an import
// message, but ExportDoneText answers 0 for it.
constexpr DoneText kDoneTexts[] = {
    {UserPoiManager::kDone, 1362, 1361},           {UserPoiManager::kNotAHeader, 1374, 1374},
    {UserPoiManager::kWrongVersion, 0, 1374},      {UserPoiManager::kShortWrite, 1352, 1351},
    {UserPoiManager::kNothingImported, 1359, 1360}, {UserPoiManager::kFailed, 1352, 1351},
    {UserPoiManager::kFull, 1370, 1370},           {UserPoiManager::kLineRejected, 1354, 1353},
};

void ShowDone(int32_t text, int32_t caption) {
    ShowMessage(text, destination_text::kOk, -1, nullptr, caption, 0, true);
}

}  // namespace

PoiPrefsDlg::PoiPrefsDlg(PoiPrefsServices services)
    : PagedDlg("PoiPrefsDlg"), services_(std::move(services)) {}

PoiPrefsDlg::~PoiPrefsDlg() {
    // The flag is cleared by OnClose, so the listener is not removed a second time here. Without
    // the removal the manager would keep a pointer to a destroyed dialog.
    if (listening_ && services_.userPois) services_.userPois->RemoveListener(this);
}

int32_t PoiPrefsDlg::ImportDoneText(int code) {
    for (const DoneText& d : kDoneTexts)
        if (d.code == code) return d.importText;
    return 0;
}

int32_t PoiPrefsDlg::ExportDoneText(int code) {
    for (const DoneText& d : kDoneTexts)
        if (d.code == code) return d.exportText;
    return 0;
}

// Refuses separators of both kinds and two dots in a row anywhere, so "a..b" is refused as well,
// while "my.pois" passes.
bool PoiPrefsDlg::IsPlainFileName(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

int PoiPrefsDlg::OnCreate() {
    PagedDlg::OnCreate();
    if (services_.userPois) {
        services_.userPois->AddListener(this);
        listening_ = true;
    }
    // Each row ties a button's name and id to the member that receives its pointer; SetBusy later
    // uses these members.
    const struct {
        const char* name;
        int id;
        LabelButton** slot;
    } buttons[] = {{"CategoryVisibility", kVisibilityId, &visibility_},
                   {"MyPoiImport", kImportId, &import_},
                   {"MyPoiExport", kExportId, &export_}};
    for (const auto& b : buttons) {
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        button->AddListener(this);
        AddItem(button, false);
        *b.slot = button;
    }
    hourglass_ = new Clepsydra("", -1);
    hourglass_->SetVisible(false);
    AddChild(hourglass_);
    return 0;
}

int PoiPrefsDlg::OnClose() {
    if (listening_ && services_.userPois) services_.userPois->RemoveListener(this);
    // Tells the destructor that the removal is done.
    listening_ = false;
    return PagedDlg::OnClose();
}

void PoiPrefsDlg::OnLayout() {
    if (hourglass_)
        hourglass_->SetPos(Width() / 2 - hourglass_->Width() / 2,
                           Height() / 2 - hourglass_->Height() / 2);
    PagedDlg::OnLayout();
}

void PoiPrefsDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender != nullptr && code == 1) {
        switch (sender->Id()) {
            case kVisibilityId:
                OpenVisibility();
                return;
            case kImportId:
                Import();
                return;
            case kExportId:
                Export();
                return;
            default:
                break;
        }
    }
    PagedDlg::OnControlEvent(sender, code);
}

// Calls come in pairs around a blocking manager call. A return between them would leave the page
// with its buttons disabled.
void PoiPrefsDlg::SetBusy(bool busy) {
    for (LabelButton* b : {visibility_, import_, export_, BackButton(), BackBackButton()})
        if (b) b->SetEnabled(!busy);
    if (hourglass_) hourglass_->SetVisible(busy);
    InvalidateSelf();
}

void PoiPrefsDlg::OpenVisibility() {
    if (services_.categories == nullptr) return;
    hourglass_->SetVisible(true);
    UpdateNow();
    int code = kEndBack;
    {
        // The block destroys the visibility page before its end code is acted on.
        POIViewDlg page(*services_.categories, services_.settings);
        code = page.DoModal();
    }
    // A plain back from the visibility page is not passed on, so this page stays open.
    if (code == kEndOk || code == kEndBackToMap || code == kEndWindowClosed) EndWithCode(code);
    hourglass_->SetVisible(false);
    UpdateNow();
}

std::string PoiPrefsDlg::AddinsFolder() const {
    return services_.settings
               ? services_.settings->GetString(SettingSection::AddIns, SettingKey::AddInsPath)
               : std::string();
}

// The order matters: the folder is prepared before its path is read, and a missing manager or a
// failed preparation ends the test early. An empty path counts as not ready.
bool PoiPrefsDlg::AddinsReady() {
    return services_.userPois != nullptr && services_.prepareAddins &&
           services_.prepareAddins() && !AddinsFolder().empty();
}

void PoiPrefsDlg::Import() {
    if (!AddinsReady()) return;
    std::string file;
    {
        FileLoaderDlg chooser;
        chooser.SetFolder(AddinsFolder());
        chooser.SetMask("*.csv");
        const std::string title = SkinText(kChooseFileTitle);
        if (!title.empty()) chooser.SetText(title);
        const int code = chooser.DoModal();
        if (code == kEndBackToMap || code == kEndWindowClosed) {
            EndWithCode(code);
            return;
        }
        if (code != kEndOk || chooser.Chosen().empty()) return;
        // Copied out because the chooser is destroyed at the end of the block, before the question
        // is asked.
        file = chooser.Chosen();
    }
    const int answer = ShowMessage(kHowToImport, kAddButton, kReplaceButton, nullptr,
                                   kImportCaption, 0, true);
    // Replacing every user POI is what the user must ask for: a closed box
    // or silent mode imports nothing.
    if (answer != 0 && answer != 1) return;
    // Keeps what follows the last separator, so "sub/my.csv" gives "my.csv". Without a separator
    // find_last_of answers npos, and adding 1 wraps to 0, which keeps the whole name.
    const std::string name = file.substr(file.find_last_of("\\/") + 1);
    SetBusy(true);
    // The merge takes the bare name and ignores which button was pressed, while the normal import
    // takes the full path and a flag that is true for adding.
    if (name.find(UserPoiManager::kDownloadedFile) != std::string::npos) {
        services_.userPois->MergeCsvFile(name);
    } else {
        services_.userPois->ImportCsv(JoinPath(AddinsFolder(), name), answer == 0);
    }
    SetBusy(false);
}

void PoiPrefsDlg::Export() {
    if (!services_.enterText || !AddinsReady()) return;
    // The text goes in as the suggestion and comes back as what was typed.
    std::string name = SkinText(kExportName);
    const int code = services_.enterText(name);
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndWithCode(code);
        return;
    }
    if (code != kEndOk) return;
    // The name becomes a file of the add-ins folder and nothing else.
    if (!IsPlainFileName(name)) {
        ShowMessage(kBadName, destination_text::kOk, -1, nullptr, kExportCaption, 0, true);
        return;
    }
    const std::string path = JoinPath(AddinsFolder(), name + ".csv");
    // The question appears only for an existing file. An answer other than the first button,
    // closing the box included, leaves that file untouched.
    if (PathExists(path) &&
        ShowMessage(kOverwrite, destination_text::kYes, destination_text::kNo, nullptr,
                    kExportName, 0, true) != 0) {
        return;
    }
    SetBusy(true);
    services_.userPois->ExportCsv(path);
    SetBusy(false);
}

// The import or export occupies the UI thread, so the hourglass is advanced by hand and the page
// redrawn at each report. The percentage is not used.
void PoiPrefsDlg::OnProgress(UserPoiManager&, int) {
    if (hourglass_) hourglass_->OnTimer();
    UpdateNow();
}

void PoiPrefsDlg::OnExportDone(UserPoiManager&, int code) {
    ShowDone(ExportDoneText(code), kExportCaption);
}

void PoiPrefsDlg::OnImportDone(UserPoiManager&, int code) {
    ShowDone(ImportDoneText(code), kImportCaption);
}
