/*
 * Checks the user POI store in bytes and in behaviour: the data file poi.usr, its spatial index
 * poi.usr1 and the layer that opens both. Files are made by hand, by the writer tool or through
 * the database itself in a temporary device folder, then compared with expected bytes, id lists or
 * query hits. A record's id is its byte offset in the data file, so the first is 44, right after
 * the header, and later ids follow from the record lengths. Positions are whole units of 1/100000
 * degree. Files are damaged or replaced by hand while no layer holds them open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/ByteOrder.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "mapdata/RTreeIndex.h"
#include "search/UserPoiDatabase.h"
#include "search/UserPoiLayer.h"
#include "support/ReadCalls.h"
#include "support/TempDeviceRoot.h"
#include "tools/UserPoiWriter.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\AddIns";
constexpr const char* kUsr = "\\SDMMC\\AddIns\\poi.usr";
constexpr const char* kUsr1 = "\\SDMMC\\AddIns\\poi.usr1";

// The byte constants below are built with this during static initialization, from top to bottom,
// so a constant must stand below those it is made from.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Both directions copy by iterators, so zero bytes inside the data survive; a conversion through a
// C string would stop at the first one.
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// "VELMOR_UP_DT" sums to 976, FE FF to 509, 00 00 06 00 to 6: 1491 * 117 =
// 174447 = 0x2A96F.
const std::vector<uint8_t> kCommon = {'V', 'E', 'L', 'M', 'O',  'R',  '_',  'U',
                                      'P', '_', 'D', 'T', 0,    0,    0xFE, 0xFF,
                                      0,   0,   6,   0,   0x6F, 0xA9, 0x02, 0};

// End 44, no records, longest 1: (44 + 1) * 117 = 5265 = 0x1491.
const std::vector<uint8_t> kNewFile =
    Concat({kCommon, {44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x91, 0x14, 0, 0}});

// "Hello" (category 5, subcategory 1010 = F2 03, brand 7) at 1.5, 52.25
// degrees = 150000 (F0 49 02 00), 5225000 (28 BA 4F 00), no address,
// information "abc": 25 + 5 + 0 + 3 = 33 bytes.
std::vector<uint8_t> HelloRecord(uint8_t flags) {
    // The first three bytes are the length, the fourth the flags: 0 for a live record, F0 for a
    // deleted one. The three text lengths take two bytes each at 19, 21 and 23, and the texts
    // follow from byte 25 without terminators.
    return {0x21, 0, 0, flags, 5, 0xF2, 0x03, 7, 0,   0,   0,   0xF0, 0x49, 0x02, 0,   0x28, 0xBA,
            0x4F, 0, 5, 0,     0, 0,    3,    0, 'H', 'e', 'l', 'l',  'o',  'a',  'b', 'c'};
}

// End 77, live 1, appended 1, longest 33: (77 + 1 + 1 + 33) * 117 = 13104 =
// 0x3330; with live 0: 12987 = 0x32BB.
const std::vector<uint8_t> kOneRecord =
    Concat({kCommon,
            {77, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 33, 0, 0, 0, 0x30, 0x33, 0, 0},
            HelloRecord(0)});
// Deleting changes the flag byte, the live count and the second sum. End, appended count and
// longest stay, so the record keeps its place and its length still leads a walk to the next one.
const std::vector<uint8_t> kOneDeleted =
    Concat({kCommon,
            {77, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 33, 0, 0, 0, 0xBB, 0x32, 0, 0},
            HelloRecord(0xF0)});

// The same record as HelloRecord(0); the deleted member is left out and so takes its default.
const UserPoiFileRecord kHello{1.5, 52.25, 5, 1010, 7, "Hello", "", "abc"};

class UserPoiDatabaseTest : public ::testing::Test {
protected:
    UserPoiDatabaseTest() { root_.MakeDir(kFolder); }

    // Replaces the data file from outside the database; an index file left by an earlier layer
    // stays as it is.
    void Put(const char* path, const std::vector<uint8_t>& bytes) {
        root_.WriteFile(path, Text(bytes));
    }
    std::vector<uint8_t> Get(const char* path) const { return Bytes(root_.ReadFile(path)); }

    // Without create a layer opens what is in the folder; with it a missing database is made
    // first.
    std::unique_ptr<UserPoiLayer> Layer(bool create = false) {
        return std::make_unique<UserPoiLayer>(create, kFolder, "poi");
    }

    TempDeviceRoot root_;
};

// Returns the ids in file order, with room for 4096. A negative answer is an error code: the list
// is then empty, and the code, if asked for, gets the raw number.
std::vector<int64_t> ListIds(UserPoiDatabase& db, int* code = nullptr) {
    std::vector<int64_t> ids(4096);
    const int n = db.ListIds(ids.data(), static_cast<int32_t>(ids.size()));
    if (code != nullptr) *code = n;
    ids.resize(static_cast<size_t>(std::max(n, 0)));
    return ids;
}

// Ids and kinds a layer query offers, sorted by id.
std::vector<std::pair<int64_t, int32_t>> QueryIds(UserPoiLayer& layer, const Rect& rect,
                                                  int32_t kindMask = -1) {
    ObjectIdList hits;
    QueryFilter filter;
    // Bit n of the word lets kind n through, so -1 offers every kind from 0 to 31.
    filter.word = kindMask;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(layer.Query(&rect, &hits, &filter, 0), 0);
    std::vector<std::pair<int64_t, int32_t>> out;
    for (int32_t i = 0; i < hits.Count(); ++i) out.emplace_back(hits.IdAt(i), hits.KindAt(i));
    // The order in which the index finds entries is not part of the check, so the hits are put in
    // id order before a comparison.
    std::sort(out.begin(), out.end());
    return out;
}

// 180 and 90 degrees in units of 1/100000 degree: the whole range of positions.
const Rect kUserPoiDatabaseWorld{-18000000, -9000000, 18000000, 9000000};

}  // namespace

TEST_F(UserPoiDatabaseTest, NewFileOneInsertAndDeletesAreTheBytesWorkedByHand) {
    ASSERT_EQ(kNewFile.size(), 44u);
    EXPECT_EQ(BuildUserPoiFile({}), kNewFile);
    UserPoiFileRecord deleted = kHello;
    deleted.deleted = true;
    // The tool is held to the hand-made bytes first, then the database below, so the two cannot
    // agree on a shared mistake.
    EXPECT_EQ(BuildUserPoiFile({kHello}), kOneRecord);
    EXPECT_EQ(BuildUserPoiFile({deleted}), kOneDeleted);

    auto layer = Layer(true);
    ASSERT_TRUE(layer->HasData());
    UserPoiDatabase& db = layer->Database();
    EXPECT_EQ(Get(kUsr), kNewFile);
    ASSERT_EQ(db.Insert(1.5, 52.25, 5, 1010, 7, "Hello", "", "abc"), 0);
    EXPECT_EQ(Get(kUsr), kOneRecord);
    EXPECT_EQ(ListIds(db), std::vector<int64_t>{44});
    EXPECT_EQ(db.Delete(44), 0);
    EXPECT_EQ(Get(kUsr), kOneDeleted);
    // Deleting a record twice succeeds and changes nothing; otherwise the live count would drop
    // below the true number.
    EXPECT_EQ(db.Delete(44), 0);
    EXPECT_EQ(Get(kUsr), kOneDeleted);
    EXPECT_TRUE(ListIds(db).empty());
    EXPECT_TRUE(QueryIds(*layer, kUserPoiDatabaseWorld).empty());
}

TEST_F(UserPoiDatabaseTest, BothWritersLayOutTheSameBytes) {
    // Records of all lengths, a deleted one among them, a multi-byte name,
    // a text longer than a page, points west and south of zero.
    const std::vector<UserPoiFileRecord> records = {
        kHello,
        {-0.5, -33.25, 200, 65535, -1,
         "\xC3\x89"
         "cole",
         "7;City;Street;1", "", false},
        {179.99999, 89.5, 1, 1, 0, "", "", "", true},
        {0, 0, 9, 6520, 3, "Big", "", std::string(5000, 'x'), false},
    };
    // The records take 33, 46, 25 and 5028 bytes and so start at 44, 77, 123 and 148. The one at
    // 123 is deleted, which is why the list further down goes from 77 to 148.
    ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi", records), 0);
    const std::vector<uint8_t> built = BuildUserPoiFile(records);
    EXPECT_EQ(Get(kUsr), built);
    // Offset 36 holds the longest record length: 25 bytes of head, "Big" and 5000 bytes of
    // information.
    EXPECT_EQ(ReadLe32(built.data() + 36), 25u + 3 + 5000);
    // Writing again replaces the database instead of appending to it, and the last argument makes
    // no difference to the bytes.
    ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi", records, true), 0);
    EXPECT_EQ(Get(kUsr), built);
    auto layer = Layer();
    EXPECT_EQ(ListIds(layer->Database()), (std::vector<int64_t>{44, 77, 148}));
    std::unique_ptr<MapObject> big(layer->CreateObject(148));
    ASSERT_NE(big, nullptr);
    std::string text;
    EXPECT_EQ(big->GetAttributeText(9, text), records[3].information);
    // A text length has two bytes in the record, so 65535 is the longest that fits. 65536 must be
    // refused, as it would be stored as 0.
    EXPECT_THROW(BuildUserPoiFile({{0, 0, 1, 1, 0, std::string(65536, 'n'), "", ""}}),
                 std::invalid_argument);
}

TEST_F(UserPoiDatabaseTest, HandMadeFilesOpenAndReadBack) {
    Put(kUsr, kOneRecord);
    auto layer = Layer();
    ASSERT_TRUE(layer->HasData());
    // The index was not there: it is made from the record.
    EXPECT_EQ(QueryIds(*layer, kUserPoiDatabaseWorld), (std::vector<std::pair<int64_t, int32_t>>{{44, 2}}));
    std::unique_ptr<MapObject> object(layer->CreateObject(44));
    ASSERT_NE(object, nullptr);
    std::string text;
    // Text attribute 3 is the name and 9 the information; the whole numbers 0, 1 and 2 are
    // category, subcategory and brand.
    EXPECT_EQ(object->GetAttributeText(3, text), "Hello");
    EXPECT_EQ(object->GetAttributeText(9, text), "abc");
    EXPECT_EQ(object->GetIntAttribute(0), 5);
    EXPECT_EQ(object->GetIntAttribute(1), 1010);
    EXPECT_EQ(object->GetIntAttribute(2), 7);
    // Opening and reading, even with the index made anew, must leave the data file untouched.
    EXPECT_EQ(Get(kUsr), kOneRecord);

    // The object's record lives in the layer's allocator: it goes first.
    object.reset();
    // The layer must let go of the file before it is replaced below. The index is not removed, so
    // an entry for record 44 left there must not bring the deleted record back.
    layer.reset();
    Put(kUsr, kOneDeleted);
    layer = Layer();
    ASSERT_TRUE(layer->HasData());
    EXPECT_TRUE(ListIds(layer->Database()).empty());
    EXPECT_TRUE(QueryIds(*layer, kUserPoiDatabaseWorld).empty());
}

TEST_F(UserPoiDatabaseTest, SubcategoriesGiveTheirKinds) {
    const struct {
        uint32_t subcategory;
        uint32_t kind;
    } cases[] = {{1010, 2},  {1011, 31}, {6520, 0},  {8825, 0}, {6530, 1},   {8015, 2},
                 {1510, 3},  {7025, 3},  {4526, 5},  {6580, 5}, {2510, 4},   {4945, 4},
                 {4950, 31}, {9950, 4},  {9955, 31}, {0, 31},   {65535, 31}, {5740, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subcategory);
        // 31 is the answer for a subcategory without a kind of its own, as with 1011 right beside
        // 1010.
        EXPECT_EQ(KindOfSubcategory(c.subcategory), c.kind);
    }
    // A subcategory the table does not know is indexed under its category,
    // as a map whose POI kinds are their categories draws it; a category
    // past the kinds under 31.
    auto layer = Layer(true);
    // Each of these records has 25 bytes and a name of one letter, 26 in all, so they start at 44,
    // 70, 96 and 122. Their kinds are 2 from the table, 1 and 7 from the category, and 31 for
    // category 40.
    ASSERT_EQ(layer->Database().Insert(1, 1, 1, 1010, 0, "a", "", ""), 0);
    ASSERT_EQ(layer->Database().Insert(1, 1, 1, 1011, 0, "b", "", ""), 0);
    ASSERT_EQ(layer->Database().Insert(1, 1, 7, 701, 0, "c", "", ""), 0);
    ASSERT_EQ(layer->Database().Insert(1, 1, 40, 4001, 0, "d", "", ""), 0);
    EXPECT_EQ(QueryIds(*layer, kUserPoiDatabaseWorld),
              (std::vector<std::pair<int64_t, int32_t>>{{44, 2}, {70, 1}, {96, 7}, {122, 31}}));
    // The kind mask of the filter picks kinds.
    EXPECT_EQ(QueryIds(*layer, kUserPoiDatabaseWorld, 1 << 2),
              (std::vector<std::pair<int64_t, int32_t>>{{44, 2}}));
    // Kind 31 sits in the sign bit, so the shift is done unsigned and converted afterwards. The
    // mask picks kinds 7 and 31 together.
    EXPECT_EQ(QueryIds(*layer, kUserPoiDatabaseWorld, int32_t(1u << 31) | 1 << 7),
              (std::vector<std::pair<int64_t, int32_t>>{{96, 7}, {122, 31}}));
}

TEST_F(UserPoiDatabaseTest, HeadersAreCheckedInOrderAndShortSumsAccepted) {
    // Makes a variant of the one-record file. A changed header half gets its sum again where a
    // later check is to be reached; without that the sum would fail first and hide the code of the
    // mark or the version. The first sum covers bytes 0 to 19, the second 24 to 39.
    auto patched = [](auto change, bool resumFirst, bool resumSecond) {
        std::vector<uint8_t> b = kOneRecord;
        change(b);
        if (resumFirst) StoreLe32(b.data() + 20, HeaderChecksum(b.data(), 0, 20));
        if (resumSecond) StoreLe32(b.data() + 40, HeaderChecksum(b.data(), 24, 40));
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    } cases[] = {
        {"short", std::vector<uint8_t>(kOneRecord.begin(), kOneRecord.begin() + 43), 2},
        {"first sum", patched([](auto& b) { b[20] ^= 1; }, false, false), 6},
        {"magic padding", patched([](auto& b) { b[13] = 1; }, true, false), 6},
        {"mark", patched([](auto& b) { b[14] = 0xFD; }, true, false), 21},
        {"version", patched([](auto& b) { b[18] = 5; }, true, false), 5},
        {"second sum", patched([](auto& b) { b[40] ^= 1; }, false, false), 6},
        {"live above appended", patched([](auto& b) { b[28] = 2; }, false, true), 6},
        {"appended above length",
         patched([](auto& b) { StoreLe32(b.data() + 32, 78); }, false, true), 6},
        {"longest 0", patched([](auto& b) { StoreLe32(b.data() + 36, 0); }, false, true), 6},
        {"longest above length",
         patched([](auto& b) { StoreLe32(b.data() + 36, 78); }, false, true), 6},
        {"short first sum",
         patched([](auto& b) { StoreLe32(b.data() + 20, LegacyHeaderChecksum(b.data())); }, false,
                 false),
         0},
        {"short second sum",
         patched([](auto& b) { StoreLe32(b.data() + 40, LegacyHeaderChecksum(b.data() + 24)); },
                 false, false),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(kUsr, c.bytes);
        // A bare database without a layer, so that the code of Open itself can be seen.
        UserPoiDatabase db;
        db.SetFolder(kFolder);
        EXPECT_EQ(db.Open(false, "poi"), c.code);
        EXPECT_EQ(db.IsOpen(), c.code == 0);
        if (c.code != 0) {
            // A refused file is left as it was.
            EXPECT_EQ(Get(kUsr), c.bytes);
            // After a refused open, a change must fail as well and not reach the file.
            EXPECT_EQ(db.Insert(1, 1, 1, 1, 1, "x", "", ""), UserPoiDatabase::kNotOpen);
        } else {
            EXPECT_EQ(ListIds(db), std::vector<int64_t>{44});
        }
    }
    UserPoiDatabase db;
    db.SetFolder(kFolder);
    // The name is a plain file name inside the folder; one that leads out of the folder is not
    // opened.
    EXPECT_EQ(db.Open(false, "..\\poi"), UserPoiDatabase::kCannotOpen);
}

TEST_F(UserPoiDatabaseTest, DamagedRecordsEndWalksWithTheRecordError) {
    // Two records: "Hello" at 44 and "Hi" (27 bytes) at 77; the longest is 33.
    const std::vector<uint8_t> good = BuildUserPoiFile({kHello, {2, 2, 5, 1010, 0, "Hi", "", ""}});
    // 44 bytes of header, 33 for "Hello" and 27 for "Hi". A length of 28 at 77 would end at 105,
    // one byte past the data, while 24 is one less than the head of 25.
    ASSERT_EQ(good.size(), 104u);
    const struct {
        const char* name;
        size_t at;
        uint32_t word;  // stored little-endian at `at`
        int code;
    } cases[] = {
        {"length 0", 77, 0, UserPoiDatabase::kBadRecord},
        {"length below the head", 77, 24, UserPoiDatabase::kBadRecord},
        {"past the end of data", 77, 28, UserPoiDatabase::kBadRecord},
        {"above the longest", 44, 34, UserPoiDatabase::kBadRecord},
        {"texts beyond the record", 96, 0x00000003, UserPoiDatabase::kBadRecord},  // t1 = 3
        {"first length 0", 44, 0, UserPoiDatabase::kBadRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        if (c.at == 96) {
            // Offset 96 is 77 + 19, the name's length. Three letters would need 28 bytes in a
            // record of 27.
            StoreLe16(bytes.data() + 96, 3);
        } else {
            StoreLe32(bytes.data() + c.at, c.word);
        }
        Put(kUsr, bytes);
        // The index of the previous case goes too, so that each case starts from its damaged data
        // file alone.
        DeletePath(kUsr1);
        auto layer = Layer();
        // A damaged record does not keep the layer from opening; the error comes from the walks
        // over the records, in the list as in the search.
        ASSERT_TRUE(layer->HasData());
        UserPoiDatabase& db = layer->Database();
        int code = 0;
        ListIds(db, &code);
        EXPECT_EQ(code, c.code);
        std::vector<int64_t> ids;
        EXPECT_EQ(layer->SearchNear(2, 2, 5, 0, "", ids, 10), c.code);
        // Nothing is cut or rewritten behind a damaged record.
        EXPECT_EQ(Get(kUsr), bytes);
    }
}

TEST_F(UserPoiDatabaseTest, DeleteRefusesAnOffsetInsideARecord) {
    // Text 3 of the record at 44 holds what reads like a record of 25 bytes
    // at 44 + 25 + 5 = 74.
    UserPoiFileRecord tricky = kHello;
    // The length 4 is given because the bytes contain zeros; without it the string would end after
    // the first byte. With the 21 zeros the information has 25 bytes, so the record has 55 and the
    // next one starts at 99.
    tricky.information = std::string("\x19\0\0\0", 4) + std::string(21, '\0');
    const std::vector<uint8_t> bytes = BuildUserPoiFile({tricky, kHello});
    Put(kUsr, bytes);
    auto layer = Layer();
    ASSERT_TRUE(layer->HasData());
    UserPoiDatabase& db = layer->Database();
    EXPECT_EQ(db.GetRecordLength(74), 25);  // it does look like one
    // A plausible length at the offset is not enough: the offset must be where a record begins.
    // Otherwise the flag would be written into the text of the record at 44.
    EXPECT_EQ(db.Delete(74), UserPoiDatabase::kBadRecord);
    EXPECT_EQ(Get(kUsr), bytes);
    EXPECT_EQ(ListIds(db), (std::vector<int64_t>{44, 99}));
    EXPECT_EQ(db.Delete(99), 0);
    EXPECT_EQ(ListIds(db), (std::vector<int64_t>{44}));
}

TEST_F(UserPoiDatabaseTest, SearchNearOrdersByDistanceThenFileAndTestsOnlyTheName) {
    auto layer = Layer(true);
    UserPoiDatabase& db = layer->Database();
    // At (10, 50): two records 0.01 degrees east and west (same distance),
    // one nearer, one of another category and one deleted.
    ASSERT_EQ(db.Insert(10.01, 50, 5, 1, 0, "East", "", ""), 0);   // 44
    ASSERT_EQ(db.Insert(9.99, 50, 5, 2, 0, "West", "", ""), 0);    // 73
    ASSERT_EQ(db.Insert(10.001, 50, 5, 1, 0, "Near", "", ""), 0);  // 102
    ASSERT_EQ(db.Insert(10, 50, 6, 1, 0, "Other", "", ""), 0);     // 131
    ASSERT_EQ(db.Insert(10, 50, 5, 1, 0, "Gone", "", ""), 0);      // 161
    ASSERT_EQ(db.Delete(161), 0);
    ASSERT_EQ(db.Insert(10.2, 50, 5, 1, 0, "WARSAW", "", ""), 0);     // 190
    // The name "WA" and the address "RSAW;x" lie side by side in the file and read as "WARSAW;x".
    // A prefix test that ran past the name's length would find this record for "war".
    ASSERT_EQ(db.Insert(10.1, 50, 5, 1, 0, "WA", "RSAW;x", "R"), 0);  // 221
    const struct {
        const char* name;
        int32_t subcategory;
        const char* prefix;
        std::vector<int64_t> ids;
    } cases[] = {
        {"all of category 5", 0, "", {102, 44, 73, 221, 190}},
        {"null prefix", 0, nullptr, {102, 44, 73, 221, 190}},
        {"subcategory 2", 2, "", {73}},
        {"prefix in any case", 0, "war", {190}},
        {"prefix longer than a name", 0, "warsawa", {}},
        {"prefix of the name only", 0, "WAR", {190}},
        {"one letter", 0, "w", {73, 221, 190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> ids;
        // Subcategory 0 stands for every subcategory. The ids are 102 at 0.001 degrees, 44 and 73
        // both at 0.01 and so in file order, 221 at 0.1 and 190 at 0.2.
        const int n = layer->SearchNear(10, 50, 5, c.subcategory, c.prefix, ids, 10);
        ASSERT_EQ(n, static_cast<int>(c.ids.size()));
        // The list is as long as the room asked for, so just the first n slots are compared.
        EXPECT_EQ(std::vector<int64_t>(ids.begin(), ids.begin() + n), c.ids);
    }
    // Room for 5, two found: five slots, the first two filled.
    std::vector<int64_t> ids;
    EXPECT_EQ(layer->SearchNear(10, 50, 5, 0, "wa", ids, 5), 2);
    EXPECT_EQ(ids, (std::vector<int64_t>{221, 190, 0, 0, 0}));
    // Three names begin with w. With room for 2 the nearest two are kept, and 190, the farthest,
    // falls out.
    EXPECT_EQ(layer->SearchNear(10, 50, 5, 0, "w", ids, 2), 2);
    EXPECT_EQ(ids, (std::vector<int64_t>{73, 221}));
    // A count below 1 still leaves room for one.
    EXPECT_EQ(layer->SearchNear(10, 50, 5, 2, "", ids, 0), 1);
    EXPECT_EQ(ids.size(), 1u);
}

TEST_F(UserPoiDatabaseTest, TwoThousandRandomChangesMatchAPlainList) {
    struct Poi {
        int32_t x, y;
        uint8_t category;
        uint16_t subcategory;
        std::string name;
    };
    // The expected content, keyed by record id. The map's order is file order, the order in which
    // ListIds answers.
    std::map<int64_t, Poi> model;
    // A fixed seed, with plain remainders in pick, makes a failing step come again at the same
    // number. Adding or removing a draw changes the whole sequence after it.
    std::mt19937 random(74);
    const uint16_t subcategories[] = {1010, 1011, 6520, 4526, 9950, 7};
    const char* names[] = {"Alpha", "alps", "Beta", "b", "", "ALPINE", "\xC3\xA9t\xC3\xA9"};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    auto layer = Layer(true);
    const UnitCoordinateSystem cs(100000);
    // Compares the list, one area query and one near search with the model. The layer is reached
    // through the captured pointer at each call, so the check also works after the layer has been
    // replaced.
    auto check = [&](int step) {
        SCOPED_TRACE(step);
        UserPoiDatabase& db = layer->Database();
        std::vector<int64_t> expectIds;
        for (const auto& [id, p] : model) expectIds.push_back(id);
        ASSERT_EQ(ListIds(db), expectIds);

        Rect rect{pick(2000), pick(2000), 0, 0};
        // A width or height of 0 is possible; edges belong to the rectangle, so a point on one is
        // a hit.
        rect.x1 = rect.x0 + pick(1500);
        rect.y1 = rect.y0 + pick(1500);
        const int32_t mask = pick(2) == 0 ? -1 : (1 << 2) | int32_t(1u << 31);
        std::vector<std::pair<int64_t, int32_t>> expectHits;
        for (const auto& [id, p] : model) {
            const auto kind = static_cast<int32_t>(KindOfRecord(p.category, p.subcategory));
            if (p.x >= rect.x0 && p.x <= rect.x1 && p.y >= rect.y0 && p.y <= rect.y1 &&
                (static_cast<uint32_t>(mask) >> kind & 1u) != 0) {
                expectHits.emplace_back(id, kind);
            }
        }
        ASSERT_EQ(QueryIds(*layer, rect, mask), expectHits);

        const uint8_t category = static_cast<uint8_t>(1 + pick(3));
        // Takes 0 to 2 bytes of a name, so the prefix may be empty or end in the middle of a
        // two-byte character.
        const std::string prefix = std::string(names[pick(7)]).substr(0, pick(3));
        const int32_t px = pick(2000);
        const int32_t py = pick(2000);
        std::vector<std::pair<int32_t, int64_t>> near;
        // Pairs of distance and id sort by distance first and by place in the file for equal
        // distances, which is the order SearchNear promises.
        for (const auto& [id, p] : model) {
            if (p.category == category && NameHasPrefix(p.name, prefix.c_str())) {
                near.emplace_back(cs.DistanceUnits(px, py, p.x, p.y), id);
            }
        }
        std::sort(near.begin(), near.end());
        // Cut after sorting, to the same 20 the search has room for; cutting earlier would drop
        // near records.
        near.resize(std::min<size_t>(near.size(), 20));
        std::vector<int64_t> ids;
        const int n = layer->SearchNear(cs.ToDegrees(px), cs.ToDegrees(py), category, 0,
                                        prefix.c_str(), ids, 20);
        ASSERT_EQ(n, static_cast<int>(near.size()));
        for (int i = 0; i < n; ++i) ASSERT_EQ(ids[size_t(i)], near[size_t(i)].second) << i;
    };

    // Every 250 steps the layer is suspended (which writes everything back)
    // and resumed. The first half runs with write-through off, the cache
    // writing pages back in its own order; the second with a flush to the
    // disk per change, as the program runs outside bulk work.
    ASSERT_EQ(layer->Database().SetWriteThrough(false), 0);
    for (int step = 0; step < 2000; ++step) {
        UserPoiDatabase& db = layer->Database();
        // An empty model has nothing to delete, so it always inserts; otherwise about 7 steps in
        // 10 insert and the file grows.
        if (model.empty() || pick(10) < 7) {
            const Poi p{pick(2000), pick(2000), static_cast<uint8_t>(1 + pick(3)),
                        subcategories[pick(6)], names[pick(7)]};
            // Must be read before the insert: the record goes to the present end of data, and that
            // offset becomes its id. Space of deleted records is not used again, so ids keep
            // rising.
            const int64_t id = db.EndOfData();
            ASSERT_EQ(db.Insert(cs.ToDegrees(p.x), cs.ToDegrees(p.y), p.category, p.subcategory, 0,
                                p.name.c_str(), "1;c;s;n", "i"),
                      0);
            model[id] = p;
        } else {
            auto it = model.begin();
            std::advance(it, pick(static_cast<int>(model.size())));
            ASSERT_EQ(db.Delete(static_cast<uint32_t>(it->first)), 0);
            model.erase(it);
        }
        // A fatal assertion inside the lambda leaves just the lambda; this wrapper makes it end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(check(step));
        if (step % 250 == 249) {
            layer->Suspend();
            ASSERT_TRUE(layer->IsSuspended());
            // While suspended, reads and changes both answer kClosed, which differs from the
            // kNotOpen of a database that could not be opened.
            EXPECT_EQ(layer->Database().ListIds(nullptr, 1), UserPoiDatabase::kClosed);
            ASSERT_EQ(layer->Database().Insert(1, 1, 1, 1, 1, "x", "", ""),
                      UserPoiDatabase::kClosed);
            layer->Resume();
            ASSERT_TRUE(layer->HasData());
            ASSERT_NO_FATAL_FAILURE(check(step));
            // Done again after the resumes at steps 249, 499, 749 and 999.
            if (step < 1000) {
                ASSERT_EQ(layer->Database().SetWriteThrough(false), 0);
            }
        }
    }
    // A fresh layer over the files finds the same.
    layer = Layer();
    ASSERT_TRUE(layer->HasData());
    ASSERT_NO_FATAL_FAILURE(check(2000));
}

TEST_F(UserPoiDatabaseTest, WithWriteThroughOffEveryInsertIsSeenAndKept) {
    auto layer = Layer(true);
    UserPoiDatabase& db = layer->Database();
    ASSERT_EQ(db.SetWriteThrough(false), 0);
    std::vector<int64_t> expect;
    for (int i = 0; i < 600; ++i) {
        // The ids are 30 bytes apart: 25 of head, "Cafe" and "x".
        expect.push_back(db.EndOfData());
        ASSERT_EQ(db.Insert(0.001 * i, 0.001 * i, 5, 1010, i, "Cafe", "", "x"), 0);
    }
    // The cache holds far less than the records: some are only in memory.
    EXPECT_EQ(ListIds(db), expect);
    std::vector<int64_t> ids;
    EXPECT_EQ(layer->SearchNear(0, 0, 5, 0, "caf", ids, 1000), 600);
    ASSERT_EQ(db.SetWriteThrough(true), 0);
    // The index holds them all as written, not through the mending on open.
    EXPECT_EQ(db.Index().LeafEntries(), 600u);
    EXPECT_EQ(QueryIds(*layer, kUserPoiDatabaseWorld).size(), 600u);
    // Record i lies at 100 * i units on both axes, so 0 to 50 fall into the square, the last
    // exactly on its corner: 51 hits.
    EXPECT_EQ(QueryIds(*layer, Rect{0, 0, 5000, 5000}).size(), 51u);
    // The new layer opens before the assignment destroys the old one, so what it finds must
    // already have been written to the files.
    layer = Layer();
    ASSERT_TRUE(layer->HasData());
    EXPECT_EQ(ListIds(layer->Database()), expect);
    EXPECT_EQ(QueryIds(*layer, kUserPoiDatabaseWorld).size(), 600u);
}

// An import of many POIs, opened again as the program opens it (its index
// far larger than the index's cache): a wide area query answers what a
// scan of the positions does, and reads the index a run of neighbouring
// pages at a time rather than one read of the file a page, which made the
// query's cost grow far faster than its answer.
TEST_F(UserPoiDatabaseTest, AWideQueryOfALargeImportAnswersAsAScanAndReadsPagesTogether) {
    struct Placed {
        int64_t id;
        int32_t x, y;
    };
    std::vector<Placed> placed;
    {
        auto layer = Layer(true);
        UserPoiDatabase& db = layer->Database();
        ASSERT_EQ(db.SetWriteThrough(false), 0);
        std::mt19937 random(145);
        for (int i = 0; i < 20000; ++i) {
            const int32_t x = 700000 + int32_t(random() % 100000);
            const int32_t y = 4300000 + int32_t(random() % 100000);
            // The ids are collected in rising order, so the expected list below is already sorted
            // as QueryIds returns it.
            placed.push_back({db.EndOfData(), x, y});
            ASSERT_EQ(db.Insert(x / 100000.0, y / 100000.0, 1 + i % 8, 1010, 0, "Poi", "", ""), 0);
        }
        // Write-through goes back on and the layer is closed at the end of this block, so the
        // query below starts with a newly opened index.
        ASSERT_EQ(db.SetWriteThrough(true), 0);
    }
    auto layer = Layer();
    ASSERT_TRUE(layer->HasData());
    // Half the width and half the height of the filled square, so about 5000 of the 20000 points
    // are expected.
    const Rect wide{720000, 4320000, 770000, 4370000};
    std::vector<std::pair<int64_t, int32_t>> expect;
    for (const Placed& p : placed) {
        if (p.x >= wide.x0 && p.x <= wide.x1 && p.y >= wide.y0 && p.y <= wide.y1) {
            expect.emplace_back(p.id, 0);
        }
    }
    const long before = ReadCalls();
    std::vector<std::pair<int64_t, int32_t>> found = QueryIds(*layer, wide);
    const long reads = ReadCalls() - before;
    const int pages = layer->Database().Index().PagesVisited();
    // The kinds are not the matter here; they are set to 0 to fit the expected pairs.
    for (auto& hit : found) hit.second = 0;
    EXPECT_EQ(found, expect);
    // The comparison of reads needs a counter that works; a negative value skips it, while the
    // hits are checked in either case.
    if (before >= 0) {
        EXPECT_GT(pages, 250);
        // Fewer than one read for four pages: with 251 pages visited, 62 reads would pass and 63
        // would not.
        EXPECT_LT(reads * 4, pages) << reads << " reads";
    }
}

TEST_F(UserPoiDatabaseTest, OpeningMendsWhatACutChangeLeftBehind) {
    const std::vector<UserPoiFileRecord> records = {
        kHello, {2, 2, 5, 1010, 0, "Hi", "", ""}, {3, 3, 6, 6520, 0, "Third", "", ""}};
    const std::vector<std::pair<int64_t, int32_t>> all = {{44, 2}, {77, 2}, {104, 0}};
    const struct {
        const char* name;
        std::function<void(TempDeviceRoot&)> damage;
        std::vector<std::pair<int64_t, int32_t>> hits;
    } cases[] = {
        {"index deleted",
         [](TempDeviceRoot& r) {
             DeletePath(kUsr1);
             (void)r;
         },
         all},
        {"index header damaged",
         [](TempDeviceRoot& r) {
             std::string b = r.ReadFile(kUsr1);
             b[0] = 'X';
             r.WriteFile(kUsr1, b);
         },
         all},
        {"index cut to its header",
         [](TempDeviceRoot& r) { r.WriteFile(kUsr1, r.ReadFile(kUsr1).substr(0, 100)); }, all},
        {"index empty", [](TempDeviceRoot& r) { r.WriteFile(kUsr1, ""); }, all},
        {"index entry never written",
         [](TempDeviceRoot&) {
             // Works on the index file directly, as the data file must keep its record. The index
             // is closed when the lambda returns, before the layer opens the same file.
             RTreeIndex index("poi", ".usr1", kUserPoiIndexMagic, 0x60000, 0x60400);
             index.SetFolder(kFolder);
             ASSERT_EQ(index.Open(false, "poi", 32768), 0);
             // The third record, at 104, lies at 3 degrees on both axes, 300000 units.
             ASSERT_EQ(index.RemoveAt(104, 300000, 300000), 0);
         },
         all},
        // A file indexed when its kinds were reckoned otherwise.
        {"index entry of another kind",
         [](TempDeviceRoot&) {
             RTreeIndex index("poi", ".usr1", kUserPoiIndexMagic, 0x60000, 0x60400);
             index.SetFolder(kFolder);
             ASSERT_EQ(index.Open(false, "poi", 32768), 0);
             ASSERT_EQ(index.RemoveAt(104, 300000, 300000), 0);
             // Puts the entry back under kind 31, where 6520 gives kind 0. The number of entries
             // is right again, so a count alone would not reveal it.
             ASSERT_EQ(index.InsertAt(104, 31, 300000, 300000), 0);
         },
         all},
        {"delete cut after the flag",
         [](TempDeviceRoot& r) {
             std::string b = r.ReadFile(kUsr);
             // Byte 3 of the record at 77 is its flags. The header still counts three live records
             // and the index still holds the entry, as after a delete that stopped there.
             b[77 + 3] = char(0xF0);
             r.WriteFile(kUsr, b);
         },
         {{44, 2}, {104, 0}}},
        {"insert cut before the header",
         [](TempDeviceRoot& r) {
             const std::vector<uint8_t> more =
                 BuildUserPoiFile({kHello,
                                   {2, 2, 5, 1010, 0, "Hi", "", ""},
                                   {3, 3, 6, 6520, 0, "Third", "", ""},
                                   {4, 4, 1, 1, 0, "Lost", "", ""}});
             std::string b = r.ReadFile(kUsr);
             // Three records end at 134 (44 + 33 + 27 + 30). The bytes of a fourth are appended
             // while the header goes on counting three, so "Lost" must not appear.
             r.WriteFile(kUsr, b + std::string(more.begin() + 134, more.end()));
         },
         all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Data file and index are written afresh, so the damage of one case does not carry over to
        // the next.
        ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi", records), 0);
        c.damage(root_);
        auto layer = Layer();
        ASSERT_TRUE(layer->HasData());
        EXPECT_EQ(QueryIds(*layer, kUserPoiDatabaseWorld), c.hits);
        std::vector<int64_t> live;
        for (const auto& h : c.hits) live.push_back(h.first);
        EXPECT_EQ(ListIds(layer->Database()), live);
        // The count in the header must be mended as well: after the cut delete it has to say 2,
        // not 3.
        EXPECT_EQ(layer->Database().LiveCount(), live.size());
        // The next record goes right after the counted ones, and is found.
        ASSERT_EQ(layer->Database().Insert(5, 5, 1, 1, 0, "Next", "", ""), 0);
        // 134 holds for the cut insert too: the uncounted bytes behind the end of data are
        // overwritten.
        live.push_back(134);
        EXPECT_EQ(ListIds(layer->Database()), live);
        EXPECT_EQ(QueryIds(*layer, Rect{500000, 500000, 500000, 500000}),
                  (std::vector<std::pair<int64_t, int32_t>>{{134, 1}}));
        // Opened a second time to show that the mended state is in the files and not just in
        // memory.
        layer = Layer();
        EXPECT_EQ(ListIds(layer->Database()), live);
        EXPECT_FALSE(root_.Exists("\\SDMMC\\AddIns\\poi-rebuild.usr1"));
    }
}

TEST_F(UserPoiDatabaseTest, FilesAreCopiedRenamedAndDeletedTogether) {
    ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi", {kHello}, true), 0);
    auto layer = Layer();
    UserPoiDatabase& db = layer->Database();
    ASSERT_EQ(db.SetWriteThrough(false), 0);
    ASSERT_EQ(db.Insert(2, 2, 5, 1010, 0, "Hi", "", ""), 0);
    // The copy holds what is still only in the caches.
    EXPECT_EQ(db.CopyFiles("copy"), 0);
    // A target name that leads out of the folder is refused.
    EXPECT_EQ(db.CopyFiles("../copy"), -1);
    {
        UserPoiLayer copy(false, kFolder, "copy");
        EXPECT_EQ(ListIds(copy.Database()), (std::vector<int64_t>{44, 77}));
        EXPECT_EQ(QueryIds(copy, kUserPoiDatabaseWorld).size(), 2u);
    }
    EXPECT_EQ(layer->RenameFiles("copy"), -1);  // never over another database
    // Replaces the layer whose rename was refused. db refers to the old layer's database and must
    // not be used from here on.
    layer = Layer();
    EXPECT_EQ(layer->RenameFiles("moved"), 0);
    // After the rename the layer does not follow its files to the new name; another layer has to
    // open them.
    EXPECT_FALSE(layer->HasData());
    EXPECT_FALSE(root_.Exists(kUsr));
    EXPECT_FALSE(root_.Exists(kUsr1));
    UserPoiLayer moved(false, kFolder, "moved");
    EXPECT_EQ(ListIds(moved.Database()), (std::vector<int64_t>{44, 77}));
    EXPECT_EQ(moved.DeleteFiles(), 0);
    EXPECT_FALSE(root_.Exists("\\SDMMC\\AddIns\\moved.usr"));
    EXPECT_FALSE(root_.Exists("\\SDMMC\\AddIns\\moved.usr1"));
    // The files are gone by now, so a second delete reports failure.
    EXPECT_EQ(moved.DeleteFiles(), -1);
}
