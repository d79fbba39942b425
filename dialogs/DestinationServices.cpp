#include "dialogs/DestinationServices.h"

#include "base/Location.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/NaviListener.h"
#include "navigation/NavigationController.h"
#include "search/LocationHistory.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/PagedDlg.h"

namespace {

constexpr int kQuestionSizeHint = 24;

bool RouteOnScreen(int32_t state) {
    return state == kNaviRouteShownWithoutGuidance || state == kNaviRouteSimulation ||
           state == kNaviGuidanceWithGps;
}

bool Setting(SettingsStore* settings, int32_t section, int32_t key) {
    return settings != nullptr && settings->GetInt(section, key) != 0;
}

}  // namespace

int ControllerRoutePoints::ClearRoutePoints(bool resetEnds) {
    return controller_.ClearRoutePoints(resetEnds);
}

int ControllerRoutePoints::SetDestination(const Location& place) {
    return controller_.SetDestination(place);
}

int ControllerRoutePoints::SetStart(const Location& place) { return controller_.SetStart(place); }

int ControllerRoutePoints::AddViaPoint(const Location& place) {
    return controller_.AddViaPoint(place);
}

int32_t ControllerRoutePoints::NavigationState() const { return controller_.State(); }

int ControllerRoutePoints::RequestCalculation(bool simulate) {
    return controller_.RequestCalculation(simulate);
}

int ControllerRoutePoints::StartRequestedCalculation() {
    return controller_.RunRequestedCalculation();
}

void ControllerRoutePoints::GetRoutePoints(std::vector<Location>& points) const {
    points.clear();
    points.push_back(controller_.GetStart());
    points.push_back(controller_.GetDestination());
    for (int32_t i = 0; i < controller_.ViaPointCount(); ++i)
        points.push_back(controller_.GetViaPoint(i));
}

bool ConfirmNewDestination(const DestinationServices& services) {
    using namespace destination_text;
    if (services.route == nullptr || !RouteOnScreen(services.route->NavigationState()) ||
        !Setting(services.settings, SettingSection::Automate, SettingKey::NewDestAlert))
        return true;
    return ShowMessage(kNewDestination, kYes, kNo, nullptr, kQuestionCaption, kQuestionSizeHint,
                       true) == 0;
}

int NavigateTo(const DestinationServices& services, const Location& place) {
    using namespace destination_text;
    RoutePoints* route = services.route;
    if (route == nullptr) return Dialog::kEndBack;
    // Asked before anything changes: declining keeps the route that is on
    // its way, with its destination and via points.
    if (!ConfirmNewDestination(services)) return Dialog::kEndBack;
    route->ClearRoutePoints(true);
    route->SetDestination(place);
    bool simulate = false;
    if (!Setting(services.settings, SettingSection::Gps, SettingKey::GpsUsed)) {
        simulate = ShowMessage(kSimulate, kSimulateYes, kSimulateNo, nullptr, kSimulateCaption,
                               kQuestionSizeHint, true) == 0;
    }
    route->RequestCalculation(simulate);
    return Dialog::kEndBackToMap;
}

void RecordInHistory(const DestinationServices& services, const Location& place, bool save) {
    if (services.history == nullptr) return;
    services.history->Add(HistoryEntryOf(place));
    if (save && services.saveHistory) services.saveHistory();
}

void EndUnlessBack(Dialog& dialog, int code) {
    if (code == Dialog::kEndBack) return;
    dialog.SetEndCode(code);
    dialog.Close();
}

LabelButton* AddDialogButton(Dialog& dialog, const char* name, int id, bool shown) {
    auto* button = new LabelButton("", id, name);
    button->SetVisible(shown);
    button->AddListener(&dialog);
    dialog.AddChild(button);
    return button;
}

LabelButton* AddPageButton(PagedDlg& dialog, const char* name, int id) {
    auto* button = new LabelButton("", id, name);
    button->SetVisible(true);
    button->SetTextMultiline(true);
    button->AddListener(&dialog);
    dialog.AddItem(button, false);
    return button;
}
