// The full-screen guidance page that the map screen opens from the
// manoeuvre arrow: a large arrow of the next manoeuvre, the distance to it,
// the distances and the remaining times (or arrival clocks, by the setting
// ShowArivalTime: 1 remaining times, 0 clocks) to the next via point and to
// the destination, the street and the speed. It updates on every GPS fix
// while a route is guided (outside guidance it keeps what it showed last),
// and closes itself with end code 0 on Back, when the traffic-event list
// ended with 3, or on the first timer round after the route was removed.
// A tap on either time field flips the setting. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "mapscreen/ManeuverPageSource.h"
#include "ui/Dialog.h"

class Bitmap;
class ImageButton;
class Label;
class LabelButton;
class SettingsStore;
class Street;
class SubDialogFactory;

class ManouverDlg : public Dialog, public ManeuverPageListener {
public:
    static constexpr int kBackId = 1;
    static constexpr int kTrafficEventsId = 5;
    static constexpr int kTimeFieldId = 69;
    // End code of the traffic-event list that closes the page too.
    static constexpr int kEndTrafficBackToMap = 3;

    // All borrowed and may be null: without settings the time choice stays
    // where the page last set it; without a source nothing updates; without
    // screens "TrafficEvents" does nothing.
    ManouverDlg(SettingsStore* settings, ManeuverPageSource* source, SubDialogFactory* screens);
    ~ManouverDlg() override;

    // The controls in their painting order, then the page listens.
    int OnCreate() override;
    // Stops listening; answers 1.
    int OnClose() override;
    // End code 0 and close.
    void OnTimer() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnLayout() override;

    void OnGuidanceFix() override;
    // Closes the page on the next timer round (a 1 ms timer).
    void OnRouteRemoved() override;

    // 1: remaining times; 0: arrival clocks.
    int32_t TimeChoice() const { return timeChoice_; }

private:
    SettingsStore* settings_;
    ManeuverPageSource* source_;
    SubDialogFactory* screens_;
    bool listening_ = false;
    int32_t timeChoice_ = 1;
    // The model's arrow last copied to the button, compared by address only.
    const Bitmap* arrowSource_ = nullptr;
    Street* street_ = nullptr;
    ImageButton* maneuver_ = nullptr;
    ImageButton* toDestinationVal_ = nullptr;
    ImageButton* toViaVal_ = nullptr;
    Label* toTurnVal_ = nullptr;
    Label* toViaDist_ = nullptr;
    Label* toDestinationDist_ = nullptr;
    Label* speed_ = nullptr;
    Label* speedVal_ = nullptr;
};
