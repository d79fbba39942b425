// The file chooser: a numbered list ("List", id 13) of the files of one
// folder that match its masks, shown by name without extension, with OK
// to choose one and "Delete" (id 4) to delete the selected file after a
// question, or, held for a second, every listed file after another. The
// folder is created when it is missing; a file that cannot be deleted
// stays listed. OK and Delete are enabled only while a row is selected.
// The caller's text (SetText) becomes the title. The track dialogs build
// on it. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/StdDialog.h"

class FileListBox;
class LabelButton;

class FileLoaderDlg : public StdDialog {
public:
    static constexpr int kDeleteId = 4;
    static constexpr int kListId = 13;
    static constexpr int kDeleteAllMessage = 1;
    static constexpr int32_t kBackgroundImage = 114;
    // UI texts: delete one ("%s" the file), delete all, their caption and
    // answers, the single button of a message.
    static constexpr int32_t kDeleteText = 1373;
    static constexpr int32_t kDeleteAllText = 1275;
    static constexpr int32_t kDeleteCaption = 1093;
    static constexpr int32_t kYesText = 13;
    static constexpr int32_t kNoText = 14;
    static constexpr int32_t kOkText = 24;

    // layoutName "FileLoaderDlg" for the plain chooser; mask "*.*".
    explicit FileLoaderDlg(std::string layoutName = "FileLoaderDlg");
    ~FileLoaderDlg() override;

    // Before the dialog runs.
    void SetFolder(const std::string& folder) { folder_ = folder; }
    void SetMask(const std::string& mask) { masks_ = {mask}; }
    // Appends the mask; a first mask of exactly "*" is dropped first.
    void AddMask(const std::string& mask);

    // The standard bars, Delete (disabled, long press) and the list; the
    // folder made when missing; the title; OK disabled; the folder read.
    int OnCreate() override;
    // The standard layout; OK and Delete disabled until a row is tapped.
    void OnLayout() override;
    // The standard bars, then the list filled.
    void UpdateBars() override;
    // The selected file becomes the chosen one; end code 0.
    void OnOk() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // 1: delete every listed file after the question; then, with nothing
    // selected, OK and Delete disabled.
    void OnPostedMessage(int code) override;

    // Refills the list from the files read last, one row each: "%d.", the
    // name and GetFileInfo of the file.
    virtual void FillList();
    // The row's info text (a skin image id, or empty for no icon).
    virtual std::string GetFileInfo(const std::string& fileName);
    // Reads the folder's entries for each mask in turn, in name order per
    // mask.
    void Rescan(const std::string& folder);
    // The selected row's index; -1 for none.
    int SelectedIndex() const;
    // The selected file's name; empty when nothing is selected.
    std::string GetChosen() const;
    // Deletes the file of the folder, asking first when ask is set; true
    // when it is gone. Any answer but the first button keeps it.
    bool DeleteFile(const std::string& name, bool ask);
    // Skin image imageId as row index's icon (nothing outside the rows).
    void SetRowIcon(int index, int32_t imageId);

    const std::string& Folder() const { return folder_; }
    // The file chosen with OK; empty until then.
    const std::string& Chosen() const { return chosen_; }
    const std::vector<std::string>& Files() const { return files_; }
    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<std::string>& Masks() const { return masks_; }
    FileListBox* List() const { return list_; }
    LabelButton* DeleteButton() const { return delete_; }

protected:
    // The question of the held Delete: on the first button every listed
    // file goes and the list is read again (true); otherwise Delete shows
    // unpressed again (false).
    bool DeleteAllAfterQuestion(int32_t captionId);
    // Reads the folder again and refills the list.
    void Reload();
    // Called once the user has agreed to delete every file, before the
    // first goes.
    virtual void OnDeletingAll() {}

private:
    std::string folder_;
    std::string chosen_;
    std::vector<std::string> files_;
    std::vector<std::string> names_;
    std::vector<std::string> masks_{"*.*"};
    FileListBox* list_ = nullptr;
    LabelButton* delete_ = nullptr;
};
