/*
 * Reads the matching files of a folder, shows them as rows and lets the user choose or delete
 * them. Rescan fills two parallel vectors, file names and display names, and FillList turns them
 * into rows in the same order, so a row index is also the index into both. Rescan alone does not
 * touch the rows; Reload runs both steps, which keeps them in step after a deletion.
 */
#include "dialogs/FileLoaderDlg.h"

#include <utility>

#include "base/Path.h"
#include "dialogs/FileListBox.h"
#include "ui/Button.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

FileLoaderDlg::FileLoaderDlg(std::string layoutName) : StdDialog(std::move(layoutName)) {}

FileLoaderDlg::~FileLoaderDlg() = default;

void FileLoaderDlg::AddMask(const std::string& mask) {
    // The test is for exactly "*": the default "*.*" is not dropped, so a mask added to it is
    // searched as well. SetMask replaces the whole list instead.
    if (!masks_.empty() && masks_.front() == "*") masks_.clear();
    masks_.push_back(mask);
}

int FileLoaderDlg::OnCreate() {
    StdDialog::OnCreate();
    BitmapHandle background;
    Button::SkinImage(background, kBackgroundImage);
    SetBackgroundImage(background);
    delete_ = new LabelButton("", kDeleteId, "Delete");
    delete_->SetVisible(true);
    delete_->SetEnabled(false);
    delete_->SetLongPress(true);
    delete_->AddListener(this);
    AddChild(delete_);
    list_ = new FileListBox(kListId, "List");
    list_->SetVisible(true);
    list_->SetSingleSelection(true);
    list_->AddListener(this);
    AddChild(list_);
    if (!IsDirectory(folder_)) CreateDir(folder_);
    SetTitle(Text());
    EnableOk(false);
    // This only reads the names; the rows appear when UpdateBars calls FillList.
    Rescan(folder_);
    return 0;
}

void FileLoaderDlg::OnLayout() {
    StdDialog::OnLayout();
    EnableOk(false);
    if (delete_) delete_->SetEnabled(false);
}

void FileLoaderDlg::UpdateBars() {
    StdDialog::UpdateBars();
    FillList();
}

void FileLoaderDlg::FillList() {
    // The list does not exist until OnCreate has made it, so an earlier call does nothing.
    if (!list_) return;
    list_->Clear();
    for (size_t i = 0; i < files_.size(); ++i) {
        list_->AddRow({std::to_string(i + 1) + ".", names_[i], GetFileInfo(files_[i])});
    }
    list_->Relayout(true);
}

std::string FileLoaderDlg::GetFileInfo(const std::string&) { return {}; }

void FileLoaderDlg::Rescan(const std::string& folder) {
    files_.clear();
    names_.clear();
    for (const std::string& mask : masks_) {
        std::vector<FolderEntry> entries;
        ListFolder(folder, mask, entries);
        for (const FolderEntry& e : entries) {
            files_.push_back(e.name);
            // The name is cut at its first dot, so "a.b.txt" shows as "a"; without a dot find
            // gives npos and the whole name stays.
            names_.push_back(e.name.substr(0, e.name.find('.')));
        }
    }
}

int FileLoaderDlg::SelectedIndex() const {
    if (!list_) return -1;
    const int row = list_->CurrentRow();
    // The row is checked against files_ too, because between Rescan and FillList the list still
    // holds the rows of the previous reading.
    return row >= 0 && size_t(row) < files_.size() ? row : -1;
}

std::string FileLoaderDlg::GetChosen() const {
    const int i = SelectedIndex();
    return i >= 0 ? files_[size_t(i)] : std::string();
}

bool FileLoaderDlg::DeleteFile(const std::string& name, bool ask) {
    if (ask && ShowMessage(kDeleteText, kYesText, kNoText, &name, kDeleteCaption, 0, true) != 0) {
        return false;
    }
    return DeletePath(JoinPath(folder_, name)) == 0;
}

void FileLoaderDlg::SetRowIcon(int index, int32_t imageId) {
    if (!list_) return;
    if (FileRow* row = list_->FileRowAt(index)) row->SetIcon(imageId);
}

void FileLoaderDlg::OnOk() {
    // Without a selection chosen_ keeps its earlier value.
    if (SelectedIndex() >= 0) chosen_ = GetChosen();
    StdDialog::OnOk();
}

void FileLoaderDlg::Reload() {
    Rescan(folder_);
    FillList();
}

bool FileLoaderDlg::DeleteAllAfterQuestion(int32_t captionId) {
    if (ShowMessage(kDeleteAllText, kYesText, kNoText, nullptr, captionId, 0, true) != 0) {
        if (delete_) delete_->SetPressed(false);
        return false;
    }
    OnDeletingAll();
    // The results are not looked at: Reload reads the folder afterwards, so a file that could not
    // be deleted turns up again. Reload must follow the loop, since it clears the vector being
    // walked.
    for (const std::string& file : files_) DeletePath(JoinPath(folder_, file));
    Reload();
    if (delete_) {
        delete_->SetPressed(false);
        delete_->SetEnabled(false);
    }
    return true;
}

void FileLoaderDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (sender == list_) {
        if (code == 1 && SelectedIndex() >= 0) {
            EnableOk(true);
            delete_->SetEnabled(true);
        }
    } else if (sender == delete_) {
        if (code == 4) {
            const std::string name = GetChosen();
            if (!name.empty() && DeleteFile(name, true)) {
                Reload();
                delete_->SetEnabled(false);
                if (SelectedIndex() < 0) EnableOk(false);
            }
        } else if (code == 2) {
            // The question is asked from the posted message, after this event has been handled,
            // not inside it.
            PostMessage(kDeleteAllMessage, this);
        }
    } else {
        StdDialog::OnControlEvent(sender, code);
    }
}

void FileLoaderDlg::OnPostedMessage(int code) {
    if (code == kDeleteAllMessage) DeleteAllAfterQuestion(kDeleteCaption);
    // This runs after any posted message, so a declined question with a row still selected leaves
    // both buttons as they were.
    if (SelectedIndex() < 0) {
        EnableOk(false);
        if (delete_) delete_->SetEnabled(false);
    }
}
