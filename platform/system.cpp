#include "platform/system.h"

#include <cstdlib>

#include "platform/window.h"

namespace platform {

namespace {

constexpr const char* kGenericOem = "Generic Linux device";

}  // namespace

std::string GetOemInfo() {
    const char* oem = std::getenv("TROVIKA_OEM");
    return oem != nullptr && *oem != '\0' ? std::string(oem) : std::string(kGenericOem);
}

int GetScreenWidth() {
    int w = 0, h = 0;
    GetScreenSize(w, h);
    return w;
}

int GetScreenHeight() {
    int w = 0, h = 0;
    GetScreenSize(w, h);
    return h;
}

void GetScreenDpi(int& x, int& y) {
    x = 96;
    y = 96;
}

int GetColorDepth() { return 32; }

}  // namespace platform
