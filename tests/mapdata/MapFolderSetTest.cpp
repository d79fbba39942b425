/*
 * Tests which entries of a map set folder count as area folders, the fixed table between area
 * codes and indexes, and the reading of a container file's stamp. A scan combines folder names
 * with an optional country list and leaves a sorted, lower-case list without duplicates. Most
 * tests build a small tree below a temporary device root first, because the scan and the stamp
 * reader work on real files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/ContainerHeader.h"
#include "mapdata/MapFolderSet.h"
#include "support/TempDeviceRoot.h"

namespace {

using Names = std::vector<std::string>;

TEST(MapFolderSetTest, ScanAcceptsAreaCodesAndFoldersHoldingG) {
    struct Case {
        const char* name;
        Names dirs;             // folders made under the map set
        Names files;            // files made under the map set
        const char* countries;  // contents of countries.txt, null for none
        int result;
        Names folders;
    };
    // The result is the number of folders kept. "misc" has no "g" inside and "misc2" holds only
    // "h", so both are dropped. In the country list "fra" is added without a folder, "POL" falls
    // together with the folder "pol", and the unknown "xyz" is ignored, which leaves 2.
    const Case cases[] = {
        {"codes and g folders",
         {"pol", "deu", "monaco\\g", "misc", "misc2\\h"},
         {},
         nullptr,
         3,
         {"deu", "monaco", "pol"}},
        {"capitals become lower case",
         {"POL", "Cze", "Extra\\g"},
         {},
         nullptr,
         3,
         {"cze", "extra", "pol"}},
        {"files count like folders", {}, {"eu", "map.inf"}, nullptr, 1, {"eu"}},
        {"countries listed without a folder",
         {"pol"},
         {},
         "[list]\nfra=1\nPOL=1\nxyz=1\n",
         2,
         {"fra", "pol"}},
        {"nothing", {"abc"}, {}, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.MakeDir("\\maps\\set");
        for (const std::string& d : c.dirs) root.MakeDir("\\maps\\set\\" + d);
        for (const std::string& f : c.files) root.WriteFile("\\maps\\set\\" + f, "x");
        if (c.countries != nullptr) root.WriteFile("\\maps\\set\\countries.txt", c.countries);
        MapFolderSet set;
        EXPECT_EQ(set.Scan("\\maps\\set"), c.result);
        EXPECT_EQ(set.Folders(), c.folders);
        EXPECT_EQ(set.Base(), "\\maps\\set");
    }
}

TEST(MapFolderSetTest, UnreadableCountryListEndsTheScan) {
    TempDeviceRoot root;
    root.MakeDir("\\set\\pol");
    // A folder where the file should be: it exists but cannot be read.
    root.MakeDir("\\set\\countries.txt");
    MapFolderSet set;
    // The old list is there to show that a failed scan clears it. "pol" would have been accepted,
    // but the error leaves no partial result.
    set.SetFolders({"old"});
    EXPECT_EQ(set.Scan("\\set"), -1);
    EXPECT_TRUE(set.Folders().empty());
}

TEST(MapFolderSetTest, AreaCodesAndHasArea) {
    EXPECT_EQ(MapFolderSet::AreaCodeToIndex("eu"), 0);
    EXPECT_EQ(MapFolderSet::AreaCodeToIndex("deu"), 3);
    EXPECT_EQ(MapFolderSet::AreaCodeToIndex("rus"), 21);
    // Codes are matched in lower case only; it is the scan that lowers folder names beforehand.
    EXPECT_EQ(MapFolderSet::AreaCodeToIndex("DEU"), -1);
    EXPECT_EQ(MapFolderSet::AreaCodeToIndex(""), -1);
    // The way there and back also shows that no two indexes share a code.
    for (int i = 0; i < MapFolderSet::kAreaCount; ++i) {
        EXPECT_EQ(MapFolderSet::AreaCodeToIndex(MapFolderSet::AreaIndexToCode(i)), i);
    }
    // Index 21 is the last valid one, so 22 is the first past the end.
    EXPECT_EQ(MapFolderSet::AreaIndexToCode(22), "");
    EXPECT_EQ(MapFolderSet::AreaIndexToCode(-1), "");

    MapFolderSet set;
    set.SetFolders({"deu", "monaco"});
    // Index 3 is "deu". "monaco" can be a folder without having an area index, and an index
    // outside the table is simply not present.
    EXPECT_TRUE(set.HasArea(3));
    EXPECT_FALSE(set.HasArea(1));
    EXPECT_FALSE(set.HasArea(40));
}

TEST(MapFolderSetTest, ContainerStampReadsTheHeaderWithoutJudgingIt) {
    uint8_t header[32] = {};
    WriteContainerHeader(header, kObjectContainerMagic, 0x00030002);
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
        ContainerStamp stamp;
    };
    std::string good(reinterpret_cast<char*>(header), sizeof header);
    std::string badSum = good;
    // One flipped bit breaks the checksum but not the mark, while clearing byte 14 below fails
    // both tests. The version word is reported in either case.
    badSum[3] ^= 1;
    std::string badMark = good;
    badMark[14] = 0;
    // The boolean says whether the file could be read, not whether it is good: 15 bytes still
    // count as read, with a zero stamp, while an empty file does not.
    const Case cases[] = {
        {"good", good, true, {0x00030002, true, true}},
        {"checksum", badSum, true, {0x00030002, false, true}},
        {"mark", badMark, true, {0x00030002, false, false}},
        {"short", good.substr(0, 15), true, {0, false, false}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.WriteFile("\\b1.ldf", c.bytes);
        ContainerStamp stamp;
        ASSERT_EQ(MapFolderSet::ReadContainerStamp("\\b1.ldf", stamp), c.read);
        if (!c.read) continue;
        EXPECT_EQ(stamp.versionWord, c.stamp.versionWord);
        EXPECT_EQ(stamp.checksumOk, c.stamp.checksumOk);
        EXPECT_EQ(stamp.markOk, c.stamp.markOk);
    }
    ContainerStamp stamp;
    EXPECT_FALSE(MapFolderSet::ReadContainerStamp("\\missing.ldf", stamp));
}

}  // namespace
