// The position entry: a longitude (X) and a latitude (Y) typed on the
// numeric keyboard in the notation of AddrFormat (decimal degrees, degrees
// and minutes, or degrees, minutes and seconds), shown back in it, then
// handed back (OK), navigated to (GoTo), shown on the map (ShowOnMap) or,
// in the go-to variant, offered to the location actions. The last typed
// values stay in LastAddrX and LastAddrY (section LastAddress). A value out
// of range is refused by the keyboard's filter; until both values are
// entered OK, GoTo and ShowOnMap stay disabled, so no "not entered"
// position is ever handed on. Every used position is remembered in the
// location history as a typed position. UI thread only.
#pragma once

#include <string>

#include "base/Location.h"
#include "dialogs/DestinationServices.h"
#include "ui/StdDialog.h"

class LabelButton;

class PositionDlg : public StdDialog {
public:
    static constexpr int kXId = 4;
    static constexpr int kYId = 5;
    static constexpr int kGoToId = 6;
    static constexpr int kShowOnMapId = 7;
    static constexpr int kFormatId = 20;
    // A coordinate never typed nor stored.
    static constexpr double kNotEntered = -1000.0;

    // "PositionDlg"; the settings, history, route and screens come from
    // services.
    explicit PositionDlg(DestinationServices services);

    // --- Set by the opener before the loop ---------------------------
    // The go-to menu's variant: layout "PositionDlg_2", OK offers the
    // location actions.
    void SetGoToVariant(bool on);
    // GoTo and ShowOnMap hidden: the opener wants the position back.
    void SetPickMode(bool on) { pickMode_ = on; }
    // OK offers the location actions for a via point passed near.
    void SetViaOnly(bool on) { viaOnly_ = on; }
    // OK asks for a name first (the position becomes a favourite).
    void SetAskName(bool on) { askName_ = on; }

    // The position in millionths of a degree (cut toward zero), kind 4.
    const Location& GetLocation();
    double Longitude() const { return longitude_; }
    double Latitude() const { return latitude_; }
    bool IsValid() const { return longitude_ != kNotEntered && latitude_ != kNotEntered; }

    // The keyboard's text before anything is typed, in the notation.
    static std::string InitialText(int notation);
    // "X: " or "Y: " and the value in the notation; the prefix alone for a
    // value not entered.
    static std::string ButtonText(const char* prefix, double value, int notation);

    int OnCreate() override;
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnOk() override;

private:
    int Notation() const;
    void Enter(bool longitude);
    void NextNotation();
    void Remember();
    void UpdateButtons();

    DestinationServices services_;
    Location point_ = Location::MakePoint(true);
    double longitude_ = kNotEntered;
    double latitude_ = kNotEntered;
    bool pickMode_ = false;
    bool actionsOnOk_ = false;
    bool viaOnly_ = false;
    bool askName_ = false;
    LabelButton* x_ = nullptr;
    LabelButton* y_ = nullptr;
    LabelButton* goTo_ = nullptr;
    LabelButton* showOnMap_ = nullptr;
    LabelButton* format_ = nullptr;
};
