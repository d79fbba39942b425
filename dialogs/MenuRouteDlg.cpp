/*
 * Edits the route settings through member copies: Load reads them from the store, ShowStates puts
 * them on the buttons, OnControlEvent writes taps back into the members, and Finish stores them
 * and closes. The route mode is the exception, as its value lives only in the slider until Store
 * reads it. Two flags remember what was touched; Finish uses them to decide whether map matching
 * is set again and whether an existing route is recalculated. OnCreate has to build the controls
 * before Load, which skips the slider while there is none.
 */
#include "dialogs/MenuRouteDlg.h"

#include <algorithm>

#include "base/Location.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/SettingsSlider.h"
#include "gps/GpsReceiver.h"
#include "navigation/NavigationController.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"
#include "ui/Slider.h"

namespace {

// The slider's end buttons: normal, pressed and disabled skin images.
constexpr int32_t kMinusImages[3] = {348, 349, 363};
constexpr int32_t kPlusImages[3] = {350, 351, 364};

// Inverse of kVehicles: stored 10 gives state 2. A value not in the table, such as 5, gives state
// 0 (car), and the next Store then replaces it with 0.
int32_t VehicleStateOf(int32_t stored) {
    for (int32_t i = 0; i < 3; ++i) {
        if (MenuRouteDlg::kVehicles[i] == stored) return i;
    }
    return 0;
}

// Avoid buttons show state 0 while the road kind is avoided.
int32_t AvoidState(bool avoid) { return avoid ? 0 : 1; }

}  // namespace

MenuRouteDlg::MenuRouteDlg(SettingsStore& settings, NavigationController* navigation,
                           GpsReceiver* gps)
    : StdDialog("MenuRouteDlg"), settings_(settings), navigation_(navigation), gps_(gps) {}

MenuRouteDlg::~MenuRouteDlg() = default;

// 150 gives state 2 and 0 gives state 4. A distance such as 75 comes back as 75, which is no
// state: the button is left alone and Store writes neither recalculation key, so the odd distance
// survives unless the user taps the button.
int32_t MenuRouteDlg::RecalculateState(int32_t storedMetres) {
    for (int32_t i = 0; i < 5; ++i) {
        if (kRecalculateMetres[i] == storedMetres) return i;
    }
    return storedMetres;
}

int MenuRouteDlg::OnCreate() {
    StdDialog::OnCreate();
    // Each button has its states before a layout names them, so that a tap
    // cycles through the same states with or without captions.
    const auto button = [this](int id, const char* name, int states, LabelButton*& slot) {
        slot = new LabelButton("", id, name);
        for (int i = 0; i < states; ++i) slot->AddStateText("");
        slot->SetVisible(true);
        slot->AddListener(this);
    };
    button(kVehicleId, "CarFood", 3, vehicle_);
    button(kAvoidTollId, "AvoidTollRoads", 2, tollButton_);
    button(kAvoidUnpavedId, "AvoidUnpaved", 2, unpavedButton_);
    button(kAvoidFerryId, "AvoidFerry", 2, ferryButton_);
    button(kRecalculateId, "RoutePref4", 5, recalculate_);
    routeMode_ = new Slider("", kRouteModeId, "RouteMode");
    routeMode_->SetVisible(true);
    routeMode_->AddListener(this);
    SkinSliderButtons(*routeMode_, kMinusImages, kPlusImages);
    for (UiElement* child : std::initializer_list<UiElement*>{
             vehicle_, routeMode_, tollButton_, unpavedButton_, ferryButton_, recalculate_}) {
        AddChild(child);
    }
    for (const char* name : {"RouteFast", "RouteOptimal", "RouteShort"}) {
        auto* caption = new Label("", name);
        caption->SetVisible(true);
        AddChild(caption);
    }
    ShowOk(false);
    Load();
    return 0;
}

void MenuRouteDlg::Load() {
    using namespace SettingKey;
    const int32_t section = SettingSection::Route;
    vehicleState_ = VehicleStateOf(settings_.GetInt(section, RouteVehicle));
    avoidToll_ = settings_.GetInt(section, AvoidTollRoads) != 0;
    avoidUnpaved_ = settings_.GetInt(section, SettingKey::AvoidUnpaved) != 0;
    avoidFerry_ = settings_.GetInt(section, SettingKey::AvoidFerry) != 0;
    // Recalculation switched off shows its own state, whatever distance is
    // kept beside it.
    recalcState_ = settings_.GetInt(section, Recalculate) == 0
                       ? kRecalculateOffState
                       : RecalculateState(settings_.GetInt(section, RecalculateDistance));
    // The clamp keeps an out-of-range setting on the slider's scale: a stored 130 is set as 100,
    // and 100 is what Store writes back.
    if (routeMode_)
        routeMode_->SetValue(std::clamp(settings_.GetInt(section, SettingKey::RouteMode), 0, 100));
}

void MenuRouteDlg::OnLayout() {
    StdDialog::OnLayout();
    ShowStates();
}

void MenuRouteDlg::ShowStates() {
    // The buttons are created together in OnCreate, so this one pointer stands for the others when
    // a layout comes earlier.
    if (vehicle_ == nullptr) return;
    vehicle_->SetState(vehicleState_);
    tollButton_->SetState(AvoidState(avoidToll_));
    unpavedButton_->SetState(AvoidState(avoidUnpaved_));
    ferryButton_->SetState(AvoidState(avoidFerry_));
    // SetState leaves the button alone for a state it does not have.
    recalculate_->SetState(recalcState_);
    // Disabling leaves the avoid flags as they are, so they are still stored for a pedestrian and
    // show again when the user returns to the car.
    const bool car = vehicleState_ == 0;
    for (UiElement* e : std::initializer_list<UiElement*>{tollButton_, unpavedButton_,
                                                          ferryButton_, routeMode_}) {
        e->SetEnabled(car);
    }
}

void MenuRouteDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == vehicle_ && code == 1) {
        // The button has already moved to its next state, so the state is read, not computed.
        // ShowStates then enables or disables the controls that work only for cars.
        vehicleState_ = vehicle_->CurrentState();
        vehicleChanged_ = true;
        ShowStates();
        return;
    }
    if (code == 1 && (sender == tollButton_ || sender == unpavedButton_ || sender == ferryButton_)) {
        bool& flag = sender == tollButton_      ? avoidToll_
                     : sender == unpavedButton_ ? avoidUnpaved_
                                                : avoidFerry_;
        // The flag is flipped instead of read from the button, whose state runs the other way (0
        // means avoided); ShowStates then sets the button from the flag.
        flag = !flag;
        otherChanged_ = true;
        ShowStates();
        return;
    }
    if (sender == recalculate_ && code == 1) {
        recalcState_ = recalculate_->CurrentState();
        otherChanged_ = true;
        return;
    }
    if (sender == routeMode_) {
        // Only the change is noted here; the value itself is fetched from the slider in Store.
        if (code == Slider::kValueChanged) otherChanged_ = true;
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

void MenuRouteDlg::Store() {
    using namespace SettingKey;
    const int32_t section = SettingSection::Route;
    settings_.SetInt(section, RouteVehicle, kVehicles[std::clamp(vehicleState_, 0, 2)]);
    settings_.SetInt(section, AvoidTollRoads, avoidToll_ ? 1 : 0);
    settings_.SetInt(section, SettingKey::AvoidUnpaved, avoidUnpaved_ ? 1 : 0);
    settings_.SetInt(section, SettingKey::AvoidFerry, avoidFerry_ ? 1 : 0);
    // States 0 to 3 store a distance and switch recalculation on: state 2 writes 150 and 1. State
    // 4 writes 0 and the distance 4, which Load ignores while the switch is 0. Any other state
    // leaves both keys untouched.
    if (recalcState_ >= 0 && recalcState_ < kRecalculateOffState) {
        settings_.SetInt(section, RecalculateDistance, kRecalculateMetres[recalcState_]);
        settings_.SetInt(section, Recalculate, 1);
    } else if (recalcState_ == kRecalculateOffState) {
        settings_.SetInt(section, Recalculate, 0);
        settings_.SetInt(section, RecalculateDistance, 4);
    }
    if (routeMode_) settings_.SetInt(section, SettingKey::RouteMode, routeMode_->GetValue());
    settings_.Save(false);
}

// Store comes first, so the new values are in the settings before matching or calculation starts.
// The change flags record taps, not differences: three taps that bring the vehicle back to car
// still count as a change.
void MenuRouteDlg::Finish(int code) {
    Store();
    if (vehicleChanged_ && gps_ != nullptr) {
        MapLayerSet* map = nullptr;
        bool oneWay = false;
        // The map is kept and only the mode and the one-way rule are set; the oneWay value read
        // here is not passed on. Without a current matching map nothing is set.
        if (gps_->GetMatchingMap(map, oneWay)) gps_->SetMatchingMap(map, 1, vehicleState_ == 0);
    }
    if ((vehicleChanged_ || otherChanged_) && recalculateOnClose_ && navigation_ != nullptr &&
        navigation_->GetRoute() != nullptr) {
        ShowMessage(kRecalculatingText, kOkText, -1, nullptr, kRecalculatingCaption, 0, true);
        if (navigation_->GetStart().kind != kLocationGps) {
            // The opener may not run a requested calculation, so it starts
            // here; an opener that does finds nothing left to run.
            navigation_->RequestCalculation(navigation_->SimulateFlag());
            navigation_->RunRequestedCalculation();
        } else {
            navigation_->Recalculate(0);
        }
        // Replaces the code the page was left with, so OK and Back also lead to the map once a
        // calculation was started.
        code = kEndBackToMap;
    }
    SetEndCode(code);
    Close();
}
