#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/Surface.h"
#include "support/TempDeviceRoot.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PoiIconWriter.h"
#include "ui/IconImageCache.h"

namespace {

// The sides the icon cache hands the pictures out at: as drawn on a large
// screen, halved on a small one, where the 16-pixel badges of a row and of
// the map must not shrink to 8.
struct Screen {
    bool large;
    int32_t poiSide;
};
constexpr Screen kScreens[] = {{true, 32}, {false, 16}};

// Every subcategory the compiler gives, the catch-all ones included, is in
// the catalogue the demo ships, and the icon id the catalogue names for it
// (what the POI lists, the kinds page and a user POI's stored icon ask for)
// is a picture the program's icon cache finds and decodes: a disc
// of its category's colour on a transparent ground, with its mark whole
// (pure white, not smeared grey) at both screen sizes: a letter or two, or
// for a catch-all kind three dots in a row; no kind shows a bare disc.
TEST(PoiIconWriterTest, TheCacheDecodesAnIconInTheCategorysColourForEverySubcategory) {
    TempDeviceRoot root;
    ASSERT_TRUE(WritePoiIcons("\\SDMMC\\Trovika\\poi"));
    std::set<int32_t> subcategories;
    for (const OsmPoiClass& c : OsmPoiClasses()) subcategories.insert(c.subcategory);
    for (int32_t category = 1; category <= 10; ++category) subcategories.insert(100 * category);
    std::map<int32_t, int32_t> iconOf;
    for (const PoiSubcategory& s : OsmPoiDefinitions()) iconOf[s.subcategoryId] = s.iconId;
    ASSERT_EQ(iconOf.size(), subcategories.size());
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.large);
        IconImageCache cache("\\SDMMC\\Trovika\\poi", "", "", screen.large);
        const int32_t n = screen.poiSide, u = n / 16;
        for (int32_t sub : subcategories) {
            SCOPED_TRACE(sub);
            ASSERT_EQ(iconOf.count(sub), 1u) << "the catalogue lacks the kind";
            const Surface* icon = cache.Load(iconOf[sub]);
            ASSERT_NE(icon, nullptr);
            ASSERT_EQ(icon->width, n);
            ASSERT_EQ(icon->height, n);
            const uint32_t* pixels = icon->Pixels();
            EXPECT_EQ(pixels[0] >> 24, 0u);  // the corner lies outside the disc
            const uint32_t colour = PoiIconColour(sub / 100);
            if (sub % 100 == 0) {
                // Dots at the middle and a dot's width either side, the disc
                // between them and above them.
                for (const int32_t x : {3 * u, 8 * u, 12 * u}) {
                    EXPECT_EQ(pixels[8 * u * n + x], 0xFFFFFFFFu) << "a dot at " << x;
                    EXPECT_EQ(pixels[8 * u * n + x + (x < 8 * u ? 2 : -2) * u], colour)
                        << "beside the dot at " << x;
                }
                EXPECT_EQ(pixels[4 * u * n + 8 * u], colour);
                continue;
            }
            // Left of the letter, inside the disc.
            EXPECT_EQ(pixels[8 * u * n + 3 * u], colour);
            int32_t white = 0, smeared = 0;
            for (int32_t y = 4 * u; y < 12 * u; ++y) {
                for (int32_t x = 4 * u; x < 12 * u; ++x) {
                    const uint32_t p = pixels[y * n + x];
                    if (p == 0xFFFFFFFFu) ++white;
                    else if (p != colour) ++smeared;
                }
            }
            EXPECT_GE(white, 7 * u * u) << "the letter";
            EXPECT_EQ(smeared, 0) << "the letter's edges";
        }
        // No two kinds show one picture, the kinds of one category
        // (fast food and a food court, a doctor and a dentist) included.
        std::set<std::vector<uint32_t>> pictures;
        for (int32_t sub : subcategories) {
            const Surface* icon = cache.Load(PoiIconNumber(sub));
            pictures.insert(std::vector<uint32_t>(icon->Pixels(), icon->Pixels() + n * n));
        }
        EXPECT_EQ(pictures.size(), subcategories.size());
    }
    EXPECT_EQ(IconImageCache("\\SDMMC\\Trovika\\poi", "", "", false).Load(PoiIconNumber(101) - 1),
              nullptr);  // brand 0 has no file
}

// The map view's own symbols are found by the numbers it draws them with:
// the route markers in colours of their own, every traffic event category
// as a warning sign (a white face inside a red rim), at the small screen's
// sizes there too (22 and 18 pixels).
TEST(PoiIconWriterTest, TheRouteMarkersAndTrafficEventsHaveSymbols) {
    TempDeviceRoot root;
    ASSERT_TRUE(WriteMapSymbols("\\SDMMC\\Trovika\\poi"));
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.large);
        IconImageCache cache("\\SDMMC\\Trovika\\poi", "", "", screen.large);
        const int32_t u = screen.large ? 2 : 1;
        std::set<uint32_t> markerColours;
        for (int32_t symbol :
             {kRouteStartSymbol, kRouteViaSymbol, kRouteEndSymbol, kShownPlaceSymbol}) {
            SCOPED_TRACE(symbol);
            const Surface* icon = cache.Load(symbol);
            ASSERT_NE(icon, nullptr);
            const int32_t s = 22 * u;
            ASSERT_EQ(icon->width, s);
            EXPECT_EQ(icon->Pixels()[0] >> 24, 0u);
            EXPECT_EQ(icon->Pixels()[11 * u * s + 4 * u], RouteMarkerColour(symbol));
            markerColours.insert(RouteMarkerColour(symbol));
        }
        EXPECT_EQ(markerColours.size(), 4u);
        // The shown place's white dot in its middle.
        EXPECT_EQ(cache.Load(kShownPlaceSymbol)->Pixels()[11 * u * 22 * u + 11 * u], 0xFFFFFFFFu);
        // The categories' symbols and the event types' own (an accident's).
        for (int32_t symbol : {kTrafficSymbolBase, kTrafficSymbolBase + 1,
                               kTrafficSymbolBase + kTrafficSymbolCount - 1, 9999051, 9999151,
                               9999152, 9999153, 9999211}) {
            SCOPED_TRACE(symbol);
            const Surface* icon = cache.Load(symbol);
            ASSERT_NE(icon, nullptr);
            const int32_t s = 18 * u;
            ASSERT_EQ(icon->width, s);
            const uint32_t* p = icon->Pixels();
            EXPECT_EQ(p[0] >> 24, 0u);                             // beside the apex
            EXPECT_EQ(p[(s - 1) * s + s / 2], 0xFF2828C8u);        // the base's rim
            EXPECT_EQ(p[12 * u * s + 7 * u], 0xFFFFFFFFu);         // the face beside the "!"
        }
        EXPECT_EQ(cache.Load(kTrafficSymbolBase + kTrafficSymbolCount), nullptr);
        EXPECT_EQ(cache.Load(9999154), nullptr);
    }
}

// The favourite badges of the three icon kinds and the address badge are
// found by their numbers among the POI icons: rimmed discs of colours of
// their own with a white mark in the middle and above it (the star's point,
// the flag's cloth, the heart's lobes, the house's roof).
TEST(PoiIconWriterTest, TheFavouriteAndAddressBadgesHavePicturesOfTheirOwn) {
    TempDeviceRoot root;
    ASSERT_TRUE(WritePoiIcons("\\SDMMC\\Trovika\\poi"));
    IconImageCache cache("\\SDMMC\\Trovika\\poi", "", "", true);
    const int32_t n = kPoiIconSize;
    std::set<uint32_t> discs;
    const int32_t icons[] = {kFavouriteIcon, kFlagIcon, kHeartIcon, kAddressIcon};
    for (const int32_t icon : icons) {
        SCOPED_TRACE(icon);
        const Surface* picture = cache.Load(icon);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->width, n);
        const uint32_t* p = picture->Pixels();
        EXPECT_EQ(p[0] >> 24, 0u);
        const int32_t u = n / 16;
        EXPECT_EQ(p[n / 2 * n + 1], 0xFFFFFFFFu);  // the rim
        EXPECT_EQ(p[n / 2 * n + n / 2], 0xFFFFFFFFu) << "the mark's middle";
        const uint32_t* top = p + 5 * u * n + n / 2;
        EXPECT_TRUE(top[-u] == 0xFFFFFFFFu || top[0] == 0xFFFFFFFFu || top[u] == 0xFFFFFFFFu)
            << "the point or roof";
        EXPECT_NE(p[8 * u * n + 3 * u], 0xFFFFFFFFu) << "beside it, the disc";
        discs.insert(p[8 * u * n + 3 * u]);
        EXPECT_EQ(std::vector<uint32_t>(p, p + n * n), DrawPlaceIcon(icon));
    }
    EXPECT_EQ(discs.size(), std::size(icons));
    std::set<std::vector<uint32_t>> pictures;
    for (const int32_t icon : icons) pictures.insert(DrawPlaceIcon(icon));
    EXPECT_EQ(pictures.size(), std::size(icons));
}

// Two letters side by side ("MU", "MO", "HS") read at the small screen's
// 16 pixels only when the disc's colour parts them from the white rim: no
// letter pixel inside the rim touches the rim, side or corner, at both
// sizes.
TEST(PoiIconWriterTest, TheLettersKeepClearOfTheRim) {
    TempDeviceRoot root;
    ASSERT_TRUE(WritePoiIcons("\\SDMMC\\Trovika\\poi"));
    int32_t twoLetters = 0;
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.large);
        IconImageCache cache("\\SDMMC\\Trovika\\poi", "", "", screen.large);
        const int32_t n = screen.poiSide, inner = n - n / 4;
        // Inside the rim, with distances doubled as the disc is drawn.
        const auto inside = [&](int32_t x, int32_t y) {
            const int32_t dx = 2 * x + 1 - n, dy = 2 * y + 1 - n;
            return dx * dx + dy * dy <= inner * inner;
        };
        for (const OsmPoiClass& kind : OsmPoiClasses()) {
            const std::string mark = PoiIconMark(kind);
            SCOPED_TRACE(mark);
            if (mark.size() == 2) ++twoLetters;
            const Surface* icon = cache.Load(PoiIconNumber(kind.subcategory));
            ASSERT_NE(icon, nullptr);
            if (mark.size() != 2) continue;
            int32_t touching = 0;
            for (int32_t y = 1; y + 1 < n; ++y) {
                for (int32_t x = 1; x + 1 < n; ++x) {
                    if (!inside(x, y) || icon->Pixels()[y * n + x] != 0xFFFFFFFFu) continue;
                    for (int32_t dy = -1; dy <= 1; ++dy) {
                        for (int32_t dx = -1; dx <= 1; ++dx) touching += !inside(x + dx, y + dy);
                    }
                }
            }
            EXPECT_EQ(touching, 0);
        }
    }
    EXPECT_GE(twoLetters, 2 * 3);
}

TEST(PoiIconWriterTest, CategoriesHaveColoursOfTheirOwn) {
    std::set<uint32_t> colours;
    for (int32_t category = 1; category <= 10; ++category) {
        colours.insert(PoiIconColour(category));
    }
    EXPECT_EQ(colours.size(), 10u);
}

}  // namespace
