// The screens that the start menu and the manoeuvre page open on top of
// themselves but that live in the destination and settings dialogs above
// this folder: the destination menu, the route menu, the options, the GPS
// information and the traffic-event list. The program's factory builds
// them; a screen the program does not have yet comes back as none, and the
// button that would open it does nothing. UI thread only.
#pragma once

#include <memory>

class Dialog;

enum class SubDialog {
    GoTo,
    RouteMain,
    MainOptions,
    GpsInfo,
    TrafficEventList,
};

class SubDialogFactory {
public:
    virtual ~SubDialogFactory() = default;
    // A new dialog of that screen, which the caller runs modally and
    // destroys; none when the screen is absent.
    virtual std::unique_ptr<Dialog> Make(SubDialog which) = 0;
};

// Runs the screen modally and destroys it before answering its end code;
// -1 (nothing ran) without a factory or when the screen is absent.
int RunSubDialog(SubDialogFactory* factory, SubDialog which);
