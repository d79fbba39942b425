/*
 * Builds the built-in device profiles from a constant table and picks the one that fits the
 * running device. RegisterBuiltIns has to run before Detect, which otherwise finds an empty list
 * and falls back to the generic profile. Detect moves the chosen profile out of the list into
 * `current`, which then owns it and its controls. The Bluetooth stack found in the registry is
 * added last, to a matched and a generic profile alike.
 */
#include "base/DeviceProfileManager.h"

#include "base/RegKey.h"

namespace {

enum class Backlight { kIoctl10, kIoctl64, kNaviApi };

struct BuiltInProfile {
    int id;
    // Unused slots are null, and MakeProfile skips them: id 69 fills two of the three.
    const char16_t* identifiers[3];
    const char* model;
    const char* port;
    Backlight backlight;
};

constexpr BuiltInProfile kBuiltIns[] = {
    {65, {u"TVK65"}, "Test device 65", "COM7:", Backlight::kIoctl10},
    {66, {u"TVK66"}, "Test device 66", "COM7:", Backlight::kIoctl10},
    {67, {u"TVK67"}, "Test device 67", "COM7:", Backlight::kIoctl10},
    {68, {u"TVK68"}, "Test device 68", "COM7:", Backlight::kIoctl10},
    {69, {u"TVK69A", u"TVK69B"}, "Test device 69", "COM1:", Backlight::kIoctl64},
    {70, {u"TVK70"}, "Test device 70", "COM1:", Backlight::kIoctl64},
    {71, {u"TVK71A", u"TVK71B", u"TVK71C"}, "Test device 71", "COM7:", Backlight::kNaviApi},
};

constexpr int kBuiltInBaudRate = 57600;

// Controls are added in a fixed order: the kNaviApi backlight goes before the volume control, the
// two ioctl backlights after it.
std::unique_ptr<DeviceProfile> MakeProfile(const BuiltInProfile& p) {
    auto profile = std::make_unique<DeviceProfile>();
    profile->description = {"Trovika test devices", "Trovika", p.model, p.id};
    profile->gpsPorts.push_back({p.port, kBuiltInBaudRate});
    profile->detectionMethods = DeviceProfile::kDetectByOemInfo;
    for (const char16_t* id : p.identifiers) {
        if (id != nullptr) profile->oemIdentifiers.emplace_back(id);
    }
    // The library-driven backlight comes first on its devices.
    if (p.backlight == Backlight::kNaviApi) {
        profile->AddControl(std::make_unique<NaviApiBacklightControl>());
    }
    profile->AddControl(std::make_unique<VolumeControl>(true));
    if (p.backlight == Backlight::kIoctl10) {
        profile->AddControl(std::make_unique<BacklightIoctl10Control>());
    } else if (p.backlight == Backlight::kIoctl64) {
        profile->AddControl(std::make_unique<BacklightIoctl64Control>());
    }
    return profile;
}

}  // namespace

int DeviceProfileManager::RegisterBuiltIns() {
    if (!profiles.empty()) return 0;
    for (const BuiltInProfile& p : kBuiltIns) profiles.push_back(MakeProfile(p));
    return static_cast<int>(profiles.size());
}

bool DeviceProfileManager::Detect(DeviceDescription& out) {
    out = DeviceDescription();
    // Deletes the previously chosen profile with its controls, so pointers obtained from it
    // through FindControl end here.
    current.reset();
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        (*it)->requestedMethod = static_cast<int>(DeviceProfile::kDetectByOemInfo);
        // With an OEM text containing "TVK69B", ids 65 to 68 fail, id 69 matches on its second
        // identifier, and `out` receives id 69.
        if ((*it)->Detect()) {
            // The move leaves a null entry in the list; the loop must stop here, before anything
            // dereferences it.
            current = std::move(*it);
            out = current->description;
            break;
        }
    }
    // Once a profile is chosen the others are of no further use.
    if (current != nullptr) profiles.clear();

    // Id 0 means no match, so a registered profile needs a nonzero id or the generic one replaces
    // it.
    const bool matched = out.id != 0;
    if (!matched) {
        current = std::make_unique<DeviceProfile>();
        current->AddControl(std::make_unique<VolumeControl>(true));
    }
    if (const int stack = ProbeBluetoothStack(); stack != 0) {
        current->AddControl(std::make_unique<BluetoothStackControl>(stack));
    }
    return matched;
}

int ProbeBluetoothStack() {
    struct Probe {
        const char* key;
        int stackId;
    };
    static constexpr Probe kProbes[] = {
        {"LMachine\\SOFTWARE\\IVT Corporation\\BlueSoleil", 3},
        {"LMachine\\SOFTWARE\\WIDCOMM\\BTConfig", 2},
        {"LMachine\\SOFTWARE\\Microsoft\\Bluetooth", 1},
    };
    // The first key that opens wins: with both the BlueSoleil and the Microsoft key present, the
    // result is 3.
    for (const Probe& probe : kProbes) {
        if (RegKey(probe.key).IsOpen()) return probe.stackId;
    }
    return 0;
}
