#include "platform/system.h"

#include <cstdio>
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

// Read here rather than with the window, so that what asks for the screen's
// size or the maker's text links no window code.
void GetScreenSize(int& width, int& height) {
    width = 640;
    height = 480;
    if (const char* s = std::getenv("TROVIKA_SCREEN")) {
        int w = 0, h = 0;
        if (std::sscanf(s, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192) {
            width = w;
            height = h;
        }
    }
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
