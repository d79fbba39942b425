/*
 * Checks how font handles share, count and release entries of the cache's store, and how a font id
 * turns into a key. GetFont and GetFontById fill a handle, and the store counts the handles per
 * key until the last one goes. Ids are looked up in the selected skin, so a SkinManager has to
 * exist, scan and select before they give anything but the default font. Handles may outlive the
 * cache, while one built from a raw pointer owns its font without any cache.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TempDeviceRoot.h"
#include "tools/PackArchiveWriter.h"
#include "ui/FontCache.h"
#include "ui/SkinManager.h"

namespace {

// The count runs 2 after two requests, 3 with a copy, 4 with an assignment, 2 when both copies
// leave their scope, then 1 and finally no entry.
TEST(FontCache, EqualRequestsShareOneEntryUntilTheLastHandleGoes) {
    FontCache cache;
    FontHandle first, second;
    cache.GetFont(first, "Arial", 16, false, false, false);
    cache.GetFont(second, "Arial", 16, false, false, false);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first.Get()->value, 0);
    const FontKey key{"Arial", 16, false, false, false};
    EXPECT_EQ(cache.Store().Count(key), 2);

    {
        FontHandle copy(first);
        EXPECT_EQ(cache.Store().Count(key), 3);
        FontHandle assigned;
        assigned = copy;
        EXPECT_EQ(cache.Store().Count(key), 4);
    }
    EXPECT_EQ(cache.Store().Count(key), 2);
    first.Release();
    first.Release();  // empty now: gives nothing back twice
    EXPECT_TRUE(cache.Store().Contains(key));
    // Assigning an empty handle over the last holder must release the old font just as Release
    // does.
    second = FontHandle();
    EXPECT_FALSE(cache.Store().Contains(key));

    // A release the store does not know changes nothing.
    FontHandle kept;
    cache.GetFont(kept, "Arial", 16, false, false, false);
    // Only the size differs from the held key, 17 against 16, so the count of the held entry has
    // to stay at 1.
    cache.Store().Release({"Arial", 17, false, false, false}, nullptr);
    EXPECT_EQ(cache.Store().Count(key), 1);
}

TEST(FontCache, EveryPartOfTheKeyTellsRequestsApart) {
    FontCache cache;
    const FontKey base{"Arial", 16, false, false, false};
    // Each row differs from the base in exactly one field. The first differs only in letter case,
    // so face names are compared case-sensitively.
    const FontKey others[] = {
        {"arial", 16, false, false, false}, {"Arial", 17, false, false, false},
        {"Arial", 16, true, false, false},  {"Arial", 16, false, true, false},
        {"Arial", 16, false, false, true},
    };
    // Held through the whole loop so that the base entry stays alive; its count of 1 shows that no
    // other request joined it.
    FontHandle held;
    cache.GetFont(held, base.face, base.size, base.flag1, base.flag2, base.flag3);
    for (const FontKey& k : others) {
        SCOPED_TRACE(k.face + " " + std::to_string(k.size) + " " + std::to_string(k.flag1) +
                     std::to_string(k.flag2) + std::to_string(k.flag3));
        FontHandle other;
        cache.GetFont(other, k.face, k.size, k.flag1, k.flag2, k.flag3);
        EXPECT_NE(other.Get(), held.Get());
        EXPECT_EQ(other.Key(), k);
        EXPECT_EQ(cache.Store().Count(base), 1);
    }
}

TEST(FontCache, FontsByIdFollowTheSkinOrTheDefaultDescriptor) {
    TempDeviceRoot root;
    root.MakeDir("\\Trovika\\skins");
    PackArchiveWriter pack;
    // The line for id 12 must come back as face Vera, size 11 and only the first flag set.
    pack.Add("\\styles", "12:Vera,0,FFFFFF,11,0,0,1,0,0\n");
    ASSERT_EQ(pack.Save("\\Trovika\\skins\\Day.pak"), 0);

    FontCache cache;
    FontHandle font;
    cache.GetFontById(font, 12);
    EXPECT_EQ(font.Key(), (FontKey{"Tahoma", 9, false, false, true})) << "no skin manager";

    // Created after the first lookup on purpose, since that one tests the default without a skin
    // manager. The folder is scanned before a skin from it is selected.
    SkinManager skin("\\Trovika");
    skin.ScanSkins();
    ASSERT_TRUE(skin.SelectSkin("Day.pak"));
    cache.GetFontById(font, 12);
    EXPECT_EQ(font.Key(), (FontKey{"Vera", 11, true, false, false}));
    // The selected skin has no line for 13, so the default descriptor is used even though a skin
    // is active.
    cache.GetFontById(font, 13);
    EXPECT_EQ(font.Key(), (FontKey{"Tahoma", 9, false, false, true}));
    // The size of a skin font follows the screen size: id 12 gave 11 before this call and gives 18
    // when asked for again.
    skin.SetScreenSize(800, 480);
    cache.GetFontById(font, 12);
    EXPECT_EQ(font.Key().size, 18);
}

// Widgets may let go of their fonts after the cache is gone (at shutdown):
// their handles still hold a valid font, and releasing it is harmless.
TEST(FontCache, HandlesReleasedAfterTheCacheAreHarmless) {
    // Kept on the heap so that reset can destroy the cache while the handles below are still
    // alive.
    auto cache = std::make_unique<FontCache>();
    EXPECT_EQ(FontCache::Current(), cache.get());
    FontHandle first, second;
    cache->GetFont(first, "Arial", 16, false, false, false);
    FontHandle copy(first);
    cache->GetFont(second, "Vera", 9, false, false, true);
    cache.reset();
    EXPECT_EQ(FontCache::Current(), nullptr);
    EXPECT_EQ(first.Get()->value, 0);
    first.Release();
    EXPECT_EQ(copy.Get()->value, 0);
    copy.Release();
    second.Release();
}

TEST(FontCache, AnOwnedHandleDeletesItsFontAndCopiesBorrowIt) {
    // The handle takes over the raw pointer. Its copy only borrows the font, so releasing the copy
    // leaves the owner's font in place.
    FontHandle owner(new FontPlaceholder(), FontKey{"Arial", 16, false, false, false});
    EXPECT_TRUE(owner.IsOwned());
    FontHandle copy(owner);
    EXPECT_FALSE(copy.IsOwned());
    EXPECT_EQ(copy.Get(), owner.Get());
    copy.Release();
    EXPECT_NE(owner.Get(), nullptr);
    FontHandle moved(std::move(owner));
    EXPECT_TRUE(moved.IsOwned());
    // Reading the moved-from handle is intended: the move must leave it empty, or two handles
    // would delete the same font.
    EXPECT_TRUE(owner.IsEmpty());
}

}  // namespace
