// The program's maker of the screens that the start menu and the manoeuvre
// page open over themselves. Of them only the GPS information exists so
// far, as the satellite page over the program's receiver (none while the
// program has no receiver); the destination menu, the route menu, the
// options and the traffic-event list come back as none and their buttons
// do nothing; each joins here as it is built. UI thread only.
#pragma once

#include "mapscreen/SubDialogFactory.h"

class ProgramServices;

class ProgramSubDialogs : public SubDialogFactory {
public:
    // Borrows the services, which outlive it.
    explicit ProgramSubDialogs(ProgramServices& services) : services_(services) {}

    std::unique_ptr<Dialog> Make(SubDialog which) override;

private:
    ProgramServices& services_;
};
