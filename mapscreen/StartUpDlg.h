// The program's main menu, opened by the map screen after start-up and on
// "Menu", Back on the map or the menu key. Its buttons open the destination
// menu, the route menu, the options and the GPS information, go back to the
// map or end the program. It turns the end codes of the screens it opens
// into its own: 3 back to the map, 4 end the program, 5 passed up from a
// screen; 0 and 1 keep the menu open, and 2 leads into the route menu. The
// settings are saved (when they changed) after every screen it opened.
// Back does not close the menu. UI thread only.
#pragma once

#include <cstdint>

#include "ui/StdDialog.h"

class SettingsStore;
class SubDialogFactory;

class StartUpDlg : public StdDialog {
public:
    static constexpr int kGoToId = 1;
    static constexpr int kRouteId = 2;
    static constexpr int kOptionsId = 5;
    static constexpr int kBackToMapId = 6;
    static constexpr int kGpsId = 7;
    static constexpr int kExitId = 10;
    // End code of a screen that leads into the route menu.
    static constexpr int kEndRouteMenu = 2;
    // End code passed up from a screen (the options after a system change).
    static constexpr int kEndPassedUp = 5;
    // The exit question: text, caption and its two buttons (UI text ids).
    static constexpr int32_t kExitText = 432;
    static constexpr int32_t kExitCaption = 431;
    static constexpr int32_t kYesText = 13;
    static constexpr int32_t kNoText = 14;
    static constexpr uint32_t kEscapeKey = 27;

    // Both borrowed and may be null: no settings are saved; no screen opens.
    StartUpDlg(SettingsStore* settings, SubDialogFactory* screens);

    // The standard bars with their OK, Back and BackBack hidden, then the
    // six menu buttons.
    int OnCreate() override;
    // Escape asks whether to end the program; other keys nothing.
    void OnKey(uint32_t key) override;
    // Nothing: only "BackBack" returns to the map.
    void OnBack() override;
    void OnControlEvent(UiElement* sender, int code) override;

    // Saves the settings when they changed, then by the screen's code: 0
    // clears the menu's end code; 2 runs the route menu and handles its code
    // in turn; 3, 4 and 5 end the menu with that code; others nothing.
    void HandleSubDialogResult(int code);

private:
    void SaveSettings();
    void AskExit();

    SettingsStore* settings_;
    SubDialogFactory* screens_;
};
