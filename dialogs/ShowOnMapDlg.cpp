/*
 * Runs a map view in a dialog around one borrowed place. SetLocation has to come before OnCreate,
 * which builds the view from the stored centre and scale, sets the marker and registers for
 * navigation events; OnClose takes the registrations back. Navigation events redraw or hide the
 * route, while a move reported in selection mode runs the map-point actions, whose outcome may
 * close the dialog.
 */
#include "dialogs/ShowOnMapDlg.h"

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/NaviListener.h"
#include "mapscreen/MapView.h"
#include "ui/StackPanel.h"

namespace {

// The value is narrowed to float on the way, so near 180 degrees it moves in steps of about
// 0.000015 degrees.
double Degrees(int32_t millionths) { return float(double(millionths) * 0.000001); }

// Without a settings store every key reads 0, which leaves the north button and the traffic jams
// off.
int32_t SettingOf(SettingsStore* settings, int32_t key) {
    return settings ? settings->GetInt(SettingSection::Map, key) : 0;
}

}  // namespace

ShowOnMapDlg::ShowOnMapDlg(MainViewServices& services)
    : StdDialog("ShowOnMapDlg"), services_(services) {}

ShowOnMapDlg::~ShowOnMapDlg() {
    // A dialog torn down without its close still leaves no listener behind.
    OnClose();
}

void ShowOnMapDlg::SetLocation(Location* place) {
    shown_ = place;
    locationSet_ = place != nullptr;
    // A null place leaves the old centre and remembered position in their fields, but OnCreate
    // tests locationSet_ and RestorePlace tests shown_ before using them.
    if (place == nullptr) return;
    remembered_.x = place->x;
    remembered_.y = place->y;
    centreX_ = place->x;
    centreY_ = place->y;
    // A town without a house number is shown with its surroundings.
    scale_ = place->kind == kLocationAddress && !place->GetExact() ? kTownScale : kPlaceScale;
}

int ShowOnMapDlg::OnCreate() {
    const MapViewServices viewServices = services_.ViewServices();
    SettingsStore* settings = viewServices.settings;
    view_ = new MapView("", MapView::kViewId, services_.LayerSet(), "MapView", false, false,
                        viewServices);
    if (viewServices.manager) viewServices.manager->AddPoiVisibilityListener(view_);
    view_->SetRect({0, 0, 240, 320});
    if (locationSet_) {
        view_->SetCentreAndScale(Degrees(centreX_), Degrees(centreY_), scale_);
    } else if (settings) {
        // The saved zoom is a thousandth of the view's scale: 0.5 opens the map at 500.
        view_->SetCentreAndScale(
            settings->GetDouble(SettingSection::MapState, SettingKey::MapCenterX),
            settings->GetDouble(SettingSection::MapState, SettingKey::MapCenterY),
            int32_t(settings->GetDouble(SettingSection::MapState, SettingKey::MapZoom) * 1000.0));
    }
    view_->SetVisible(true);
    view_->SetNorthButtonVisible(SettingOf(settings, SettingKey::MapShowCompass) == 1);
    mapToolBar_ = new StackPanel("", kMapToolBarId, StackPanel::kColumn, "MapToolBar");
    mapToolBar_->SetVisible(true);
    navToolBar_ = new StackPanel("", kNavToolBarId, StackPanel::kRow, "NavToolBar");
    navToolBar_->SetVisible(true);
    if (shown_) {
        view_->AddMarker(kMarkerName, shown_->x * 1e-6, shown_->y * 1e-6,
                         shown_->kind == kLocationPoi ? kPoiSymbol : kPlaceSymbol);
    }
    view_->SetMode(MapView::kModeIdle);
    // Makes the map's own events, such as a move, arrive in OnControlEvent.
    view_->UiElement::AddListener(static_cast<ControlListener*>(this));
    AddChild(view_);
    AddChild(mapToolBar_);
    AddChild(navToolBar_);
    StdDialog::OnCreate();
    ShowTitle(false);
    ShowOk(false);
    ShowBackBack(false);
    services_.AddListeners(nullptr, nullptr, this);
    listening_ = true;
    // A route calculated before the dialog registered may bring no further event, so it is drawn
    // here once.
    DrawRoute();
    view_->ShowTrafficJams(SettingOf(settings, SettingKey::MapShowTrafficEvents) != 0);
    return 0;
}

void ShowOnMapDlg::OnLayout() {
    StdDialog::OnLayout();
    if (view_) view_->MarkDirty();
}

int ShowOnMapDlg::OnClose() {
    // Both the normal close and the destructor come here; the flag lets the teardown run once, and
    // not at all if OnCreate never registered.
    if (!listening_) return 1;
    listening_ = false;
    services_.RemoveListeners(nullptr, nullptr, this);
    if (view_) {
        // Done while the view still exists, since the manager must not keep a listener that the
        // element tree is about to destroy.
        if (MapManager* manager = services_.ViewServices().manager)
            manager->RemovePoiVisibilityListener(view_);
        view_->ShowTrafficJams(false);
    }
    return 1;
}

void ShowOnMapDlg::DrawRoute() {
    if (!view_) return;
    // The old route goes first, so that nothing of it stays if there is no route to show now.
    view_->HideRoute();
    services_.ShowRoute(*view_);
    view_->MarkDirty();
}

void ShowOnMapDlg::OnNaviEvent(int32_t event) {
    if (!view_) return;
    if (event == kNaviRouteReady) {
        DrawRoute();
    } else if (event == kNaviRouteRemoving) {
        view_->HideRoute();
        view_->MarkDirty();
    }
}

void ShowOnMapDlg::OnKey(uint32_t key) {
    // The map sees each key first; the dialog gets only those the map does not take.
    if (view_ && view_->OnKey(key)) return;
    StdDialog::OnKey(key);
}

void ShowOnMapDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender != nullptr && sender == view_) {
        OnMapEvent(code);
        view_->InvalidateSelf();
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

void ShowOnMapDlg::OnMapEvent(int code) {
    if (code != MapView::kNotifyMoved || view_->GetMode() != MapView::kModeSelection) return;
    double lon = 0, lat = 0, w = 0, s = 0, e = 0, n = 0;
    view_->GetSelectionPosition(lon, lat);
    view_->GetVisibleBounds(w, s, e, n);
    const int ran = services_.RunMapPointAction(lon, lat, w, s, e, n);
    // A requested calculation closes the dialog even when the actions ended with a plain back.
    // kEndWindowClosed is passed on as it is; the other cases become kEndBackToMap.
    if (ran == kEndBackToMap || ran == kEndWindowClosed || services_.HasRequestedCalculation()) {
        SetEndCode(ran == kEndWindowClosed ? kEndWindowClosed : kEndBackToMap);
        Close();
        return;
    }
    view_->SetScale(view_->GetScale());
}

// Puts back x and y only. Closing from OnMapEvent does not come through here, so the place then
// keeps its current position.
void ShowOnMapDlg::RestorePlace() {
    if (shown_ == nullptr) return;
    shown_->x = remembered_.x;
    shown_->y = remembered_.y;
}

void ShowOnMapDlg::OnBack() {
    RestorePlace();
    StdDialog::OnBack();
}

void ShowOnMapDlg::OnBackBack() {
    RestorePlace();
    StdDialog::OnBackBack();
}
