/*
 * Recognises a device by searching its OEM text for a profile's identifiers, and holds the
 * profile's controls. AddControl uses FindControl to refuse a second control of the same type.
 */
#include "base/DeviceProfile.h"

#include "base/SystemQueries.h"
#include "base/TextEncoding.h"

namespace {

// The device's text comes in a buffer of 256 UTF-16 units, NUL included.
constexpr size_t kOemInfoUnits = 255;

}  // namespace

bool DeviceProfile::Detect() {
    if (requestedMethod != static_cast<int>(kDetectByOemInfo)) return false;
    if ((detectionMethods & kDetectByOemInfo) == 0) return false;
    std::u16string oem = Utf8ToWide(GetOemInfo());
    // Units 0 to 254 remain, so a five-unit identifier starting at 250 still matches and one
    // starting at 251 does not.
    if (oem.size() > kOemInfoUnits) oem.resize(kOemInfoUnits);
    for (const std::u16string& id : oemIdentifiers) {
        if (oem.find(id) != std::u16string::npos) return true;
    }
    return false;
}

DeviceControl* DeviceProfile::FindControl(int type) const {
    for (const auto& control : controls) {
        if (control->type == type) return control.get();
    }
    return nullptr;
}

bool DeviceProfile::AddControl(std::unique_ptr<DeviceControl> control) {
    // The null test comes first because the duplicate test reads the control's type.
    if (control == nullptr || FindControl(control->type) != nullptr) return false;
    controls.push_back(std::move(control));
    return true;
}
