// The GPS configuration page (layout "GPSConfigDlg"): switches the use of
// the receiver on and off, chooses its port (UI text 170 for none, then the
// receiver's port choices) and speed, and searches every candidate port for
// a receiver. While a search runs (the receiver's code 0 up to 1, 2 or 3)
// the hourglass turns, the caption of "Search" reads UI text 567 and a tap
// on it cancels; OK, Back, BackBack, the port and the speed are disabled.
//
// Leaving with OK, Back or BackBack stores the port and speed (GpsPort,
// GpsPortSpeed), hands them to the receiver and reopens the port while GPS
// use is on. Switching GPS use off stops a recording track log; switching
// it on ends a simulated drive first. The services outlive the page; the
// logger and the navigator may be absent. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "mapscreen/GpsListeners.h"
#include "ui/PagedDlg.h"

class Clepsydra;
class GpsLogger;
class GpsReceiver;
class Label;
class LabelButton;
class Navigator;
class SettingsStore;

class GPSConfigDlg : public PagedDlg, public GpsPortSearchListener {
public:
    static constexpr int kSearchId = 4;
    static constexpr int kUseGpsId = 6;
    // UI texts.
    static constexpr int32_t kNoPortText = 170;
    static constexpr int32_t kSearchText = 171;
    static constexpr int32_t kSearchingText = 172;
    static constexpr int32_t kFoundFormat = 173;
    static constexpr int32_t kNotFoundText = 460;
    static constexpr int32_t kCancelText = 567;
    static constexpr int32_t kGpsOffText = 1241;
    static constexpr int32_t kGpsOnText = 1242;

    GPSConfigDlg(GpsReceiver& receiver, SettingsStore& settings, GpsLogger* logger,
                 Navigator* navigator);
    ~GPSConfigDlg() override;

    int OnCreate() override;
    // The standard layout, then the hourglass centred.
    void OnLayout() override;
    // The paged bars, the info text wrapped to its layout box, the GPS use
    // switch from the settings.
    void UpdateBars() override;
    // Stops listening to the search (once); answers 1.
    int OnClose() override;
    void OnOk() override;
    void OnBack() override;
    void OnBackBack() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnGpsPortSearch(GpsReceiver& receiver, PortSearchCode code) override;

    LabelButton* PortButton() const { return port_; }
    LabelButton* SpeedButton() const { return speed_; }
    LabelButton* SearchButton() const { return search_; }
    LabelButton* UseGpsButton() const { return useGps_; }
    Label* Status() const { return status_; }
    Label* InfoGps() const { return infoGps_; }
    Clepsydra* Hourglass() const { return hourglass_; }

private:
    void ToggleGpsUse();
    void Save();
    void EnableChoices(bool enable);
    std::string ChosenPort() const;
    void StopListening();

    GpsReceiver& receiver_;
    SettingsStore& settings_;
    GpsLogger* logger_;
    Navigator* navigator_;
    bool listening_ = false;
    Label* info_ = nullptr;
    Label* status_ = nullptr;
    LabelButton* search_ = nullptr;
    LabelButton* port_ = nullptr;
    LabelButton* speed_ = nullptr;
    Clepsydra* hourglass_ = nullptr;
    LabelButton* useGps_ = nullptr;
    Label* infoGps_ = nullptr;
};
