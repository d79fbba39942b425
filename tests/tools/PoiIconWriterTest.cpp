#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graphics/Surface.h"
#include "support/TempDeviceRoot.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PoiIconWriter.h"
#include "ui/IconImageCache.h"

namespace {

// Every subcategory the compiler gives, the catch-all ones included, has an
// icon the program's icon cache finds under its number and decodes: a disc
// of its category's colour on a transparent ground.
TEST(PoiIconWriterTest, TheCacheDecodesAnIconInTheCategorysColourForEverySubcategory) {
    TempDeviceRoot root;
    ASSERT_TRUE(WritePoiIcons("\\SDMMC\\Trovika\\poi"));
    IconImageCache cache("\\SDMMC\\Trovika\\poi", "", "", true);
    std::set<int32_t> subcategories;
    for (const OsmPoiClass& c : OsmPoiClasses()) subcategories.insert(c.subcategory);
    for (int32_t category = 1; category <= 10; ++category) subcategories.insert(100 * category);
    for (int32_t sub : subcategories) {
        SCOPED_TRACE(sub);
        const Surface* icon = cache.Load(PoiIconNumber(sub));
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->width, kPoiIconSize);
        ASSERT_EQ(icon->height, kPoiIconSize);
        const uint32_t* pixels = icon->Pixels();
        EXPECT_EQ(pixels[0] >> 24, 0u);  // the corner lies outside the disc
        // Left of the letter, inside the disc.
        EXPECT_EQ(pixels[8 * kPoiIconSize + 3], PoiIconColour(sub / 100));
    }
    EXPECT_EQ(cache.Load(PoiIconNumber(101) - 1), nullptr);  // brand 0 has no file
}

// The map view's own symbols are found by the numbers it draws them with:
// the route markers in colours of their own, every traffic event category
// as a warning sign (a white face inside a red rim).
TEST(PoiIconWriterTest, TheRouteMarkersAndTrafficEventsHaveSymbols) {
    TempDeviceRoot root;
    ASSERT_TRUE(WriteMapSymbols("\\SDMMC\\Trovika\\poi"));
    IconImageCache cache("\\SDMMC\\Trovika\\poi", "", "", true);
    std::set<uint32_t> markerColours;
    for (int32_t symbol : {kRouteStartSymbol, kRouteViaSymbol, kRouteEndSymbol}) {
        SCOPED_TRACE(symbol);
        const Surface* icon = cache.Load(symbol);
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->width, kRouteMarkerSize);
        EXPECT_EQ(icon->Pixels()[0] >> 24, 0u);
        EXPECT_EQ(icon->Pixels()[11 * kRouteMarkerSize + 4], RouteMarkerColour(symbol));
        markerColours.insert(RouteMarkerColour(symbol));
    }
    EXPECT_EQ(markerColours.size(), 3u);
    for (int32_t n : {0, 1, kTrafficSymbolCount - 1}) {
        SCOPED_TRACE(n);
        const Surface* icon = cache.Load(kTrafficSymbolBase + n);
        ASSERT_NE(icon, nullptr);
        const int32_t s = kTrafficSymbolSize;
        ASSERT_EQ(icon->width, s);
        const uint32_t* p = icon->Pixels();
        EXPECT_EQ(p[0] >> 24, 0u);                        // beside the apex
        EXPECT_EQ(p[(s - 1) * s + s / 2], 0xFF2828C8u);   // the base's rim
        EXPECT_EQ(p[(s - 6) * s + 7], 0xFFFFFFFFu);       // the face beside the "!"
    }
    EXPECT_EQ(cache.Load(kTrafficSymbolBase + kTrafficSymbolCount), nullptr);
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
        EXPECT_EQ(p[n / 2 * n + 1], 0xFFFFFFFFu);  // the rim
        EXPECT_EQ(p[n / 2 * n + n / 2], 0xFFFFFFFFu) << "the mark's middle";
        EXPECT_EQ(p[5 * n + n / 2], 0xFFFFFFFFu) << "the point or roof";
        EXPECT_NE(p[4 * n + 3], 0xFFFFFFFFu) << "beside it, the disc";
        discs.insert(p[4 * n + 3]);
        EXPECT_EQ(std::vector<uint32_t>(p, p + n * n), DrawPlaceIcon(icon));
    }
    EXPECT_EQ(discs.size(), std::size(icons));
    std::set<std::vector<uint32_t>> pictures;
    for (const int32_t icon : icons) pictures.insert(DrawPlaceIcon(icon));
    EXPECT_EQ(pictures.size(), std::size(icons));
}

TEST(PoiIconWriterTest, CategoriesHaveColoursOfTheirOwn) {
    std::set<uint32_t> colours;
    for (int32_t category = 1; category <= 10; ++category) {
        colours.insert(PoiIconColour(category));
    }
    EXPECT_EQ(colours.size(), 10u);
}

}  // namespace
