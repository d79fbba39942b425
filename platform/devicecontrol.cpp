/*
 * Keeps two tables under one mutex: lower-cased names to registered drivers, and numbered handles
 * to the driver each was opened on. Opening turns a name into a handle, and control calls then go
 * by the handle alone. The wave-out volume stands apart as one atomic value, so it needs no lock.
 */
#include "platform/devicecontrol.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/asciicase.h"

namespace platform {

namespace {

constexpr int kNotFound = 2;

struct Drivers {
    std::mutex lock;
    std::map<std::string, DriverStandIn*> byName;
    std::map<DriverHandle, DriverStandIn*> open;
    // Starts at 1 because 0 means not open.
    DriverHandle next = 1;
};

// Built on first use, so a driver can be registered even while other files' statics are being
// initialised.
Drivers& TheDrivers() {
    static Drivers drivers;
    return drivers;
}

std::atomic<uint32_t> waveOutVolume{0xFFFFFFFFu};

}  // namespace

void RegisterDriver(std::string_view name, DriverStandIn* driver) {
    Drivers& d = TheDrivers();
    std::lock_guard<std::mutex> hold(d.lock);
    if (driver != nullptr) {
        d.byName[AsciiLowered(name)] = driver;
        return;
    }
    const auto it = d.byName.find(AsciiLowered(name));
    if (it == d.byName.end()) return;
    // Handles opened on the removed driver go with it, so a later control call on one fails
    // instead of reaching an object its owner may have destroyed.
    for (auto open = d.open.begin(); open != d.open.end();) {
        open = open->second == it->second ? d.open.erase(open) : std::next(open);
    }
    d.byName.erase(it);
}

int OpenDriver(std::string_view name, DriverHandle& out) {
    out = 0;
    Drivers& d = TheDrivers();
    std::lock_guard<std::mutex> hold(d.lock);
    const auto it = d.byName.find(AsciiLowered(name));
    if (it == d.byName.end()) return kNotFound;
    out = d.next++;
    d.open[out] = it->second;
    return 0;
}

bool DriverIoControl(DriverHandle driver, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned) {
    DriverStandIn* target = nullptr;
    {
        Drivers& d = TheDrivers();
        std::lock_guard<std::mutex> hold(d.lock);
        const auto it = d.open.find(driver);
        if (it == d.open.end()) return false;
        target = it->second;
    }
    uint32_t filled = 0;
    // The lock is released by now, so a driver may call back into these functions without a
    // deadlock.
    const bool ok = target->Control(code, in, inSize, out, outSize, filled);
    if (returned != nullptr) *returned = ok ? filled : 0;
    return ok;
}

void CloseDriver(DriverHandle driver) {
    Drivers& d = TheDrivers();
    std::lock_guard<std::mutex> hold(d.lock);
    d.open.erase(driver);
}

int GetWaveOutVolume(uint32_t device, uint32_t& volume) {
    if (device != 0) return kNotFound;
    volume = waveOutVolume.load();
    return 0;
}

int SetWaveOutVolume(uint32_t device, uint32_t volume) {
    if (device != 0) return kNotFound;
    waveOutVolume.store(volume);
    return 0;
}

}  // namespace platform
