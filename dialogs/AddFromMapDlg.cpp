#include "dialogs/AddFromMapDlg.h"

#include <utility>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/LocationActionDlg.h"
#include "mapdata/MapManager.h"
#include "mapscreen/MapView.h"
#include "search/LocationHistory.h"
#include "ui/StackPanel.h"

namespace {

constexpr int kToolBarId = 19;
constexpr int kToolBarColumn = 2;

}  // namespace

AddFromMapDlg::AddFromMapDlg(DestinationServices services)
    : StdDialog("AddFromMapDlg"), services_(std::move(services)) {}

int AddFromMapDlg::OnCreate() {
    ShowBackBack(false);
    StdDialog::OnCreate();
    ShowTitle(false);
    ShowOk(false);
    if (services_.mapView == nullptr) return 0;
    const MapViewServices& viewServices = *services_.mapView;
    view_ = new MapView("", MapView::kViewId, services_.mapLayers, "MapView", false, false,
                        viewServices);
    if (viewServices.manager) viewServices.manager->AddPoiVisibilityListener(view_);
    view_->SetRect({0, 0, 240, 320});
    view_->SetVisible(true);
    view_->UiElement::AddListener(static_cast<ControlListener*>(this));
    AddChild(view_);
    auto* toolBar = new StackPanel("", kToolBarId, kToolBarColumn, "MapToolBar");
    toolBar->SetVisible(true);
    AddChild(toolBar);

    if (SettingsStore* settings = services_.settings) {
        const double x = settings->GetDouble(SettingSection::MapState, SettingKey::MapCenterX);
        const double y = settings->GetDouble(SettingSection::MapState, SettingKey::MapCenterY);
        const double zoom = settings->GetDouble(SettingSection::MapState, SettingKey::MapZoom);
        view_->SetCentreAndScale(x, y, int32_t(zoom * 1000.0));
        view_->SetNorthButtonVisible(
            settings->GetInt(SettingSection::Map, SettingKey::MapShowCompass) == 1);
        view_->ShowTrafficJams(
            settings->GetInt(SettingSection::Map, SettingKey::MapShowTrafficEvents) != 0);
    }
    // The route points instead of a calculated route.
    if (services_.route) {
        std::vector<Location> points;
        services_.route->GetRoutePoints(points);
        if (points.size() >= 2) {
            const Location start = points[0], end = points[1];
            points.erase(points.begin(), points.begin() + 2);
            view_->ShowRouteMarkers(std::move(points), start, end);
        }
    }
    return 0;
}

void AddFromMapDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender != nullptr && sender == view_) {
        if (code == MapView::kNotifyMoved && view_->GetMode() == MapView::kModeSelection) {
            double lon = 0.0, lat = 0.0;
            view_->GetSelectionPosition(lon, lat);
            TakePoint(lon, lat);
        }
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

void AddFromMapDlg::OnKey(uint32_t key) {
    if (view_) view_->OnKey(key);
}

void AddFromMapDlg::TakePoint(double lon, double lat) {
    point_ = Location::MakePoint(true);
    point_.x = int32_t(lon * 1e6);
    point_.y = int32_t(lat * 1e6);
    if (services_.describePosition) point_.name = services_.describePosition(lon, lat);
    const int result = ActByPurpose();
    if (purpose_ != kMapActions && services_.history) {
        services_.history->AddPlace(kHistoryPoint, point_.x, point_.y, point_.name);
        if (services_.saveHistory) services_.saveHistory();
    }
    if (services_.route) services_.route->StartRequestedCalculation();
    if (view_) view_->MarkDirty();
    if (result == kEndOk || result == 2) {
        SetEndCode(kEndOk);
        Close();
    } else if (result == kEndBackToMap || result == kEndWindowClosed) {
        SetEndCode(result);
        Close();
    }
}

int AddFromMapDlg::ActByPurpose() {
    switch (purpose_) {
        case kMapActions: {
            if (!services_.mapPointActions) return kEndBack;
            double w = point_.x * 1e-6, s = point_.y * 1e-6, e = w, n = s;
            if (view_) view_->GetVisibleBounds(w, s, e, n);
            return services_.mapPointActions(point_.x * 1e-6, point_.y * 1e-6, w, s, e, n);
        }
        case kVia:
            point_.SetExact(false);
            return RunLocationActions(services_, point_, false);
        case kDestination:
            // A route on its way is replaced only when the user agrees; a
            // refusal leaves the map open for another point or Back.
            if (!ConfirmNewDestination(services_)) return kEndBack;
            if (services_.route) services_.route->SetDestination(point_);
            return kEndOk;
        case kStart:
            if (services_.route) services_.route->SetStart(point_);
            return kEndOk;
        case kFavourite:
        case kOther:
            return kEndOk;
        default:
            return kEndBack;
    }
}

int AddFromMapDlg::OnClose() {
    if (view_ && services_.mapView && services_.mapView->manager)
        services_.mapView->manager->RemovePoiVisibilityListener(view_);
    if (view_) view_->ShowTrafficJams(false);
    return StdDialog::OnClose();
}
