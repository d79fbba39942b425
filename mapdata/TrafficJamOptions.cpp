/*
 * Copies the traffic options from the settings store to the layer when a Map setting changes. Both
 * notifications end in OnMapSettings, which filters the section, applies the options and then
 * calls the derived class's hook.
 */
#include "mapdata/TrafficJamOptions.h"

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"

TrafficJamOptions& TrafficJamOptions::SetOptions(uint8_t trafficInfo, int32_t showEvents,
                                                 uint8_t warnEvents, uint8_t avoid) {
    trafficInfoOn = trafficInfo;
    showTrafficEvents = showEvents;
    warnTrafficEvents = warnEvents;
    avoidBlockades = avoid;
    return *this;
}

void ApplyTrafficSettings(SettingsStore& store, TrafficJamOptions& layer) {
    const int32_t section = SettingSection::Map;
    const uint8_t avoid = store.GetInt(section, SettingKey::MapAvoidBlockade) != 0 ? 1 : 0;
    const uint8_t warn = store.GetInt(section, SettingKey::MapWarnTrafficEvents) != 0 ? 1 : 0;
    const int32_t show = store.GetInt(section, SettingKey::MapShowTrafficEvents);
    const uint8_t info = store.GetInt(section, SettingKey::MapTrafficInfo) != 0 ? 1 : 0;
    // The arguments follow the order of SetOptions, not that of the reads above; all are integers,
    // so a swapped pair would still compile.
    layer.SetOptions(info, show, warn, avoid);
}

void TrafficSettingsObserver::OnSectionChanged(SettingsStore& store, int32_t section) {
    OnMapSettings(store, section);
}

void TrafficSettingsObserver::OnKeyChanged(SettingsStore& store, int32_t section, int32_t key) {
    (void)key;
    OnMapSettings(store, section);
}

void TrafficSettingsObserver::OnMapSettings(SettingsStore& store, int32_t section) {
    if (section != SettingSection::Map) return;
    if (layer_ != nullptr) ApplyTrafficSettings(store, *layer_);
    // Runs even without a layer, and last, so an override that looks at the layer finds the new
    // values.
    OnTrafficSettingsChanged(store);
}
