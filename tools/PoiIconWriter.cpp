#include "tools/PoiIconWriter.h"

#include <string>

#include "base/NumberText.h"
#include "base/Path.h"
#include "tools/DeviceFile.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PixelFont.h"

namespace {

constexpr uint32_t kRim = 0xFFFFFFFFu;
constexpr uint32_t kLetter = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF808080u;

// Food, shops, transport, lodging, culture, health, money, leisure,
// public services, other (0xAABBGGRR).
constexpr uint32_t kCategoryColours[10] = {
    0xFF1E69D2u, 0xFF9C27B0u, 0xFFC06010u, 0xFF2F6F8Bu, 0xFF507F00u,
    0xFF2020D0u, 0xFF00A000u, 0xFF80A020u, 0xFF905040u, 0xFF606060u,
};

}  // namespace

uint32_t PoiIconColour(int32_t category) {
    return category >= 1 && category <= 10 ? kCategoryColours[category - 1] : kGrey;
}

std::vector<uint32_t> DrawPoiIcon(int32_t category, char initial) {
    constexpr int32_t n = kPoiIconSize;
    std::vector<uint32_t> pixels(n * n, 0);
    const uint32_t fill = PoiIconColour(category);
    // Distances measured from the middle between the centre pixels, doubled
    // to stay in integers.
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t dx = 2 * x + 1 - n, dy = 2 * y + 1 - n;
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 <= (n - 4) * (n - 4)) {
                pixels[y * n + x] = fill;
            } else if (d2 <= n * n) {
                pixels[y * n + x] = kRim;
            }
        }
    }
    if (initial != 0) {
        const std::string text(1, initial);
        const int32_t w = PixelTextWidth(text, 2), h = PixelTextHeight(2);
        DrawPixelText(pixels, n, n, (n - w) / 2, (n - h) / 2, text, 2, kLetter);
    }
    return pixels;
}

bool WritePoiIcons(const std::string& deviceFolder) {
    if (!MakeDeviceFolders(deviceFolder)) return false;
    const auto write = [&](int32_t subcategory, int32_t category, char initial) {
        const std::string name = "poi_" + IntToString(PoiIconNumber(subcategory)) + ".png";
        return WriteDeviceFile(
            JoinPath(deviceFolder, name),
            EncodeRgbaPng(DrawPoiIcon(category, initial), kPoiIconSize, kPoiIconSize));
    };
    for (const OsmPoiClass& c : OsmPoiClasses()) {
        if (!write(c.subcategory, c.category, c.name != nullptr ? c.name[0] : 0)) return false;
    }
    // The catch-all kind of each category: the disc alone.
    for (int32_t category = 1; category <= 10; ++category) {
        if (!write(100 * category, category, 0)) return false;
    }
    return true;
}
