// The map chooser of the start-up on a device with two or more map sets: one
// button ("Map") that cycles through the sets in the map manager's order,
// each state showing the set's long name (the name its information gives)
// over its short name (its folder) and the date of its data, starting at
// the set named by MapLastUsed (else the
// first). Back and BackBack are hidden: only OK ends it. OK selects the
// shown set; a set other than the last used one forgets the last country
// of the address search (CountryIdx -1, settings saved). Who writes
// MapLastUsed after the choice is the start-up's concern. UI thread only;
// the manager and the settings outlive the dialog.
#pragma once

#include <string>

#include "ui/StdDialog.h"

class LabelButton;
class MapManager;
class SettingsStore;

class MapChooserDlg : public StdDialog {
public:
    MapChooserDlg(MapManager& maps, SettingsStore& settings);

    // The standard bars without Back and BackBack, then the map button with
    // one state per map set.
    int OnCreate() override;
    // Selects the shown set (see above), then ends with 0.
    void OnOk() override;
    // Nothing ends the chooser but OK.
    void OnBack() override {}
    void OnBackBack() override {}

    LabelButton* MapButton() const { return map_; }
    // The state text of a set: its title, CR LF, its folder name and, when
    // the set tells it, ", " and the date of its data (else of its
    // compilation). Every set shows the same kind of line: the folder tells
    // sets of one title apart, the date how fresh each is.
    static std::string StateText(const std::string& title, const std::string& name,
                                 const std::string& date);

private:
    MapManager& maps_;
    SettingsStore& settings_;
    LabelButton* map_ = nullptr;
};
