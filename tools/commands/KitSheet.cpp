// trovika_kit_sheet OUT_FOLDER [ZOOM]: every picture of the kit on contact sheets
// for a person to look over, each in a cell under its id over a mid grey
// (so that white and black pictures both show): the skin's images as the
// 320x240 and 640x480 folders hold them (OUT_FOLDER/kit-320x240.png,
// kit-640x480.png; the full-screen backgrounds left out), and the POI icons
// and map symbols of the device's "poi" folder as the icon cache hands them
// out on a small and on a large screen (poi-320x240.png, poi-640x480.png).
// The pictures drawn larger than 48 pixels at 320x240 (the guidance arrows,
// the sky bands) go on sheets of their own (kit-large-<w>x<h>.png). ZOOM
// (default 1) magnifies every sheet pixel by pixel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "graphics/Bitmap.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PixelFont.h"
#include "tools/PoiIconWriter.h"
#include "tools/SkinKit.h"

namespace {

struct Picture {
    std::string name;
    int32_t width, height;
    std::vector<uint32_t> pixels;
};

constexpr uint32_t kGround = 0xFF808080u, kInk = 0xFF000000u;

// Lays the pictures out in rows no wider than `width`, each under its name.
bool WriteSheet(const std::string& path, const std::vector<Picture>& pictures, int32_t width,
                int32_t zoom) {
    constexpr int32_t kGap = 6, kLabel = 7;
    struct Place {
        int32_t x, y;
    };
    std::vector<Place> places;
    int32_t x = kGap, y = kGap, rowHeight = 0;
    for (const Picture& p : pictures) {
        const int32_t cell = std::max(p.width, PixelTextWidth(p.name, 1));
        if (x + cell + kGap > width && x > kGap) {
            x = kGap;
            y += rowHeight + kLabel + kGap;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += cell + kGap;
        rowHeight = std::max(rowHeight, p.height);
    }
    const int32_t height = y + rowHeight + kLabel + kGap;
    std::vector<uint32_t> sheet(static_cast<size_t>(width) * height, kGround);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        DrawPixelText(sheet, width, height, places[i].x, places[i].y, p.name, 1, kInk);
        const int32_t top = places[i].y + kLabel;
        for (int32_t py = 0; py < p.height; ++py) {
            for (int32_t px = 0; px < p.width && places[i].x + px < width; ++px) {
                const uint32_t c = p.pixels[static_cast<size_t>(py) * p.width + px];
                const uint32_t a = c >> 24;
                uint32_t& d = sheet[static_cast<size_t>(top + py) * width + places[i].x + px];
                uint32_t out = 0xFF000000u;
                for (int32_t shift = 0; shift < 24; shift += 8) {
                    const uint32_t s = (c >> shift) & 0xFF, b = (d >> shift) & 0xFF;
                    out |= ((s * a + b * (255 - a)) / 255) << shift;
                }
                d = out;
            }
        }
    }
    std::vector<uint32_t> zoomed(sheet.size() * zoom * zoom);
    for (int32_t zy = 0; zy < height * zoom; ++zy) {
        for (int32_t zx = 0; zx < width * zoom; ++zx) {
            zoomed[static_cast<size_t>(zy) * width * zoom + zx] =
                sheet[static_cast<size_t>(zy / zoom) * width + zx / zoom];
        }
    }
    const std::vector<uint8_t> png = EncodeRgbaPng(zoomed, width * zoom, height * zoom);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}

// The picture as the icon cache keeps it on a small screen: halved.
Picture AsShown(Picture p, bool largeScreen) {
    if (largeScreen || p.width < 2 || p.height < 2) return p;
    std::vector<uint32_t> half(static_cast<size_t>(p.width / 2) * (p.height / 2));
    HalveImage(p.width, p.height, p.pixels.data(), half.data());
    return {p.name, p.width / 2, p.height / 2, std::move(half)};
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t zoom = argc == 3 ? std::atoi(argv[2]) : 1;
    if ((argc != 2 && argc != 3) || zoom < 1 || zoom > 8) {
        std::fprintf(stderr, "usage: trovika_kit_sheet OUT_FOLDER [ZOOM]\n");
        return 2;
    }
    const std::string out = argv[1];
    std::vector<KitDrawing> drawings;
    std::string error;
    if (!ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int failures = 0;
    for (const KitImageFolder& folder : kKitImageFolders) {
        std::vector<Picture> small, large;
        for (const KitDrawing& d : drawings) {
            if (d.width >= 320) continue;
            for (size_t i = 0; i < d.ids.size(); ++i) {
                (std::max(d.width, d.height) > 48 ? large : small)
                    .push_back({IntToString(d.ids[i]), d.width * folder.scale,
                                d.height * folder.scale, DrawKitImage(d, i, folder.scale)});
            }
        }
        const std::string size = folder.scale == 1 ? "320x240" : "640x480";
        const int32_t width = 320 * folder.scale;
        if (!WriteSheet(out + "/kit-" + size + ".png", small, width, zoom) ||
            !WriteSheet(out + "/kit-large-" + size + ".png", large, 2 * width, zoom)) {
            ++failures;
        }
    }
    for (const bool large : {false, true}) {
        std::vector<Picture> pictures;
        for (const OsmPoiClass& c : OsmPoiClasses()) {
            pictures.push_back(AsShown({IntToString(PoiIconNumber(c.subcategory)), kPoiIconSize,
                                        kPoiIconSize,
                                        DrawPoiIcon(c.category, PoiIconMark(c))},
                                       large));
        }
        for (int32_t category = 1; category <= 10; ++category) {
            pictures.push_back(AsShown({IntToString(PoiIconNumber(100 * category)), kPoiIconSize,
                                        kPoiIconSize, DrawPoiIcon(category, kPoiOtherMark)},
                                       large));
        }
        for (const int32_t icon : {kFavouriteIcon, kFlagIcon, kHeartIcon, kAddressIcon}) {
            pictures.push_back(AsShown(
                {IntToString(icon), kPoiIconSize, kPoiIconSize, DrawPlaceIcon(icon)}, large));
        }
        pictures.push_back(AsShown({"traffic", kTrafficSymbolSize, kTrafficSymbolSize,
                                    DrawTrafficSymbol()},
                                   large));
        const std::string size = large ? "640x480" : "320x240";
        if (!WriteSheet(out + "/poi-" + size + ".png", pictures, large ? 640 : 320, zoom)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
