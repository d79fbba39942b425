// The options menu of the running program: its pages (the saved track
// logs over the program's GPS logger, and the satellite page over its
// receiver, each only while those services exist; the traffic settings
// over the settings and, as far as they exist, the traffic manager and the
// navigator's map id; the POI preferences and the voice page; with the
// settings the map, navigation, automation, screen, regional and about pages
// over the services that exist when a page opens) and the services' part of
// restoring the defaults. UI thread only.
#pragma once

#include <memory>

#include "dialogs/MainOptionsDlg.h"

class ProgramServices;

// Re-applies the restored settings to the program's services that exist:
// the receiver's port (searched again, then reopened from the settings),
// the POI catalogue, the UI language and the destination label, voices,
// volume and brightness, the map's style set and the add-ins folder, and
// the day or night skin.
class ProgramDefaultsRestorer : public DefaultsRestorer {
public:
    // Borrowed; outlives the restorer.
    explicit ProgramDefaultsRestorer(ProgramServices& services) : services_(services) {}

    bool ResetGps() override;
    void ReloadPoiCategories() override;
    void ApplyLanguage() override;
    void ApplyVoice() override;
    void ReloadMaps() override;
    void ApplySkin() override;
    void ReopenGps() override;

private:
    ProgramServices& services_;
};

// The menu over the services, restoring through restorer (borrowed; both
// outlive the menu).
std::unique_ptr<MainOptionsDlg> MakeOptionsMenu(ProgramServices& services,
                                                DefaultsRestorer& restorer);
