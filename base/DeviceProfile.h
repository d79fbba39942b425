// What the program knows about one model of navigation device: how to
// recognise it, its description, the serial ports its GPS receiver sits on
// and its controls (volume, backlight, Bluetooth stack).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/DeviceControl.h"

struct DeviceDescription {
    std::string distributor;
    std::string brand;
    std::string model;
    // 0: no profile matched.
    int id = 0;
};

class DeviceProfile {
public:
    // Detection methods (bits of `detectionMethods`).
    static constexpr uint32_t kDetectByOemInfo = 2;

    struct GpsPort {
        std::string name;  // such as "COM7:"
        int baudRate = 0;
    };

    DeviceProfile() = default;
    virtual ~DeviceProfile() = default;
    DeviceProfile(const DeviceProfile&) = delete;
    DeviceProfile& operator=(const DeviceProfile&) = delete;

    // With `requestedMethod` kDetectByOemInfo on a profile that allows it:
    // true when one of the OEM identifiers occurs in the device's OEM
    // information text (case-sensitive). Any other method: false.
    virtual bool Detect();

    // The first control of that type, or null.
    DeviceControl* FindControl(int type) const;
    // Takes the control unless the profile already has one of its type (it is
    // then deleted); true when it was taken.
    bool AddControl(std::unique_ptr<DeviceControl> control);
    // Tried in order by the GPS port discovery, each at its baud rate.
    const std::vector<GpsPort>& GetGpsPorts() const { return gpsPorts; }

    int requestedMethod = 0;
    DeviceDescription description;
    std::vector<GpsPort> gpsPorts;
    std::vector<std::unique_ptr<DeviceControl>> controls;
    uint32_t detectionMethods = 0;
    std::vector<std::u16string> oemIdentifiers;
};
