#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/LabelDatabase.h"
#include "mapdata/LabelsCache.h"
#include "mapdata/LogCapture.h"
#include "support/TempDeviceRoot.h"
#include "tools/LabelFileWriter.h"

namespace {

using Texts = std::vector<std::string>;

// Two labels and one group, worked out by hand: header (magic, N = 1, key 7,
// A[0] = 31, B[0] = 2); "Rue A" at 20; "Rue B" at 27 sharing 4 bytes with the
// entry 7 bytes before it; the group of both at 31.
const std::vector<uint8_t> kHandMade = {0x35, 0x06, 0xBD, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00,
                                        0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                        0x00, 0x05, 'R',  'u',  'e',  ' ',  'A',  0x04, 0x07, 0x01,
                                        'B',  0x02, 0x14, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00};

class LabelDatabaseTest : public ::testing::Test {
protected:
    void Put(const std::string& folder, const std::vector<uint8_t>& bytes) {
        root_.WriteFile("\\Trovika\\Demo\\" + folder + "\\labels.mdf",
                        std::string(bytes.begin(), bytes.end()));
    }

    LabelDatabase Open(std::vector<std::string> folders) {
        return LabelDatabase("\\Trovika\\Demo", std::move(folders));
    }

    static std::string Label(LabelDatabase& db, uint32_t key, uint32_t offset) {
        uint32_t low = 0;
        uint32_t high = 0;
        LabelDatabase::MakeOid(key, offset, low, high);
        std::string text = "untouched";
        EXPECT_EQ(db.ReadLabel(low, high, text), 0);
        return text;
    }

    static Texts Group(LabelDatabase& db, uint32_t key, uint32_t offset) {
        uint32_t low = 0;
        uint32_t high = 0;
        LabelDatabase::MakeOid(key, offset, low, high);
        Texts texts = {"stale"};
        EXPECT_EQ(db.GetLabels(low, high, texts), 0);
        return texts;
    }

    TempDeviceRoot root_;
};

TEST_F(LabelDatabaseTest, HandMadeFileReadsLabelsPrefixesAndGroups) {
    Put("mc", kHandMade);
    LabelDatabase db = Open({"mc"});
    ASSERT_EQ(db.FileCount(), 1);
    EXPECT_EQ(Label(db, 7, 20), "Rue A");
    EXPECT_EQ(Label(db, 7, 27), "Rue B");
    EXPECT_EQ(Group(db, 7, 31), (Texts{"Rue A", "Rue B"}));
    EXPECT_EQ(Group(db, 7, 27), (Texts{"Rue B"}));
    uint32_t low = 0;
    uint32_t high = 0;
    LabelDatabase::MakeOid(7, 31, low, high);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 31u | 3u << 30);
    EXPECT_FALSE(db.IsSingleLabel(low, high)) << "the end of the label area starts the groups";
    std::string primary;
    EXPECT_EQ(db.GetPrimaryLabel(low, high, primary), 0);
    EXPECT_EQ(primary, "Rue A");
    LabelDatabase::MakeOid(7, 30, low, high);
    EXPECT_TRUE(db.IsSingleLabel(low, high));
}

TEST_F(LabelDatabaseTest, WrittenFilesReadBackInEveryArea) {
    LabelFileWriter north(3);
    const Texts names = {"Main",
                         "Main St",
                         "Main Street",
                         "Maine",
                         "Rue de la Paix",
                         "Rue de Lyon",
                         std::string(255, 'L'),
                         std::string(254, 'L') + "M",
                         "X"};
    std::vector<int> ids;
    for (const std::string& name : names) ids.push_back(north.AddLabel(name));
    const int all = north.AddGroup(ids);
    const int pair = north.AddGroup({8, 2});
    const int empty = north.AddGroup({});
    Put("north", north.Build());
    // A second area whose first label lies at the same offset.
    LabelFileWriter south(200);
    south.AddLabel("Bravo");
    const int southGroup = south.AddGroup({0, 0});
    Put("south", south.Build());

    LabelDatabase db = Open({"north", "south"});
    ASSERT_EQ(db.FileCount(), 2);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass comes from the cache
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(Label(db, 3, north.LabelOffset(ids[i])), names[i]) << i;
        }
        EXPECT_EQ(Group(db, 3, north.GroupOffset(all)), names);
        EXPECT_EQ(Group(db, 3, north.GroupOffset(pair)), (Texts{"X", "Main Street"}));
        EXPECT_EQ(Group(db, 3, north.GroupOffset(empty)), Texts{});
        ASSERT_EQ(south.LabelOffset(0), north.LabelOffset(0));
        EXPECT_EQ(Label(db, 200, south.LabelOffset(0)), "Bravo");
        EXPECT_EQ(Group(db, 200, south.GroupOffset(southGroup)), (Texts{"Bravo", "Bravo"}));
    }
    // "Main Street" shares 7 bytes with "Main St" (P, D, S, " St"), which
    // shares 4 with "Main".
    EXPECT_EQ(north.LabelOffset(2) - north.LabelOffset(1), 6u);
}

TEST_F(LabelDatabaseTest, EmptyGroupIsReportedAndGivesNoPrimaryLabel) {
    LabelFileWriter writer(5);
    writer.AddLabel("A");
    const int empty = writer.AddGroup({});
    Put("mc", writer.Build());
    LabelDatabase db = Open({"mc"});
    uint32_t low = 0;
    uint32_t high = 0;
    LabelDatabase::MakeOid(5, writer.GroupOffset(empty), low, high);
    LogCapture log("Reader");
    std::string text = "before";
    EXPECT_EQ(db.GetPrimaryLabel(low, high, text), -1);
    EXPECT_EQ(text, "");
    const int64_t oid = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Empty label list for group oid " + std::to_string(oid)),
              std::string::npos)
        << log.Lines()[0];
}

TEST_F(LabelDatabaseTest, OidsWithoutAFileAreRefused) {
    Put("mc", kHandMade);
    LabelDatabase db = Open({"mc"});
    uint32_t low = 0;
    uint32_t high = 0;
    LabelDatabase::MakeOid(8, 20, low, high);
    std::string text = "untouched";
    Texts texts;
    EXPECT_EQ(db.ReadLabel(low, high, text), -1);
    EXPECT_EQ(db.GetLabels(low, high, texts), -1);
    EXPECT_EQ(db.GetPrimaryLabel(low, high, text), -1);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(db.IsSingleLabel(low, high));
}

TEST_F(LabelDatabaseTest, OnlyUsableFilesAreRegisteredAndTheFirstOfAKeyWins) {
    std::vector<uint8_t> badMagic = kHandMade;
    badMagic[0] = 0x36;
    std::vector<uint8_t> noRanges(kHandMade.begin(), kHandMade.begin() + 12);
    noRanges[4] = 0;
    std::vector<uint8_t> hugeN = kHandMade;
    hugeN[7] = 0x10;
    LabelFileWriter sameKey(7);
    sameKey.AddLabel("Other");
    Put("a", badMagic);
    Put("b", noRanges);
    Put("c", hugeN);
    Put("d", kHandMade);
    Put("e", sameKey.Build());
    LogCapture log("Reader");
    LabelDatabase db = Open({"a", "b", "c", "missing", "d", "e"});
    EXPECT_EQ(db.FileCount(), 1);
    EXPECT_EQ(Label(db, 7, 20), "Rue A");
    EXPECT_EQ(log.Lines().size(), 2u) << "files with no ranges or too many are reported";
}

TEST_F(LabelDatabaseTest, DamagedEntriesGiveEmptyTextsNotACrash) {
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        uint32_t offset;
        Texts texts;
    };
    const Case cases[] = {
        {"prefix pointing at itself", 28, 0x00, 27, {""}},
        {"prefix before the file", 28, 0x20, 27, {""}},
        {"prefix longer than the text before", 27, 0x09, 27, {""}},
        {"group longer than the file", 31, 0x05, 31, {}},
        {"group member outside the labels", 32, 0x1F, 31, {"", "Rue B"}},
        {"single-label area beyond the file", 12, 0x40, 31, {""}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = kHandMade;
        bytes[c.at] = c.value;
        Put("mc", bytes);
        LabelDatabase db = Open({"mc"});
        ASSERT_EQ(db.FileCount(), 1) << c.what;
        EXPECT_EQ(Group(db, 7, c.offset), c.texts) << c.what;
    }
}

TEST_F(LabelDatabaseTest, ReloadReadsTheFilesAgain) {
    Put("mc", kHandMade);
    LabelDatabase db = Open({"mc"});
    EXPECT_EQ(Label(db, 7, 20), "Rue A");
    std::vector<uint8_t> changed = kHandMade;
    changed[26] = 'Z';
    Put("mc", changed);
    EXPECT_EQ(Label(db, 7, 20), "Rue A") << "served from the cache";
    db.Reload();
    EXPECT_EQ(Label(db, 7, 20), "Rue Z");
    db.Clear();
    EXPECT_EQ(db.FileCount(), 0);
}

TEST_F(LabelDatabaseTest, LoadingAgainReplacesTheFilesWithTheCache) {
    Put("mc", kHandMade);
    LabelDatabase db = Open({"mc"});
    EXPECT_EQ(Label(db, 7, 20), "Rue A");
    db.Load();
    EXPECT_EQ(db.FileCount(), 1);
    EXPECT_EQ(Label(db, 7, 20), "Rue A");
}

TEST(LabelsCacheTest, KeepsTextsUntilRoomIsNeededAndReportsTextsThatCannotFit) {
    LabelsCache cache;
    cache.Create(64);
    EXPECT_TRUE(cache.Insert("Rue de la Paix", 20, 1));
    EXPECT_TRUE(cache.Insert("", 30, 1));
    EXPECT_STREQ(cache.Find(20, 1), "Rue de la Paix");
    EXPECT_STREQ(cache.Find(30, 1), "");
    EXPECT_EQ(cache.Find(20, 2), nullptr) << "the file key is part of the key";
    // 16 + 16 + 32 bytes: the 31-byte text takes the last two slots, then
    // evicts the oldest text.
    EXPECT_TRUE(cache.Insert(std::string(31, 'a'), 40, 1));
    EXPECT_TRUE(cache.Insert("b", 50, 1));
    EXPECT_EQ(cache.Find(20, 1), nullptr);
    {
        LogCapture log("LAYERS");
        EXPECT_FALSE(cache.Insert(std::string(64, 'c'), 60, 1));
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("Error: LabelsCache Empty"), std::string::npos);
    }
    cache.Destroy();
    EXPECT_EQ(cache.Find(40, 1), nullptr);
}

}  // namespace
