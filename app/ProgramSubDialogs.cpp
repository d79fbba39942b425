#include "app/ProgramSubDialogs.h"

#include "app/ProgramMainView.h"
#include "app/ProgramOptions.h"
#include "app/ProgramServices.h"
#include "dialogs/AddToRouteDlg.h"
#include "dialogs/DestinationServices.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/RouteMainDlg.h"
#include "gps/GpsReceiver.h"
#include "remote/RemoteServer.h"
#include "mapdata/DescribeMapPosition.h"
#include "mapdata/MapManager.h"
#include "ui/Dialog.h"

ProgramSubDialogs::ProgramSubDialogs(ProgramServices& services)
    : services_(services), restorer_(std::make_unique<ProgramDefaultsRestorer>(services)) {}

ProgramSubDialogs::~ProgramSubDialogs() = default;

DestinationServices ProgramSubDialogs::Destinations() {
    DestinationServices d;
    // The controller is made late in start-up: look for it each time.
    NavigationController* controller = services_.GetNavigation();
    if (controller != routeController_) {
        route_ =
            controller ? std::make_unique<ControllerRoutePoints>(*controller) : nullptr;
        routeController_ = controller;
    }
    d.route = route_.get();
    d.favourites = services_.GetFavourites();
    d.history = services_.GetLocationHistory();
    d.settings = services_.GetSettingsStore();
    d.enterText = KeyboardTextEntry(d.settings);
    d.describePosition = [this](double x, double y) {
        std::string text;
        MapManager* maps = services_.GetMapManager();
        if (maps && maps->GetMapLayerSet()) {
            DescribeMapPosition(text, maps->GetMapLayerSet(), maps->GetMapData(),
                                maps->GetLabelDatabase(), x, y);
        }
        return text;
    };
    // Written only while the history is a live service: before
    // start-up loaded it, a write would replace the file with nothing.
    d.saveHistory = [this] {
        if (services_.Exists(Service::LocationHistory)) services_.SaveLocationHistory();
    };
    // The map pictures of the destination dialogs draw what the map
    // screen draws, as the program has it when the menu opens.
    {
        ProgramMainView view(services_);
        mapView_ = view.ViewServices();
        d.mapLayers = view.LayerSet();
    }
    d.mapView = &mapView_;
    d.mapPointActions = [this](double x, double y, double w, double s, double e,
                               double n) {
        ProgramMainView view(services_);
        return view.RunMapPointAction(x, y, w, s, e, n);
    };
    d.gpsFix = [this](int32_t& x, int32_t& y) {
        GpsReceiver* gps = services_.GetGpsReceiver();
        if (gps == nullptr || !gps->IsPortOpen()) return -1;
        x = gps->Longitude();
        y = gps->Latitude();
        return int(gps->FixState());
    };
    return d;
}

std::unique_ptr<Dialog> ProgramSubDialogs::Make(SubDialog which) {
    switch (which) {
        case SubDialog::GoTo:
            return std::make_unique<GoToDlg>(Destinations(), this);
        case SubDialog::GpsInfo: {
            GpsReceiver* gps = services_.GetGpsReceiver();
            if (!gps) break;
            return std::make_unique<GPSSatInfoDlg>(
                *gps, [gps](bool on) { gps->EnableSatelliteReports(on); });
        }
        case SubDialog::RouteMain: {
            NavigationController* navigation = services_.GetNavigation();
            SettingsStore* settings = services_.GetSettingsStore();
            if (navigation == nullptr || settings == nullptr) break;
            ProgramServices* services = &services_;
            auto dialog = std::make_unique<RouteMainDlg>(
                *navigation, *settings, [services] { return services->PrepareAddinsDir(); });
            RouteMainLinks links;
            links.gps = services_.GetGpsReceiver();
            links.logger = services_.GetGpsLogger();
            links.addDisplay = [services](MapDisplayApi* display) {
                if (RemoteServer* remote = services->GetRemoteServer()) remote->AddListener(display);
            };
            links.removeDisplay = [services](MapDisplayApi* display) {
                if (RemoteServer* remote = services->GetRemoteServer())
                    remote->RemoveListener(display);
            };
            links.pickPlace = [this](int purpose, std::unique_ptr<Location>& place) {
                AddToRouteDlg menu(Destinations());
                menu.SetPurpose(purpose);
                const int code = menu.DoModal();
                if (code == Dialog::kEndOk || code == 2) place = menu.GetLocation().Clone();
                return code;
            };
            dialog->SetLinks(std::move(links));
            return dialog;
        }
        case SubDialog::MainOptions:
            return MakeOptionsMenu(services_, *restorer_);
        case SubDialog::TrafficEventList:
            break;
    }
    return nullptr;
}
