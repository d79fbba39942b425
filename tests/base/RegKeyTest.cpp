/*
 * Exercises RegKey on a registry that lives in the device root as \registry.ini. Each test makes a
 * TempDeviceRoot first, so it starts with an empty store, and the tests that need keys open
 * LMachine and let CreatePath build what they need below it. Values then go in and out through the
 * key, once across a restart of the store and once checked as raw bytes through the platform call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RegKey.h"
#include "support/TempDeviceRoot.h"

namespace {

// A root name has to match exactly, so "lmachine" is refused although the key names below a root
// ignore case. A final backslash after the root is accepted.
TEST(RegKeyTest, RootsAndMissingKeys) {
    TempDeviceRoot root;
    for (const char* path : {"LMachine", "CUser", "CRoot", "LMachine\\"}) {
        RegKey key;
        EXPECT_TRUE(key.Open(path)) << path;
    }
    for (const char* path : {"HKLM", "", "LMachine\\Software\\Missing", "lmachine"}) {
        RegKey key(path);
        EXPECT_FALSE(key.IsOpen()) << path;
    }
    // A closed key refuses everything.
    RegKey closed;
    uint32_t d = 0;
    std::string s;
    // The list starts filled to show that a failed listing still empties it.
    std::vector<std::string> names{"x"};
    EXPECT_FALSE(closed.QueryDword("a", d));
    EXPECT_FALSE(closed.SetDword("a", 1));
    EXPECT_FALSE(closed.QueryString("a", s));
    EXPECT_FALSE(closed.SetString("a", "b"));
    EXPECT_FALSE(closed.EnumSubKeys(names));
    EXPECT_TRUE(names.empty());
    RegKey copy;
    EXPECT_FALSE(closed.Duplicate(copy));
    EXPECT_FALSE(RegKey::CreatePath(closed, "A", copy));
    EXPECT_TRUE(closed.Close());
}

// One call makes Software, A and B in turn and hands back the last.
TEST(RegKeyTest, CreatePathMakesEachLevel) {
    TempDeviceRoot root;
    RegKey machine("LMachine");
    ASSERT_TRUE(machine.IsOpen());
    RegKey b;
    ASSERT_TRUE(RegKey::CreatePath(machine, "Software\\A\\B", b));
    ASSERT_TRUE(b.SetDword("Level", 2));

    RegKey a("LMachine\\Software\\A");
    ASSERT_TRUE(a.IsOpen());
    std::vector<std::string> names;
    ASSERT_TRUE(a.EnumSubKeys(names));
    EXPECT_EQ(names, std::vector<std::string>{"B"});

    // Existing levels are opened, not replaced; names ignore case.
    RegKey again;
    ASSERT_TRUE(RegKey::CreatePath(machine, "software\\a\\b", again));
    uint32_t level = 0;
    EXPECT_TRUE(again.QueryDword("level", level));
    EXPECT_EQ(level, 2u);

    ASSERT_TRUE(RegKey::CreatePath(machine, "Software\\A\\c", b));
    ASSERT_TRUE(RegKey::CreatePath(machine, "Software\\A\\a", b));
    // A name too long for a registry is refused.
    EXPECT_FALSE(RegKey::CreatePath(machine, "Software\\A\\" + std::string(256, 'L'), b));
    // The list is replaced, not added to, and is sorted without regard to case: plain byte order
    // would put B before a.
    ASSERT_TRUE(a.EnumSubKeys(names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "c"}));
}

TEST(RegKeyTest, ValuesSurviveARestartOfTheStore) {
    TempDeviceRoot root;
    // Backslashes, quotes, blanks, accents and a character outside the 16-bit range are the parts
    // of a value that a text file could most easily spoil.
    const std::string text =
        "\\SDMMC\\Trovika\\trovika4 \"quoted\" Zaż\xC3\xB3\xC5\x82\xC4\x87 \xF0\x9F\x97\xBA";
    {
        RegKey machine("LMachine");
        RegKey key;
        ASSERT_TRUE(RegKey::CreatePath(machine, "Software\\Velmor\\Trovika", key));
        ASSERT_TRUE(key.SetString("Application", text));
        ASSERT_TRUE(key.SetDword("MapStatus", 1));
        // Above 2147483647, so the value would not survive as a signed 32-bit number.
        ASSERT_TRUE(key.SetDword("Big", 0xFFFFFFFEu));
        ASSERT_TRUE(key.SetString("Empty", ""));
    }
    ASSERT_TRUE(root.Exists("\\registry.ini"));
    // The keys above are out of scope by now, so what follows can come only from the file.
    platform::RestartRegistry();

    RegKey key("LMachine\\Software\\Velmor\\Trovika");
    ASSERT_TRUE(key.IsOpen());
    std::string s;
    uint32_t d = 0;
    EXPECT_TRUE(key.QueryString("Application", s));
    EXPECT_EQ(s, text);
    EXPECT_TRUE(key.QueryDword("MapStatus", d));
    EXPECT_EQ(d, 1u);
    EXPECT_TRUE(key.QueryDword("Big", d));
    EXPECT_EQ(d, 0xFFFFFFFEu);
    EXPECT_TRUE(key.QueryString("Empty", s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(key.QueryDword("Missing", d));
}

TEST(RegKeyTest, StringsAreStoredAsUtf16WithTheirNul) {
    TempDeviceRoot root;
    RegKey machine("LMachine");
    RegKey key;
    ASSERT_TRUE(RegKey::CreatePath(machine, "T", key));
    ASSERT_TRUE(key.SetString("s", "a\xC3\xA9\xF0\x9F\x97\xBA"));  // a, é, one astral character
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(platform::RegQueryValue(key.Handle(), "s", type, data, 512), 0);
    EXPECT_EQ(type, platform::kRegSz);
    // Two bytes for each unit, low byte first. The astral character U+1F5FA becomes the pair D83D
    // DDFA, and the closing NUL is stored as well: five units, ten bytes.
    const std::vector<uint8_t> expected = {'a', 0, 0xE9, 0, 0x3D, 0xD8, 0xFA, 0xDD, 0, 0};
    EXPECT_EQ(data, expected);
}

// The limit applies to reading, not to storing: each SetString succeeds. 255 characters and the
// NUL take 512 bytes, while 256 already need 514 and the query fails.
TEST(RegKeyTest, StringsUpTo255CharactersFit) {
    TempDeviceRoot root;
    RegKey machine("LMachine");
    RegKey key;
    ASSERT_TRUE(RegKey::CreatePath(machine, "T", key));
    struct Case {
        size_t length;
        bool fits;
    };
    for (Case c : {Case{255, true}, Case{256, false}, Case{300, false}}) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(key.SetString("v", std::string(c.length, 'x')));
        std::string out = "old";
        EXPECT_EQ(key.QueryString("v", out), c.fits);
        if (c.fits) {
            EXPECT_EQ(out, std::string(c.length, 'x'));
        }
    }
    // A DWORD query reads only what fits its 4 bytes.
    uint32_t d = 0;
    EXPECT_FALSE(key.QueryDword("v", d));
}

// A duplicate is a handle of its own to the same key. It sees a value written through the first
// handle after the copy was made, and stays usable when that one is closed.
TEST(RegKeyTest, DuplicateAndClose) {
    TempDeviceRoot root;
    RegKey machine("LMachine");
    RegKey key;
    ASSERT_TRUE(RegKey::CreatePath(machine, "Dup", key));
    RegKey copy;
    ASSERT_TRUE(key.Duplicate(copy));
    EXPECT_NE(copy.Handle(), key.Handle());
    ASSERT_TRUE(key.SetDword("n", 5));
    ASSERT_TRUE(key.Close());
    EXPECT_FALSE(key.IsOpen());
    uint32_t d = 0;
    EXPECT_TRUE(copy.QueryDword("n", d));
    EXPECT_EQ(d, 5u);
}

}  // namespace
