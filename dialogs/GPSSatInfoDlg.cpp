/*
 * Keeps two satellite views current while the page is open. OnCreate registers the page with the
 * source and then calls the reports switch. StopListening, shared by OnClose and the destructor,
 * undoes both in the opposite order. A report only invalidates the page, as both views were built
 * on the source itself. The configuration button runs a nested modal dialog whose end code decides
 * what happens to this page.
 */
#include "dialogs/GPSSatInfoDlg.h"

#include "mapscreen/SatellitePositionView.h"
#include "mapscreen/SatelliteSignalView.h"
#include "ui/LabelButton.h"

GPSSatInfoDlg::GPSSatInfoDlg(SatelliteSource& source, std::function<void(bool)> reports)
    : PagedDlg("GPSSatInfoDlg"), source_(source), reports_(std::move(reports)) {}

GPSSatInfoDlg::~GPSSatInfoDlg() { StopListening(); }

void GPSSatInfoDlg::SetConfigPage(std::function<std::unique_ptr<Dialog>()> make,
                                  std::function<bool()> gpsUsed) {
    makeConfig_ = std::move(make);
    gpsUsed_ = std::move(gpsUsed);
}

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
    // Without a configuration page the button would lead nowhere.
    auto* config = new LabelButton("", kConfigId, "GPSConfig");
    config->SetVisible(bool(makeConfig_));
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
    // Only OnCreate sets the flag, so destroying a page that was never created neither calls the
    // switch nor removes a listener.
    if (!listening_) return;
    listening_ = false;
    if (reports_) reports_(false);
    source_.RemoveSatelliteListener(this);
}

void GPSSatInfoDlg::OnGpsSatellites(GpsReceiver&, int) { InvalidateSelf(); }

void GPSSatInfoDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || sender->Id() != kConfigId || code != 1 || !makeConfig_) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    std::unique_ptr<Dialog> config = makeConfig_();
    if (!config) return;
    const int end = config->DoModal();
    // The configuration page is destroyed before its end code is acted on, so it is gone when this
    // page ends.
    config.reset();
    if (end == kEndBackToMap) {
        EndWithCode(kEndBackToMap);
    } else if (end >= 0 && end <= 2 && gpsUsed_ && !gpsUsed_()) {
        // Reached with end code 0, 1 or 2 and GPS use off. An unset gpsUsed_ counts as on, so the
        // views then keep their contents.
        if (signal_) {
            signal_->Reset();
            signal_->InvalidateSelf();
        }
        if (position_) position_->HideAll();
    }
}
