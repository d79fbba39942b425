#pragma once
// What the hardware keys do: the bound codes of KeyBindingTable run their
// action (voice volume up or down by 10 within 0..100, back to the map
// screen, one dialog back), the unbound F2 key toggles the GPS log on the
// map screen, and in every case the top dialog's OnKey sees the key
// afterwards. The table is filled once at start-up from the KeyBindings
// settings; later changes count from the next start. UI thread only.

#include <cstdint>

class Dialog;
class SettingsStore;

// What the key actions reach outside the toolkit.
class KeyActions {
public:
    virtual ~KeyActions() = default;
    // The voice guide's volume, 0..100.
    virtual int GetVoiceVolume() = 0;
    // Applies the level; remember is false while the audio preferences are
    // on top (they keep the level themselves).
    virtual void SetVoiceVolume(int level, bool remember) = 0;
    virtual void PlayTestPrompt() = 0;
    // The map screen's GPS-log toggle.
    virtual void ToggleGpsLog(Dialog& mapScreen) = 0;
};

inline constexpr int32_t kKeyVolumeUp = 1;
inline constexpr int32_t kKeyVolumeDown = 2;
inline constexpr int32_t kKeyBackToMap = 3;
inline constexpr int32_t kKeyBack = 4;
inline constexpr uint32_t kKeyF2 = 113;

// Empties the table, then binds Key_VolumeUp, Key_VolumeDown, Key_BackToMap
// and Key_BackBack in this order.
void LoadKeyBindings(SettingsStore& settings);
// Nothing for a code below 1 or one already bound: the first binding wins.
void BindKey(int32_t code, int32_t action);
// Runs the key's action on the dialog (none: nothing), then its OnKey.
void HandleKey(uint32_t key, Dialog* dialog, KeyActions& actions, SettingsStore* settings);
// Applies the level, plays the test prompt and stores the level as
// VoiceVolume, telling the SoundVideo observers (settings may be null).
void SetVoiceVolume(int level, Dialog* top, KeyActions& actions, SettingsStore* settings);
