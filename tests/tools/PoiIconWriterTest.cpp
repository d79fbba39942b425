#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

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

TEST(PoiIconWriterTest, CategoriesHaveColoursOfTheirOwn) {
    std::set<uint32_t> colours;
    for (int32_t category = 1; category <= 10; ++category) {
        colours.insert(PoiIconColour(category));
    }
    EXPECT_EQ(colours.size(), 10u);
}

}  // namespace
