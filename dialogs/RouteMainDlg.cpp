#include "dialogs/RouteMainDlg.h"

#include <vector>

#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "navigation/NavigationController.h"
#include "navigation/RouteFile.h"
#include "navigation/RouteFileRoute.h"
#include "platform/files.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/RouteListBox.h"
#include "ui/RoutePointSource.h"
#include "ui/SkinManager.h"

namespace {

std::string UiText(int32_t id) {
    SkinManager* skin = SkinManager::Current();
    return skin != nullptr ? skin->GetText(id) : std::string();
}

// Asks about each ".trs" file of the folder in name order: the first button
// takes it, the second goes on to the next.
std::string AskForRouteFile(const std::string& folder) {
    std::vector<platform::FindEntry> found;
    if (platform::FindFiles(JoinPath(folder, "*.trs"), found) != 0) return {};
    for (const platform::FindEntry& entry : found) {
        const int answer = ShowMessageText(entry.name, UiText(RouteMainDlg::kLoadText),
                                           UiText(RouteMainDlg::kNoText));
        if (answer == 0) return entry.name;
        if (answer != 1) return {};
    }
    return {};
}

}  // namespace

class RouteMainDlg::Points : public RoutePointSource {
public:
    explicit Points(NavigationController& navigation) : navigation_(navigation) {}
    const Location& GetStart() const override { return navigation_.GetStart(); }
    const Location& GetDestination() const override { return navigation_.GetDestination(); }
    int32_t ViaPointCount() const override { return navigation_.ViaPointCount(); }
    const Location& GetViaPoint(int32_t index) const override {
        return navigation_.GetViaPoint(index);
    }

private:
    NavigationController& navigation_;
};

RouteMainDlg::RouteMainDlg(NavigationController& navigation, SettingsStore& settings,
                           FolderPreparer prepare)
    : StdDialog("RouteMainDlg"),
      navigation_(navigation),
      settings_(settings),
      prepare_(std::move(prepare)),
      chooser_(AskForRouteFile),
      points_(std::make_unique<Points>(navigation)) {}

RouteMainDlg::~RouteMainDlg() = default;

int RouteMainDlg::OnCreate() {
    StdDialog::OnCreate();
    const struct {
        const char* name;
        int id;
        LabelButton** slot;
    } buttons[] = {{"Minus", kMinusId, &minus_}, {"Up", kUpId, &up_}, {"Down", kDownId, &down_}};
    for (const auto& b : buttons) {
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        button->SetEnabled(false);
        button->AddListener(this);
        AddChild(button);
        *b.slot = button;
    }
    loadSave_ = new LabelButton("", kLoadSaveId, "LoadSave");
    loadSave_->SetVisible(true);
    loadSave_->AddListener(this);
    AddChild(loadSave_);
    list_ = new RouteListBox("", kListId, "List");
    list_->SetVisible(true);
    list_->SetRoutePoints(points_.get());
    list_->AddListener(this);
    AddChild(list_);
    SetDestinationSet(!navigation_.GetDestination().IsEmpty());
    Rebuild();
    return 0;
}

void RouteMainDlg::SetDestinationSet(bool set) {
    destinationSet_ = set;
    EnableOk(set);
}

// The list numbers the via rows from 1; the start row is 0 and -1 is nothing
// selected. Past the via points (empty slots, destination) the index names
// no via point, which the controller refuses.
int RouteMainDlg::SelectedViaIndex() const {
    return list_ != nullptr ? list_->CurrentRow() - 1 : -1;
}

void RouteMainDlg::EnableViaButtons(bool enable) {
    for (LabelButton* b : {minus_, up_, down_}) {
        if (b != nullptr) b->SetEnabled(enable);
    }
}

void RouteMainDlg::Rebuild() {
    if (list_ != nullptr) list_->Rebuild();  // tells 14, which disables the via buttons
    EnableViaButtons(false);
}

void RouteMainDlg::OnControlEvent(UiElement* sender, int code) {
    const int via = SelectedViaIndex();
    if (sender == minus_) {
        if (via >= 0 && navigation_.RemoveViaPoint(navigation_.GetViaPoint(via)) == 1) Rebuild();
        return;
    }
    if (sender == up_) {
        if (navigation_.MoveViaPointUp(via) == 1) Rebuild();
        return;
    }
    if (sender == down_) {
        if (navigation_.MoveViaPointDown(via) == 1) Rebuild();
        return;
    }
    if (sender == list_) {
        if (code == RouteListBox::kChanged) EnableViaButtons(via >= 0);
        return;
    }
    if (sender == loadSave_) {
        ChooseLoadSave();
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

void RouteMainDlg::ChooseLoadSave() {
    if (prepare_ && !prepare_()) return;
    // Loading is always offered; saving only with a destination. Without a
    // keyboard the route is saved under the offered default name.
    int choice = 0;
    if (destinationSet_) {
        choice = ShowMessageText(UiText(kLoadText), UiText(kLoadText), UiText(kSaveText));
        if (choice != 0 && choice != 1) return;
    }
    if (choice == 0) {
        const std::string name = chooser_ ? chooser_(AddinsFolder()) : std::string();
        if (!name.empty()) LoadRouteFile(name);
    } else {
        SaveRouteFile(UiText(kSaveNameText));
    }
}

std::string RouteMainDlg::AddinsFolder() const {
    return settings_.GetString(SettingSection::AddIns, SettingKey::AddInsPath);
}

bool RouteMainDlg::LoadRouteFile(const std::string& fileName) {
    int status = kRouteFileMissing;
    const RouteFileData data = ReadRouteFile(JoinPath(AddinsFolder(), fileName), status);
    if (status != kRouteFileRead) {
        ShowMessage(kReadErrorText, kOkText, -1, nullptr, kReadErrorCaption, 0, true);
        return false;
    }
    ApplyRouteFile(navigation_, data);
    Rebuild();
    SetDestinationSet(true);
    return true;
}

bool RouteMainDlg::SaveRouteFile(const std::string& name) {
    if (name.empty()) return false;
    const std::string path = JoinPath(AddinsFolder(), name + ".trs");
    uint32_t attributes = 0;
    if (platform::GetAttributes(path, attributes) == 0 &&
        ShowMessage(kOverwriteText, kYesText, kNoText, nullptr, kOverwriteCaption, 0, true) != 0) {
        return false;
    }
    if (WriteRouteFile(BuildRouteFileData(navigation_), path) != kRouteFileRead) {
        ShowMessage(kWriteErrorText, kOkText, -1, nullptr, kWriteErrorCaption, 0, true);
        return false;
    }
    return true;
}

void RouteMainDlg::OnOk() {
    bool simulate = false;
    if (settings_.GetInt(SettingSection::Gps, SettingKey::GpsUsed) == 0) {
        simulate = ShowMessage(kSimulateText, kSimulateYes, kSimulateNo, nullptr, kSimulateCaption,
                               0, true) == 0;
    }
    navigation_.RequestCalculation(simulate);
    SetEndCode(kEndBackToMap);
    Close();
}

int RouteMainDlg::OnClose() {
    // The map screen under this menu does not run a requested calculation
    // itself, so it starts as the menu goes.
    if (EndCode() == kEndBackToMap) navigation_.RunRequestedCalculation();
    return StdDialog::OnClose();
}
