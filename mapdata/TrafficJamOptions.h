// The four user options of the traffic-jam layer and the settings observer
// that keeps them in step with section Map. The layer itself (drawing and
// queries) derives from TrafficJamOptions; the traffic information manager
// derives from TrafficSettingsObserver and adds its own update.
#pragma once

#include <cstdint>

#include "base/SettingsObserver.h"

class SettingsStore;

class TrafficJamOptions {
public:
    virtual ~TrafficJamOptions() = default;

    // Stores the four values as given, in argument order; nothing is redrawn
    // or reloaded: the layer reads them when it next draws or is queried.
    TrafficJamOptions& SetOptions(uint8_t trafficInfoOn, int32_t showTrafficEvents,
                                  uint8_t warnTrafficEvents, uint8_t avoidBlockades);

    uint8_t trafficInfoOn = 0;
    int32_t showTrafficEvents = 0;
    uint8_t warnTrafficEvents = 0;
    uint8_t avoidBlockades = 0;
};

// Reads MapAvoidBlockade, MapWarnTrafficEvents, MapShowTrafficEvents and
// MapTrafficInfo (in that order) from the store and hands them to the layer:
// the three flags reduced to 0/1, the event display mode unchanged.
void ApplyTrafficSettings(SettingsStore& store, TrafficJamOptions& layer);

class TrafficSettingsObserver : public SettingsObserver {
public:
    // layer may be null (no traffic layer could be made): nothing is applied.
    explicit TrafficSettingsObserver(TrafficJamOptions* layer = nullptr) : layer_(layer) {}

    // Both notifications are one handler: for section Map, whatever the key,
    // the options are applied again and then OnTrafficSettingsChanged runs;
    // other sections are ignored.
    void OnSectionChanged(SettingsStore& store, int32_t section) override;
    void OnKeyChanged(SettingsStore& store, int32_t section, int32_t key) override;
    // A reload alone does not reach the layer: only the next Map
    // notification does.
    void OnReloaded(SettingsStore& store) override { (void)store; }

    TrafficJamOptions* Layer() const { return layer_; }

protected:
    void SetLayer(TrafficJamOptions* layer) { layer_ = layer; }
    // The owner's own update after the options were applied.
    virtual void OnTrafficSettingsChanged(SettingsStore& store) { (void)store; }

private:
    void OnMapSettings(SettingsStore& store, int32_t section);

    TrafficJamOptions* layer_;
};
