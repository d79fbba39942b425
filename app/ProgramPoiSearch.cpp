/*
 * Connects the POI search dialogs to the running program. ProgramPoiRoute fetches the navigation
 * controller and the receiver again in each method, turning the calculated route into end points
 * and search boxes, and it can switch map matching off for a while and restore it.
 * MakePoiDialogServices fills a bundle of two kinds of entry: pointers taken once, which describe
 * the services as they stand at that call, and callbacks, several of which go back to the program
 * each time they run.
 */
#include "app/ProgramPoiSearch.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/PlaceSearch.h"
#include "app/ProgramMainView.h"
#include "app/ProgramMapPointServices.h"
#include "app/ProgramServices.h"
#include "dialogs/AddUserPoiDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/SearchAroundDlg.h"
#include "gps/GpsReceiver.h"
#include "mapdata/MapManager.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/Route.h"
#include "navigation/NavigationController.h"
#include "routing/RouteCalculation.h"
#include "search/CorridorLength.h"
#include "search/NavigationWarnerRoute.h"
#include "search/PoiCategories.h"
#include "search/RouteCorridor.h"
#include "search/SearchController.h"
#include "search/UserPoiManager.h"
#include "ui/InputFilter.h"

namespace {

// Upper bound on the stretch searched: a route of 450000 metres is cut to 300000 before the
// conversion to degrees, a shorter one keeps its own length.
constexpr int32_t kLongestCorridorMetres = 300000;
// The place-history controller's mode for completing names.
constexpr int kCompletionMode = 1;

int32_t Millionths(double degrees) { return int32_t(degrees * 1000000.0); }

// The first or last waypoint of the calculated route; false without one.
bool RouteWaypoint(const NavigationController* nc, bool last, int32_t& x, int32_t& y) {
    // The waypoint list is tested as well as the route, because front() and back() on an empty
    // list are undefined. On false, x and y stay untouched.
    if (nc == nullptr || nc->GetRoute() == nullptr || nc->LastWaypoints().empty()) return false;
    const Waypoint& w = last ? nc->LastWaypoints().back() : nc->LastWaypoints().front();
    x = Millionths(w.longitude);
    y = Millionths(w.latitude);
    return true;
}

}  // namespace

bool ProgramPoiRoute::HasRoute() const {
    const NavigationController* nc = services_.GetNavigation();
    return nc != nullptr && nc->GetRoute() != nullptr;
}

int32_t ProgramPoiRoute::LastEvent() const {
    const NavigationController* nc = services_.GetNavigation();
    return nc != nullptr ? nc->State() : 0;
}

bool ProgramPoiRoute::RouteEnd(int32_t& x, int32_t& y) const {
    return RouteWaypoint(services_.GetNavigation(), true, x, y);
}

bool ProgramPoiRoute::RouteStart(int32_t& x, int32_t& y) const {
    return RouteWaypoint(services_.GetNavigation(), false, x, y);
}

std::vector<RectD> ProgramPoiRoute::Corridor(double x, double y, double margin) {
    NavigationController* nc = services_.GetNavigation();
    if (nc == nullptr || nc->GetRoute() == nullptr) return {};
    ProgramServices* program = &services_;
    NavigationWarnerRoute route([program] { return program->GetNavigation(); });
    RouteCorridor corridor;
    corridor.SetRoute(route.CalculatedRoute(), route.RoadSource());
    // The route's length is in metres; the corridor wants its own unit.
    const double metres = std::min(nc->GetRoute()->GetLength(), kLongestCorridorMetres);
    const std::vector<PointD> axis =
        corridor.BuildAxis(x, y, route.VehiclePosition(), CorridorLengthDegrees(metres, y));
    // Detaches the corridor from the route before the boxes are built; from here on only the
    // finished axis is needed.
    corridor.SetRoute(nullptr, nullptr);
    return RouteCorridor::BuildBoxes(axis, margin);
}

// Saves the receiver's matching map and then takes it away. A second call returns early; without
// that test it would save the null map set by the first call, and ResumeMatching would have
// nothing to put back. paused_ becomes true only when the receiver had a state to hand over.
void ProgramPoiRoute::PauseMatching() {
    GpsReceiver* gps = services_.GetGpsReceiver();
    if (gps == nullptr || paused_) return;
    paused_ = gps->GetMatchingMap(savedMatching_, savedOneWay_);
    if (paused_) gps->SetMatchingMap(nullptr, 0, savedOneWay_);
}

void ProgramPoiRoute::ResumeMatching() {
    GpsReceiver* gps = services_.GetGpsReceiver();
    if (gps == nullptr || !paused_) return;
    gps->SetMatchingMap(savedMatching_, 0, savedOneWay_);
    paused_ = false;
}

PoiDialogServices MakePoiDialogServices(ProgramServices& services,
                                        const DestinationServices& destination,
                                        ProgramPoiRoute& route) {
    PoiDialogServices p;
    p.destination = destination;
    p.categories = services.GetPoiCategories();
    p.userPois = services.GetUserPoiManager();
    if (p.userPois) p.userPoiLayer = p.userPois->Layer();
    if (MapManager* maps = services.GetMapManager()) {
        p.labels = maps->GetLabelDatabase();
        p.mapLayers = maps->GetMapLayerSet();
    }
    p.route = &route;
    p.placeHistory = services.GetPlaceSearch().PersonalController();
    ProgramServices* program = &services;
    p.gpsPosition = [program](int32_t& x, int32_t& y) {
        const GpsReceiver* gps = program->GetGpsReceiver();
        // Each axis is tested by itself, and an unknown one becomes 0, so the dialogs do not get
        // kGpsUnknown from here.
        x = gps && gps->Longitude() != kGpsUnknown ? gps->Longitude() : 0;
        y = gps && gps->Latitude() != kGpsUnknown ? gps->Latitude() : 0;
    };
    SettingsStore* settings = destination.settings;
    SearchController* history = p.placeHistory;
    p.enterPoiName = [settings, history](std::string& text) {
        if (history) history->SetMode(kCompletionMode);
        KeyboardDlg keyboard(1, settings);
        keyboard.SetInitialText(text);
        keyboard.SetCompletionMode(true);
        keyboard.SetInputFilter(std::make_unique<PoiNameFilter>());
        keyboard.SetMode(KeyboardDlg::kModeAlpha);
        keyboard.SetListMode(false);
        keyboard.SetSearchController(history);
        const int code = keyboard.DoModal();
        // The caller's text is replaced on OK alone; any other end code leaves it as it was.
        if (code == Dialog::kEndOk) text = keyboard.GetEnteredText();
        return code;
    };
    // The POI list edits a user POI in the editor the map-point pop-up uses.
    p.editUserPoi = [program](int64_t id) {
        UserPoiServices pois = ProgramMapPointServices(*program).UserPois();
        if (pois.pois == nullptr || pois.categories == nullptr) return int(Dialog::kEndBack);
        std::unique_ptr<UserPoiInfo> poi = pois.pois->GetPoiInfo(id);
        if (poi == nullptr) return int(Dialog::kEndBack);
        // The services are moved into the editor, so the tests and the lookup of the POI above
        // have to come first; `pois` must not be used after this line.
        AddUserPoiDlg editor(std::move(pois));
        editor.SetEditedPoi(*poi);
        return editor.DoModal();
    };
    // All three outputs are written whatever the end code is, so only the returned code tells an
    // accepted centre from an abandoned choice.
    p.chooseCentre = [program, destination](int32_t& mode, int32_t& x, int32_t& y) {
        ProgramMainView map(*program);
        SearchAroundDlg chooser(destination, map);
        const int code = chooser.DoModal();
        mode = chooser.CentreMode();
        x = chooser.CentreX();
        y = chooser.CentreY();
        return code;
    };
    return p;
}
