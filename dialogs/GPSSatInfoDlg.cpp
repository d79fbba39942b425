#include "dialogs/GPSSatInfoDlg.h"

#include "mapscreen/SatellitePositionView.h"
#include "mapscreen/SatelliteSignalView.h"
#include "ui/LabelButton.h"

GPSSatInfoDlg::GPSSatInfoDlg(SatelliteSource& source, std::function<void(bool)> reports)
    : PagedDlg("GPSSatInfoDlg"), source_(source), reports_(std::move(reports)) {}

GPSSatInfoDlg::~GPSSatInfoDlg() { StopListening(); }

int GPSSatInfoDlg::OnCreate() {
    PagedDlg::OnCreate();
    source_.AddSatelliteListener(this);
    listening_ = true;
    if (reports_) reports_(true);

    auto* compass = new LabelButton("", -1, "CompBgGraph");
    compass->SetVisible(true);
    signal_ = new SatelliteSignalView("SatelliteSignal", source_);
    signal_->SetVisible(true);
    position_ = new SatellitePositionView("SatellitePosition", source_);
    position_->SetVisible(true);
    // The configuration screen is not built: its button would lead nowhere.
    auto* config = new LabelButton("", kConfigId, "GPSConfig");
    config->SetVisible(false);
    config->AddListener(this);
    for (UiElement* e : {static_cast<UiElement*>(compass), static_cast<UiElement*>(signal_),
                         static_cast<UiElement*>(position_), static_cast<UiElement*>(config)}) {
        AddItem(e, false);
    }
    return 0;
}

int GPSSatInfoDlg::OnClose() {
    StopListening();
    return 1;
}

void GPSSatInfoDlg::StopListening() {
    if (!listening_) return;
    listening_ = false;
    if (reports_) reports_(false);
    source_.RemoveSatelliteListener(this);
}

void GPSSatInfoDlg::OnGpsSatellites(GpsReceiver&, int) { InvalidateSelf(); }
