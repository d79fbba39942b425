// The route preferences page: the vehicle kind (car, pedestrian, off-road),
// the route mode slider from fastest to shortest, avoidance of toll roads,
// unpaved roads and ferries, and the off-route recalculation distance, all
// kept in settings section Route. Every way of leaving (OK, Back, BackBack)
// stores the values and writes the settings file; a changed vehicle points
// the receiver's map matching at the same map in the matching mode (one-way
// roads respected only for cars); and when something changed while a route
// exists, the route is calculated again after a message and the page ends
// with 3 (back to the map). The avoid buttons and the slider work only for
// cars. UI thread only.
#pragma once

#include <cstdint>

#include "ui/StdDialog.h"

class GpsReceiver;
class LabelButton;
class NavigationController;
class SettingsStore;
class Slider;

class MenuRouteDlg : public StdDialog {
public:
    static constexpr int kVehicleId = 21;
    static constexpr int kAvoidTollId = 23;
    static constexpr int kAvoidUnpavedId = 24;
    static constexpr int kAvoidFerryId = 25;
    static constexpr int kRecalculateId = 26;
    static constexpr int kRouteModeId = 27;
    // The stored vehicle of each button state; 10 is the off-road search.
    static constexpr int32_t kVehicles[3] = {0, 1, 10};
    // The stored distance of each recalculation state; the last switches
    // recalculation off (and stores 4 as the distance).
    static constexpr int32_t kRecalculateMetres[5] = {50, 100, 150, 200, 0};
    static constexpr int kRecalculateOffState = 4;
    // UI texts of the recalculation message.
    static constexpr int32_t kRecalculatingText = 1310;
    static constexpr int32_t kRecalculatingCaption = 452;
    static constexpr int32_t kOkText = 24;

    // The settings are borrowed and must outlive the page; the controller
    // and the receiver may be null (nothing recalculated, no matching).
    MenuRouteDlg(SettingsStore& settings, NavigationController* navigation, GpsReceiver* gps);
    ~MenuRouteDlg() override;

    // On after construction; cleared, leaving stores but never recalculates.
    void SetRecalculateOnClose(bool on) { recalculateOnClose_ = on; }

    // The controls (OK hidden) and the members read from the settings.
    int OnCreate() override;
    // The button states from the members; avoid buttons and slider enabled
    // only for cars.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnOk() override { Finish(kEndOk); }
    void OnBack() override { Finish(kEndBack); }
    void OnBackBack() override { Finish(kEndBackToMap); }

    // The recalculation state of a stored distance: 50, 100, 150, 200 and 0
    // have theirs, any other number is taken as the state itself.
    static int32_t RecalculateState(int32_t storedMetres);

    int32_t VehicleState() const { return vehicleState_; }
    int32_t RecalcState() const { return recalcState_; }
    LabelButton* Vehicle() const { return vehicle_; }
    LabelButton* AvoidToll() const { return tollButton_; }
    LabelButton* AvoidUnpaved() const { return unpavedButton_; }
    LabelButton* AvoidFerry() const { return ferryButton_; }
    LabelButton* RecalculateButton() const { return recalculate_; }
    Slider* RouteMode() const { return routeMode_; }

private:
    void Load();
    void Store();
    void ShowStates();
    // The close step with the end code it came with.
    void Finish(int code);

    SettingsStore& settings_;
    NavigationController* navigation_;
    GpsReceiver* gps_;
    int32_t vehicleState_ = 0;
    int32_t recalcState_ = 0;
    bool avoidToll_ = false;
    bool avoidUnpaved_ = false;
    bool avoidFerry_ = false;
    bool vehicleChanged_ = false;
    bool otherChanged_ = false;
    bool recalculateOnClose_ = true;
    LabelButton* vehicle_ = nullptr;
    LabelButton* tollButton_ = nullptr;
    LabelButton* unpavedButton_ = nullptr;
    LabelButton* ferryButton_ = nullptr;
    LabelButton* recalculate_ = nullptr;
    Slider* routeMode_ = nullptr;
};
