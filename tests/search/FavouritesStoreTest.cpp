/*
 * Tests a store that keeps favourite places in a binary file on the device. Bytes worked out by
 * hand check the file builder, and the builder then supplies input files and expected contents for
 * the other tests. The usual test puts a file under a temporary device root, constructs a store on
 * it, makes changes, and compares both the records in memory and the bytes on disk, sometimes
 * through a second store opened on the same path. The cases cover damaged files, failed saves,
 * size limits, area queries and the import of a legacy file lying beside the new one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/ReplacingSave.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/Geometry.h"
#include "mapdata/ObjectIdList.h"
#include "search/FavouritesStore.h"
#include "support/TempDeviceRoot.h"
#include "tools/FavouritesFileWriter.h"

namespace {

constexpr const char* kFavouritesStoreFav = "\\SDMMC\\Trovika\\fav";
constexpr const char* kLegacy = "\\SDMMC\\Trovika\\fav.fdf";

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

// Built from the byte range, so zero bytes inside a file are kept and files compare over their
// full length.
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The header sum made right again after a change to bytes 0..19.
std::vector<uint8_t> Resummed(std::vector<uint8_t> bytes) {
    // Without this, a case that alters bytes 0..19 would already fail on the sum, and the check
    // meant for the altered byte would go untested.
    StoreLe32(bytes.data() + 20, HeaderChecksum(bytes.data(), 0, 20));
    return bytes;
}

// "FAV_DATA" sums to 598, FE FF to 509, 00 01 02 00 to 3: (598 + 509 + 3) *
// 117 = 129870 = 0x1FB4E. Units A0 86 01 00 sum to 295, the maximum 50.
std::vector<uint8_t> GoldenHeader(uint8_t count, uint8_t tail0, uint8_t tail1) {
    // The magic with its padding fills bytes 0..13, the mark 14 and 15, the version bytes 16..19
    // and the first sum 20..23. Units per degree follow at 24 (0x000186A0 = 100000), the count at
    // 28, the maximum at 32 and the second sum at 36. That sum covers the count, so a caller has
    // to pass matching tail bytes with it.
    return Concat({{'F', 'A', 'V', '_', 'D', 'A', 'T', 'A'},
                   Zeros(6),
                   {0xFE, 0xFF, 0x00, 0x01, 0x02, 0x00, 0x4E, 0xFB, 0x01, 0x00},
                   {0xA0, 0x86, 0x01, 0x00, count, 0, 0, 0, 50, 0, 0, 0, tail0, tail1, 0, 0}});
}

// (295 + 0 + 50) * 117 = 40365 = 0x9DAD.
const std::vector<uint8_t> kNewFile = GoldenHeader(0, 0xAD, 0x9D);

// Two records: Home at (740000, 4370000) with icon 2, and "Café" at
// (-100000, 0) with icon 3 and no description. (295 + 2 + 50) * 117 = 40599 =
// 0x9E97.
std::vector<uint8_t> TwoRecordFile() {
    // A record takes 126 bytes: x, y and icon in 4 bytes each, low byte first, then 33 for the
    // name and 81 for the description, both filled up with zeros. Home uses 4 + 29 and 9 + 72.
    std::vector<uint8_t> home =
        Concat({{0xA0, 0x4A, 0x0B, 0x00, 0x50, 0xAE, 0x42, 0x00, 2, 0, 0, 0},
                {'H', 'o', 'm', 'e'},
                Zeros(29),
                {'B', 'l', 'u', 'e', ' ', 'd', 'o', 'o', 'r'},
                Zeros(72)});
    // -100000 is 0xFFFE7960, stored low byte first. The é takes two bytes in UTF-8, so the name
    // fills 5 of its 33 bytes.
    std::vector<uint8_t> cafe = Concat({{0x60, 0x79, 0xFE, 0xFF, 0, 0, 0, 0, 3, 0, 0, 0},
                                        {'C', 'a', 'f', 0xC3, 0xA9},
                                        Zeros(28),
                                        Zeros(81)});
    return Concat({GoldenHeader(2, 0x97, 0x9E), home, cafe});
}

const std::vector<FavouriteFileRecord> kTwoRecords = {
    {740000, 4370000, 2, "Home", "Blue door"},
    {-100000, 0, 3, "Caf\xC3\xA9", ""},
};

std::vector<FavouriteRecord> StoreRecords(const std::vector<FavouriteFileRecord>& in) {
    std::vector<FavouriteRecord> out;
    for (const auto& r : in) out.push_back({r.x, r.y, r.icon, r.name, r.description});
    return out;
}

// Position and name differ in each record, so a lost or reordered one shows in the file:
// Numbered(3) gives f0 at (0, 0), f1 at (1, -1) and f2 at (2, -2).
std::vector<FavouriteFileRecord> Numbered(int n) {
    std::vector<FavouriteFileRecord> records;
    for (int i = 0; i < n; ++i) records.push_back({i, -i, 1, "f" + std::to_string(i), ""});
    return records;
}

// GoogleTest makes a new fixture object for each test, so each starts with its own root. The
// folder is made first because the store stays closed when its folder is missing. File reads the
// disk directly, past the store's own records.
class FavouritesStoreTest : public ::testing::Test {
protected:
    FavouritesStoreTest() { root_.MakeDir("\\SDMMC\\Trovika"); }
    void Put(const char* path, const std::vector<uint8_t>& bytes) {
        root_.WriteFile(path, Text(bytes));
    }
    std::string File() const { return root_.ReadFile(kFavouritesStoreFav); }

    TempDeviceRoot root_;
};

}  // namespace

// GoogleTest looks this up in the namespace of the record type, so it has to stay outside the
// unnamed namespace above.
void PrintTo(const FavouriteRecord& r, std::ostream* os) {
    *os << "{" << r.x << "," << r.y << "," << r.icon << ",\"" << r.name << "\",\"" << r.description
        << "\"}";
}

TEST_F(FavouritesStoreTest, ANewFileIsTheFortyGoldenBytes) {
    ASSERT_EQ(kNewFile.size(), 40u);
    EXPECT_EQ(BuildFavouritesFile({}), kNewFile);
    FavouritesStore store(kFavouritesStoreFav);
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(File(), Text(kNewFile));
    EXPECT_EQ(store.RecordCount(), 0);
    EXPECT_EQ(store.MaxCount(), 50);
    ASSERT_NE(store.GetCoordinateSystem(), nullptr);
    EXPECT_EQ(store.GetCoordinateSystem()->GetUnitsPerDegree(), 100000);
    // And it loads as it is.
    FavouritesStore again(kFavouritesStoreFav);
    EXPECT_TRUE(again.IsOpen());
    EXPECT_EQ(File(), Text(kNewFile));
    EXPECT_FALSE(root_.Exists("\\SDMMC\\Trovika\\fav.bad"));
}

TEST_F(FavouritesStoreTest, AHandMadeFileIsReadAndWrittenBackByteForByte) {
    const std::vector<uint8_t> bytes = TwoRecordFile();
    ASSERT_EQ(bytes.size(), 40u + 2 * 126);
    EXPECT_EQ(BuildFavouritesFile(kTwoRecords), bytes);
    Put(kFavouritesStoreFav, bytes);
    FavouritesStore store(kFavouritesStoreFav);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.Records(), StoreRecords(kTwoRecords));
    EXPECT_EQ(store.RecordCount(), 2);
    // A rename to the same name rewrites the whole file.
    EXPECT_EQ(store.SetName(0, "Home"), 1);
    EXPECT_EQ(File(), Text(bytes));
}

// Each case changes one thing in a two-record file. When a header check fails, or the count is
// negative, no record is kept; when only the file is too short for its count, the complete records
// are carried into the new file.
TEST_F(FavouritesStoreTest, HeadersThatDoNotLoadAreSetAsideAndANewFileMade) {
    const std::vector<uint8_t> good = BuildFavouritesFile(kTwoRecords);
    std::vector<uint8_t> badSum = good;
    badSum[20] ^= 1;
    std::vector<uint8_t> badMagic = good;
    // The magic is compared over all 14 bytes; byte 13 is the last of them.
    badMagic[13] = 'x';  // in the padding
    std::vector<uint8_t> cut = good;
    // Leaves the header, one whole record and 100 of the second record's 126 bytes, while the
    // header still declares two.
    cut.resize(40 + 126 + 100);
    FavouritesFileOptions version3;
    version3.version = 3;
    FavouritesFileOptions byte16;
    byte16.byte16 = 5;
    FavouritesFileOptions tooMany;
    // 0x7FFFFFFF records of 126 bytes overflow a signed 32-bit size, yet the two records present
    // must still be found.
    tooMany.storedCount = 0x7FFFFFFF;
    FavouritesFileOptions negative;
    negative.storedCount = -2;
    std::vector<uint8_t> minor = good;  // byte 17 is part of the version
    minor[17] = 2;
    std::vector<uint8_t> badMark = good;
    badMark[14] = 0xFF;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
        size_t salvaged;  // complete records kept in the new file
    } cases[] = {
        {"good", good, true, 2},
        {"byte 16 is 5", BuildFavouritesFile(kTwoRecords, byte16), true, 2},
        {"version 3", BuildFavouritesFile(kTwoRecords, version3), false, 0},
        {"byte 17 is 2", Resummed(minor), false, 0},
        {"header sum", badSum, false, 0},
        {"magic padding", Resummed(badMagic), false, 0},
        {"mark", Resummed(badMark), false, 0},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 39), false, 0},
        {"second record cut short", cut, false, 1},
        {"count far beyond the file", BuildFavouritesFile(kTwoRecords, tooMany), false, 2},
        {"negative count", BuildFavouritesFile(kTwoRecords, negative), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own root, since a fav.bad left by an earlier case would send the next
        // one to another name.
        TempDeviceRoot root;
        root.WriteFile(kFavouritesStoreFav, Text(c.bytes));
        FavouritesStore store(kFavouritesStoreFav);
        ASSERT_TRUE(store.IsOpen());
        if (c.loads) {
            EXPECT_EQ(root.ReadFile(kFavouritesStoreFav), Text(c.bytes));
            EXPECT_FALSE(root.Exists("\\SDMMC\\Trovika\\fav.bad"));
            EXPECT_EQ(store.Records().size(), 2u);
            continue;
        }
        // The old bytes are kept aside, the new file holds what could be read.
        EXPECT_EQ(root.ReadFile("\\SDMMC\\Trovika\\fav.bad"), Text(c.bytes));
        const std::vector<FavouriteFileRecord> kept(kTwoRecords.begin(),
                                                    kTwoRecords.begin() + c.salvaged);
        EXPECT_EQ(store.Records(), StoreRecords(kept));
        EXPECT_EQ(root.ReadFile(kFavouritesStoreFav), Text(BuildFavouritesFile(kept)));
    }
}

// The suffix counts up until a name is free: fav.bad and fav.bad1 are taken here, so the damaged
// file goes to fav.bad2.
TEST_F(FavouritesStoreTest, AnotherSetAsideNeverReplacesAnEarlierOne) {
    root_.WriteFile("\\SDMMC\\Trovika\\fav.bad", "first");
    root_.WriteFile("\\SDMMC\\Trovika\\fav.bad1", "second");
    root_.WriteFile(kFavouritesStoreFav, "third");
    FavouritesStore store(kFavouritesStoreFav);
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(root_.ReadFile("\\SDMMC\\Trovika\\fav.bad"), "first");
    EXPECT_EQ(root_.ReadFile("\\SDMMC\\Trovika\\fav.bad1"), "second");
    EXPECT_EQ(root_.ReadFile("\\SDMMC\\Trovika\\fav.bad2"), "third");
    EXPECT_EQ(File(), Text(kNewFile));
}

// Append returns the index of the new record, or -1 when it adds nothing. After 49 records the
// next one gets index 49 and fills the file; the one after that is refused and leaves no trace on
// disk.
TEST_F(FavouritesStoreTest, AppendsStopAtTheFilesMaximum) {
    Put(kFavouritesStoreFav, BuildFavouritesFile(Numbered(49)));
    FavouritesStore store(kFavouritesStoreFav);
    EXPECT_EQ(store.Append({5, 6, 2, "fiftieth", "d"}), 49);
    EXPECT_EQ(store.Append({7, 8, 2, "fifty-first", ""}), -1);
    EXPECT_EQ(store.RecordCount(), 50);
    std::vector<FavouriteFileRecord> expected = Numbered(49);
    expected.push_back({5, 6, 2, "fiftieth", "d"});
    EXPECT_EQ(File(), Text(BuildFavouritesFile(expected)));

    // The maximum comes from the file.
    FavouritesFileOptions three;
    three.maxCount = 3;
    Put(kFavouritesStoreFav, BuildFavouritesFile(Numbered(2), three));
    FavouritesStore small(kFavouritesStoreFav);
    EXPECT_EQ(small.MaxCount(), 3);
    EXPECT_EQ(small.Append({1, 1, 1, "third", ""}), 2);
    EXPECT_EQ(small.Append({1, 1, 1, "fourth", ""}), -1);
}

// Delete returns 1 when it removed a record and 0 otherwise. Three records make 0 to 2 the valid
// indexes, so 3 and -1 change nothing. Deleting 0 makes f1 the first record.
TEST_F(FavouritesStoreTest, DeletingMovesLaterRecordsDown) {
    Put(kFavouritesStoreFav, BuildFavouritesFile(Numbered(3)));
    FavouritesStore store(kFavouritesStoreFav);
    EXPECT_EQ(store.Delete(3), 0);
    EXPECT_EQ(store.Delete(-1), 0);
    EXPECT_EQ(store.Delete(0), 1);
    const std::vector<FavouriteFileRecord> all = Numbered(3);
    EXPECT_EQ(File(), Text(BuildFavouritesFile({all[1], all[2]})));
    EXPECT_EQ(File().size(), 40u + 2 * 126);
}

TEST_F(FavouritesStoreTest, NamesAndDescriptionsAreCutAtAWholeCharacter) {
    FavouritesStore store(kFavouritesStoreFav);
    // 31 letters and a two-byte letter: the letter would end at byte 33.
    const std::string name = std::string(31, 'n') + "\xC3\xA9" + "tail";
    // 79 letters and a three-byte sign end at byte 82, but the 81-byte field holds 80 bytes of
    // text and a closing zero. The sign is dropped whole.
    const std::string description = std::string(79, 'd') + "\xE2\x82\xAC";
    ASSERT_EQ(store.Append({0, 0, 1, name, description}), 0);
    EXPECT_EQ(store.Records()[0].name, std::string(31, 'n'));
    EXPECT_EQ(store.Records()[0].description, std::string(79, 'd'));
    // SetName cuts like Append: 30 + 4 = 34 bytes exceed the 32 allowed, so the four-byte
    // character goes, although two of its bytes would fit.
    EXPECT_EQ(store.SetName(0, std::string(30, 'm') + "\xF0\x9F\x98\x80"), 1);
    EXPECT_EQ(store.Records()[0].name, std::string(30, 'm'));
    EXPECT_EQ(store.SetName(1, "no such record"), 0);
    FavouritesStore again(kFavouritesStoreFav);
    EXPECT_EQ(again.Records(), store.Records());
}

// Each change must reach the disk before the list in memory may show it. Each call therefore
// reports failure, -1 from Append and 0 from the others, and leaves both as they were.
TEST_F(FavouritesStoreTest, AFailedSaveLeavesFileAndRecordsAsTheyWere) {
    const SaveFault faults[] = {SaveFault::kTemporaryFile, SaveFault::kShortWrite,
                                SaveFault::kReplace};
    for (SaveFault f : faults) {
        SCOPED_TRACE(static_cast<int>(f));
        const std::vector<uint8_t> bytes = TwoRecordFile();
        // Written again for each fault, because the Append that succeeds at the end of a round
        // leaves three records in the file.
        Put(kFavouritesStoreFav, bytes);
        FavouritesStore store(kFavouritesStoreFav);
        const std::vector<FavouriteRecord> records = store.Records();
        {
            ScopedSaveFault fault(f);
            EXPECT_EQ(store.Append({1, 2, 1, "new", ""}), -1);
            EXPECT_EQ(store.SetName(0, "renamed"), 0);
            EXPECT_EQ(store.Replace(0, {1, 2, 1, "replaced", ""}), 0);
            EXPECT_EQ(store.Delete(0), 0);
        }
        EXPECT_EQ(File(), Text(bytes));
        EXPECT_FALSE(root_.Exists(std::string(kFavouritesStoreFav) + kReplacingSaveSuffix));
        EXPECT_EQ(store.Records(), records);
        EXPECT_EQ(store.RecordCount(), 2);
        // The next change goes through with the right index.
        EXPECT_EQ(store.Append({1, 2, 1, "new", ""}), 2);
    }
}

TEST_F(FavouritesStoreTest, WithoutAWritableFolderTheStoreStaysClosed) {
    FavouritesStore store("\\Missing\\fav");
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.HasData());
    EXPECT_EQ(store.RecordCount(), 0);
    EXPECT_EQ(store.MaxCount(), 0);
    EXPECT_EQ(store.Append({1, 2, 1, "x", ""}), -1);
    EXPECT_EQ(store.CreateObject(0), nullptr);
    // When no new file can be made, the one that did not load is still kept
    // aside.
    root_.MakeDir("\\ro");
    root_.WriteFile("\\ro\\fav", "damaged");
    {
        // The folder takes files, as the write above shows; the fault is what stops the new one
        // from being made. Setting the old file aside must not depend on that step.
        ScopedSaveFault fault(SaveFault::kTemporaryFile);
        FavouritesStore failed("\\ro\\fav");
        EXPECT_FALSE(failed.IsOpen());
    }
    EXPECT_EQ(root_.ReadFile("\\ro\\fav.bad"), "damaged");
    EXPECT_FALSE(root_.Exists("\\ro\\fav"));
}

// The import runs when there is no fav yet and then removes the legacy file. Of 62 entries, 3 and
// 40 are not in use, which leaves 60, and all of these are kept although the maximum is 50.
TEST_F(FavouritesStoreTest, TheLegacyFileIsTakenInOnceWhenTheFileIsMade) {
    std::vector<LegacyFavourite> legacy;
    for (int i = 0; i < 62; ++i) {
        legacy.push_back(
            {i != 3 && i != 40, -12345678 - i, 43700099, 2, "old" + std::to_string(i), "desc"});
    }
    Put(kLegacy, BuildLegacyFavouritesFile(legacy));
    FavouritesStore store(kFavouritesStoreFav);
    ASSERT_EQ(store.Records().size(), 60u);
    EXPECT_EQ(store.RecordCount(), 60);
    // Divided by 100 toward zero.
    EXPECT_EQ(store.Records()[0], (FavouriteRecord{-123456, 437000, 2, "old0", "desc"}));
    // Entry 3 was skipped, so the entries after it move down by one.
    EXPECT_EQ(store.Records()[3].name, "old4");
    EXPECT_FALSE(root_.Exists(kLegacy));
    FavouritesStore again(kFavouritesStoreFav);
    EXPECT_EQ(again.Records(), store.Records());
    // Over the maximum: additions wait until deletions bring it below 50.
    EXPECT_EQ(again.Append({0, 0, 1, "new", ""}), -1);
    // 60 - 10 = 50 is still not below the maximum; one more deletion leaves 49 and makes room.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(again.Delete(0), 1);
    EXPECT_EQ(again.Append({0, 0, 1, "new", ""}), -1);
    EXPECT_EQ(again.Delete(0), 1);
    EXPECT_EQ(again.Append({0, 0, 1, "new", ""}), 49);
}

// The legacy file is removed only if it was read in. Otherwise it stays byte for byte and the
// store opens empty, without even the complete records being taken, unlike the salvage of the
// store's own format.
TEST_F(FavouritesStoreTest, ALegacyFileThatDoesNotHoldWhatItDeclaresIsKept) {
    const std::vector<LegacyFavourite> two = {{true, 100, 200, 1, "a", ""},
                                              {true, 300, 400, 3, "b", "x"}};
    LegacyFavouritesOptions big;
    big.recordSize = 129;
    LegacyFavouritesOptions overCount;
    overCount.storedCount = 3;
    // A table of two huge entries, none of them in the file.
    LegacyFavouritesOptions hugeTable;
    // 2 * 0x7FFFFFFF = 4294967294 does not fit in a signed 32-bit size, so the size check has to
    // cope with that product.
    hugeTable.tableEntrySize = 0x7FFFFFFF;
    hugeTable.storedCount = 2;
    LegacyFavouritesOptions shortRecords;
    // A flag, x, y and an icon byte take 10 bytes, so 12 leave room for a two-letter name and no
    // description.
    shortRecords.recordSize = 12;  // reaches two bytes into the name
    const struct {
        const char* what;
        LegacyFavouritesOptions options;
        std::vector<LegacyFavourite> records;
        bool taken;
    } cases[] = {
        {"record size 129", big, two, false},
        {"count beyond the file", overCount, two, false},
        {"table beyond the file", hugeTable, {}, false},
        {"records of 12 bytes", shortRecords, {{true, 500, 600, 2, "ab", ""}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot root;
        std::vector<uint8_t> bytes = BuildLegacyFavouritesFile(c.records, c.options);
        root.WriteFile(kLegacy, Text(bytes));
        FavouritesStore store(kFavouritesStoreFav);
        EXPECT_TRUE(store.IsOpen());
        EXPECT_EQ(root.Exists(kLegacy), !c.taken);
        if (c.taken) {
            EXPECT_EQ(store.Records(), (std::vector<FavouriteRecord>{{5, 6, 2, "ab", ""}}));
        } else {
            EXPECT_EQ(root.ReadFile(kLegacy), Text(bytes));
            EXPECT_TRUE(store.Records().empty());
        }
    }
}

// Ids are record indexes and kinds are icon numbers, so b comes back as id 1 with kind 3, while c
// at (40, 40) lies outside the area.
TEST_F(FavouritesStoreTest, QueriesOfferVisibleFavouritesInTheAreaEdgesIncluded) {
    Put(kFavouritesStoreFav,
        BuildFavouritesFile({{10, 10, 1, "a", ""}, {20, 30, 3, "b", "bd"}, {40, 40, 2, "c", ""}}));
    FavouritesStore store(kFavouritesStoreFav);
    ObjectIdList hits(-1);
    const Rect area{10, 10, 20, 30};  // a's corner and b's corner on the edges
    EXPECT_EQ(store.Query(&area, &hits, nullptr, 0), 0);
    EXPECT_EQ(hits.Count(), 0) << "hidden until the owner shows it";
    store.SetVisible(true);
    EXPECT_EQ(store.Query(&area, &hits, nullptr, 0), 0);
    ASSERT_EQ(hits.Count(), 2);
    EXPECT_EQ(hits.IdAt(0), 0);
    EXPECT_EQ(hits.KindAt(0), 1);
    EXPECT_EQ(hits.IdAt(1), 1);
    EXPECT_EQ(hits.KindAt(1), 3);
    EXPECT_EQ(*hits.BoundsAt(1), (Rect{20, 30, 20, 30}));

    MapObject* object = store.CreateObject(hits.IdAt(1));
    ASSERT_NE(object, nullptr);
    std::string text;
    EXPECT_EQ(object->GetAttributeText(0, text), "b");
    EXPECT_EQ(object->GetAttributeText(1, text), "bd");
    EXPECT_EQ(object->GetAttributeText(2, text), "");
    EXPECT_EQ(object->GetIntAttribute(0), 0);
    Geometry* point = object->GetGeometry();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Kind(), kGeometryPoint);
    EXPECT_EQ(point->X(0), 20);
    EXPECT_EQ(point->Y(0), 30);
    // The caller owns both the geometry and the object, so each is deleted here.
    delete point;
    delete object;
    EXPECT_EQ(store.CreateObject(3), nullptr);
    EXPECT_EQ(store.GetSchema()->FindColumn("desc"), 1);

    // Icons 1 to 3 give bitmaps 192 to 194; numbers outside that range, here 0 and 4, fall back to
    // the bitmap of icon 1.
    const int32_t symbols[][2] = {{1, 192}, {2, 193}, {3, 194}, {0, 192}, {4, 192}};
    for (const auto& s : symbols) EXPECT_EQ(store.GetStyle(s[0])->pointBitmapId, s[1]);
}

// Checks the legacy builder against bytes worked out by hand. The header takes 128 + 8 + 12 + 108
// = 256 bytes and the table 2, so the record starts at 258. Its 50 bytes are 10 fixed ones, 33 of
// name and 7 of description. The division turns -1234567.89 into -1234567, where rounding down
// would give -1234568.
TEST_F(FavouritesStoreTest, AHandMadeLegacyFileIsTakenIn) {
    // One record of 50 bytes after a table of one 2-byte entry: in use,
    // 7.4 degrees east, 12.3456789 degrees south, icon 3, "Old", "Gate".
    const std::vector<uint8_t> bytes = Concat({
        Zeros(128 + 8),
        {1, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0},
        Zeros(108),
        Zeros(2),
        {1, 0x80, 0x26, 0x69, 0x04, 0xEB, 0x32, 0xA4, 0xF8, 3},
        {'O', 'l', 'd'},
        Zeros(30),
        {'G', 'a', 't', 'e'},
        Zeros(3),
    });
    LegacyFavouritesOptions options;
    options.recordSize = 50;
    options.tableEntrySize = 2;
    EXPECT_EQ(BuildLegacyFavouritesFile({{true, 74000000, -123456789, 3, "Old", "Gate"}}, options),
              bytes);
    Put(kLegacy, bytes);
    FavouritesStore store(kFavouritesStoreFav);
    // Divided by 100 toward zero.
    EXPECT_EQ(store.Records(),
              (std::vector<FavouriteRecord>{{740000, -1234567, 3, "Old", "Gate"}}));
}
