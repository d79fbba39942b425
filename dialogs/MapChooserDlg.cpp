/*
 * Offers the map sets as the states of one cycling button and selects the shown set on OK.
 * OnCreate adds the states in the manager's index order, so a state number is also a set index,
 * and OnOk relies on that to get back to the set's name.
 */
#include "dialogs/MapChooserDlg.h"

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/MapManager.h"
#include "ui/LabelButton.h"

MapChooserDlg::MapChooserDlg(MapManager& maps, SettingsStore& settings)
    : StdDialog("MapChooserDlg"), maps_(maps), settings_(settings) {}

std::string MapChooserDlg::StateText(const std::string& title, const std::string& name,
                                     const std::string& date) {
    return title + "\r\n" + name + (date.empty() ? "" : ", " + date);
}

int MapChooserDlg::OnCreate() {
    ShowBackBack(false);
    StdDialog::OnCreate();
    ShowBack(false);
    map_ = new LabelButton("", -1, "Map");
    map_->SetVisible(true);
    map_->SetCycleStates(true);
    const std::string& last = settings_.GetString(SettingSection::Map, SettingKey::MapLastUsed);
    int32_t selected = 0;
    for (int32_t i = 0; i < maps_.GetMapSetCount(); ++i) {
        const std::string name = maps_.GetMapSetNameAt(i);
        std::string date = maps_.GetMapSetInfoAt(i, "data");
        if (date.empty()) date = maps_.GetMapSetInfoAt(i, "compiled");
        map_->AddStateText(StateText(maps_.GetMapSetTitleAt(i), name, date));
        // Without a match state 0 stays selected; if several sets carry the name, the last one
        // wins.
        if (name == last) selected = i;
    }
    map_->SetState(selected);
    AddChild(map_);
    return 0;
}

void MapChooserDlg::OnOk() {
    // Copied before the selection, so the comparison below uses the earlier name even if selecting
    // a set changes the setting.
    const std::string oldLast = settings_.GetString(SettingSection::Map, SettingKey::MapLastUsed);
    const int32_t state = map_ ? map_->CurrentState() : 0;
    if (state >= 0 && state < maps_.GetMapSetCount()) {
        maps_.SelectMapSetByName(maps_.GetMapSetNameAt(state));
    }
    if (maps_.GetMapSetName() != oldLast) {
        settings_.SetInt(SettingSection::LastAddress, SettingKey::CountryIdx, -1);
        settings_.Save(false);
    }
    StdDialog::OnOk();
}
