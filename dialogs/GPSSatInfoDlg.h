// The satellite page: the sky plot and the signal bars of the satellites
// the receiver sees, over a compass picture, on one page of a paged dialog
// (layout "GPSSatInfoDlg"). While it is open it asks the receiver to report
// satellites (through the switch it is given) and repaints on every
// report; closing switches the reports off again. The "GPSConfig" button
// runs the GPS configuration page when the opener gives one (hidden
// otherwise): coming back from it with GPS use off empties both views, and
// BackBack from it closes this page as well. Borrows the source, which
// outlives the dialog. UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "mapscreen/GpsListeners.h"
#include "mapscreen/SatelliteSource.h"
#include "ui/PagedDlg.h"

class SatellitePositionView;
class SatelliteSignalView;

class GPSSatInfoDlg : public PagedDlg, public GpsSatelliteListener {
public:
    static constexpr int kConfigId = 5;

    // reports(true) asks the receiver for satellite reports, reports(false)
    // ends them; an empty switch is never called.
    GPSSatInfoDlg(SatelliteSource& source, std::function<void(bool)> reports);
    ~GPSSatInfoDlg() override;
    // Before OnCreate: how to make the configuration page, and whether GPS
    // use is on when it has ended.
    void SetConfigPage(std::function<std::unique_ptr<Dialog>()> make,
                       std::function<bool()> gpsUsed);

    // Listens to the source, switches the reports on, makes the controls.
    int OnCreate() override;
    // Switches the reports off and stops listening (once, however often it
    // is called); answers 1.
    int OnClose() override;
    void OnGpsSatellites(GpsReceiver& receiver, int satellitesInView) override;
    // "GPSConfig": the configuration page, then its end code acted on.
    void OnControlEvent(UiElement* sender, int code) override;

    // None before OnCreate.
    SatelliteSignalView* SignalView() const { return signal_; }
    SatellitePositionView* PositionView() const { return position_; }

private:
    void StopListening();

    SatelliteSource& source_;
    std::function<void(bool)> reports_;
    std::function<std::unique_ptr<Dialog>()> makeConfig_;
    std::function<bool()> gpsUsed_;
    bool listening_ = false;
    SatelliteSignalView* signal_ = nullptr;
    SatellitePositionView* position_ = nullptr;
};
