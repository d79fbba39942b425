// The satellite page: the sky plot and the signal bars of the satellites
// the receiver sees, over a compass picture, on one page of a paged dialog
// (layout "GPSSatInfoDlg"). While it is open it asks the receiver to report
// satellites (through the switch it is given) and repaints on every
// report; closing switches the reports off again. The button to the GPS
// configuration stays hidden: that screen does not exist yet. Borrows the
// source, which outlives the dialog. UI thread only.
#pragma once

#include <functional>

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

    // Listens to the source, switches the reports on, makes the controls.
    int OnCreate() override;
    // Switches the reports off and stops listening (once, however often it
    // is called); answers 1.
    int OnClose() override;
    void OnGpsSatellites(GpsReceiver& receiver, int satellitesInView) override;

    // None before OnCreate.
    SatelliteSignalView* SignalView() const { return signal_; }
    SatellitePositionView* PositionView() const { return position_; }

private:
    void StopListening();

    SatelliteSource& source_;
    std::function<void(bool)> reports_;
    bool listening_ = false;
    SatelliteSignalView* signal_ = nullptr;
    SatellitePositionView* position_ = nullptr;
};
