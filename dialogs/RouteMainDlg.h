// The route menu: the navigation controller's route points (start, via
// points, destination) in a route list, buttons that remove the selected via
// point or move it one place up or down, and loading and saving route files
// (".trs") in the add-ins folder. OK asks whether to simulate when the GPS
// receiver is not used, requests the calculation and returns to the map (end
// code 3); OK stays disabled until a destination is set or a route file was
// loaded. The dialog keeps no copy of the route: every point lives in the
// controller. Files are chosen from the add-ins folder's ".trs" files one
// question at a time (name order). UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/StdDialog.h"

class LabelButton;
class NavigationController;
class RouteListBox;
class SettingsStore;

class RouteMainDlg : public StdDialog {
public:
    static constexpr int kMinusId = 6;
    static constexpr int kUpId = 7;
    static constexpr int kDownId = 8;
    static constexpr int kListId = 9;
    static constexpr int kLoadSaveId = 10;
    // UI texts: the load/save choice, the file questions, the messages.
    static constexpr int32_t kLoadText = 1598;
    static constexpr int32_t kSaveText = 1599;
    static constexpr int32_t kSaveNameText = 1079;
    static constexpr int32_t kReadErrorText = 1080;
    static constexpr int32_t kReadErrorCaption = 1081;
    static constexpr int32_t kWriteErrorText = 1082;
    static constexpr int32_t kWriteErrorCaption = 1083;
    static constexpr int32_t kOverwriteText = 1086;
    static constexpr int32_t kOverwriteCaption = 1087;
    static constexpr int32_t kSimulateText = 623;
    static constexpr int32_t kSimulateCaption = 624;
    static constexpr int32_t kSimulateYes = 1602;
    static constexpr int32_t kSimulateNo = 1603;
    static constexpr int32_t kOkText = 24;
    static constexpr int32_t kYesText = 13;
    static constexpr int32_t kNoText = 14;

    // Picks a file name (without folder) of the add-ins folder; empty for
    // none. The default asks about each ".trs" file in name order.
    using FileChooser = std::function<std::string(const std::string& folder)>;
    // Makes sure the add-ins folder exists; false stops loading and saving.
    using FolderPreparer = std::function<bool()>;

    // Both borrowed and must outlive the dialog; a null preparer counts as
    // success.
    RouteMainDlg(NavigationController& navigation, SettingsStore& settings,
                 FolderPreparer prepare = nullptr);
    ~RouteMainDlg() override;

    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    // Creates Minus, Up, Down (disabled), the list and LoadSave, enables OK
    // only with a destination and fills the list.
    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Requests the calculation (simulated when the receiver is off and the
    // user says so) and ends with 3.
    void OnOk() override;
    // After OK (end code 3) runs the requested calculation; answers 1.
    int OnClose() override;

    // Reads the add-ins folder's file and applies it to the controller;
    // true when it was read (OK enabled then). A read error is shown and
    // changes nothing.
    bool LoadRouteFile(const std::string& fileName);
    // Writes the route under the name plus ".trs" in the add-ins folder,
    // asking before an existing file is replaced; true when written.
    bool SaveRouteFile(const std::string& name);

    // The add-ins folder (AddInsPath).
    std::string AddinsFolder() const;
    bool DestinationSet() const { return destinationSet_; }
    RouteListBox* List() const { return list_; }
    LabelButton* Minus() const { return minus_; }
    LabelButton* Up() const { return up_; }
    LabelButton* Down() const { return down_; }
    LabelButton* LoadSave() const { return loadSave_; }

private:
    class Points;

    int SelectedViaIndex() const;
    void EnableViaButtons(bool enable);
    void Rebuild();
    void ChooseLoadSave();
    void SetDestinationSet(bool set);

    NavigationController& navigation_;
    SettingsStore& settings_;
    FolderPreparer prepare_;
    FileChooser chooser_;
    std::unique_ptr<Points> points_;
    bool destinationSet_ = false;
    RouteListBox* list_ = nullptr;
    LabelButton* minus_ = nullptr;
    LabelButton* up_ = nullptr;
    LabelButton* down_ = nullptr;
    LabelButton* loadSave_ = nullptr;
};
