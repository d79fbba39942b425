// The program's maker of the screens that the start menu and the manoeuvre
// page open over themselves. None of them is built yet (the destination
// menu, the route menu, the options, the GPS information and the
// traffic-event list), so every screen comes back as none and its button
// does nothing; each joins here as it is built. UI thread only.
#pragma once

#include "mapscreen/SubDialogFactory.h"

class ProgramSubDialogs : public SubDialogFactory {
public:
    // None for every screen today.
    std::unique_ptr<Dialog> Make(SubDialog which) override;
};
