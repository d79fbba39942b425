// The program's maker of the screens that the start menu and the manoeuvre
// page open over themselves. The route menu is built (while the program has
// a navigation controller and settings); the destination menu, the options,
// the GPS information and the traffic-event list are not yet, so they come
// back as none and their buttons do nothing; each joins here as it is
// built. UI thread only.
#pragma once

#include "mapscreen/SubDialogFactory.h"

class ProgramServices;

class ProgramSubDialogs : public SubDialogFactory {
public:
    // The services are borrowed and may be null (then every screen is none).
    explicit ProgramSubDialogs(ProgramServices* services = nullptr) : services_(services) {}
    // The route menu, or none; none for every other screen.
    std::unique_ptr<Dialog> Make(SubDialog which) override;

private:
    ProgramServices* services_;
};
