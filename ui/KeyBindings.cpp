/*
 * Turns a key press into an action in two steps: its code is looked up in the shared
 * KeyBindingTable, then a switch runs the action number found. LoadKeyBindings fills that table
 * through BindKey, so it must run before HandleKey can find a binding. Both volume actions go
 * through SetVoiceVolume, which applies the level and then stores it.
 */
#include "ui/KeyBindings.h"

#include <algorithm>
#include <string>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "ui/Dialog.h"
#include "ui/KeyBindingTable.h"

namespace {

constexpr int kVolumeStep = 10;

// Matches any part of the layout name; a null dialog matches nothing.
bool LayoutNamed(const Dialog* dialog, const char* name) {
    return dialog != nullptr && dialog->GetLayoutName().find(name) != std::string::npos;
}

}  // namespace

void LoadKeyBindings(SettingsStore& settings) {
    // BindKey never overwrites, so entries left from an earlier load would win over the new
    // settings.
    KeyBindingTable.clear();
    const int32_t keys[] = {SettingKey::Key_VolumeUp, SettingKey::Key_VolumeDown,
                            SettingKey::Key_BackToMap, SettingKey::Key_BackBack};
    const int32_t actions[] = {kKeyVolumeUp, kKeyVolumeDown, kKeyBackToMap, kKeyBack};
    for (size_t i = 0; i < 4; ++i) {
        BindKey(settings.GetInt(SettingSection::KeyBindings, keys[i]), actions[i]);
    }
}

void BindKey(int32_t code, int32_t action) {
    if (code < 1) return;
    KeyBindingTable.emplace(code, action);
}

void HandleKey(uint32_t key, Dialog* dialog, KeyActions& actions, SettingsStore* settings) {
    if (dialog == nullptr) return;
    const auto bound = KeyBindingTable.find(static_cast<int32_t>(key));
    if (bound != KeyBindingTable.end()) {
        switch (bound->second) {
            case kKeyVolumeUp:
                // Capped here because SetVoiceVolume takes the level unchecked: 95 gives 100, not
                // 105.
                SetVoiceVolume(std::min(actions.GetVoiceVolume() + kVolumeStep, 100), dialog,
                               actions, settings);
                break;
            case kKeyVolumeDown:
                SetVoiceVolume(std::max(actions.GetVoiceVolume() - kVolumeStep, 0), dialog, actions,
                               settings);
                break;
            case kKeyBackToMap:
                dialog->OnBackBack();
                break;
            case kKeyBack:
                dialog->OnBack();
                break;
            default:
                break;
        }
    } else if (key == kKeyF2 && LayoutNamed(dialog, "MainViewDlg")) {
        actions.ToggleGpsLog(*dialog);
    }
    dialog->OnKey(key);
}

void SetVoiceVolume(int level, Dialog* top, KeyActions& actions, SettingsStore* settings) {
    actions.SetVoiceVolume(level, !LayoutNamed(top, "AVPrefDlg"));
    actions.PlayTestPrompt();
    if (settings == nullptr) return;
    settings->SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume, level);
    // Comes after SetInt, so that observers reading the level find the new one.
    settings->NotifySectionChanged(SettingSection::SoundVideo);
}
