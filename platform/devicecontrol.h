// Device controls that the host does not have: the backlight drivers of the
// navigation devices, opened by name ("bkl1:", "BKL1:") and driven by control
// codes, and the wave-out volume of the device's speaker.
//
// No host driver exists, so opening one answers 2 (not found) and every
// control call on it fails, as on a device without that driver; nothing ever
// pretends success. Tests put a stand-in behind a driver name.
//
// The wave-out volume is a value kept here for the audio layer, which applies
// it to what it plays; it starts at full volume on both channels.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

using DriverHandle = uintptr_t;  // 0: not open

// What a driver does with a control code; stands in for device hardware.
class DriverStandIn {
public:
    virtual ~DriverStandIn() = default;
    // True when the driver handled the code; `returned` is the number of
    // output bytes filled.
    virtual bool Control(uint32_t code, const void* in, uint32_t inSize, void* out,
                         uint32_t outSize, uint32_t& returned) = 0;
};

// Puts `driver` (not owned) behind a device name, compared ignoring ASCII
// case as the device does; null removes it.
void RegisterDriver(std::string_view name, DriverStandIn* driver);

// 0 and a handle, or 2 when no driver of that name exists.
int OpenDriver(std::string_view name, DriverHandle& out);
// False when the handle is not open or the driver refused the code.
bool DriverIoControl(DriverHandle driver, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned);
void CloseDriver(DriverHandle driver);

// The wave-out volume of device 0: the left channel in the low 16 bits, the
// right one in the high 16 bits. 0, or 2 for another device.
int GetWaveOutVolume(uint32_t device, uint32_t& volume);
int SetWaveOutVolume(uint32_t device, uint32_t volume);

}  // namespace platform
