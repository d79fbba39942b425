// Told by the settings store about changes. The code that changes a setting
// announces the change itself (by section or by key); a reload of the
// default file is announced to every observer.
#pragma once

#include <cstdint>

class SettingsStore;

class SettingsObserver {
public:
    virtual void OnSectionChanged(SettingsStore& store, int32_t section) = 0;
    virtual void OnKeyChanged(SettingsStore& store, int32_t section, int32_t key) {
        (void)store;
        (void)section;
        (void)key;
    }
    virtual void OnReloaded(SettingsStore& store) { (void)store; }
    virtual ~SettingsObserver() = default;
};
