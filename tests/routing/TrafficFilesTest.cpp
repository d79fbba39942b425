// The traffic files: hand-worked bytes read and reproduced by the writer, the
// header checks of the three area files over damaged copies, and the user
// event file's layout, free list and damaged-file rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "mapdata/ContainerHeader.h"
#include "routing/TrafficFiles.h"
#include "routing/UserTrafficStore.h"
#include "support/TempDeviceRoot.h"
#include "tools/TrafficFileWriter.h"

namespace {

// Checks the traffic readers against bytes from two sources: literal arrays worked out by hand,
// and the writer tools' output, so a mistake shared by reader and writer still shows against the
// literals. The damage tables start from an intact image, alter it, and pass it through a
// temporary device root to the header checks or to UserTrafficStore. Since sums are compared as
// well as fields, the helper lambdas decide whether a sum is repaired after an edit, and that
// determines which error code a case can reach.
constexpr uint32_t kMapId = 0x12345600;

std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// "VEL_TRAFFIC", mark, version 3: bytes sum to 837 + 509 + 3 = 1349, and
// 1349 * 117 = 157833 = 0x00026889.
const std::vector<uint8_t> kTrafficCommon = {'V',  'E',  'L',  '_',  'T',  'R',  'A',
                                             'F',  'F',  'I',  'C',  0,    0,    0,  // magic
                                             0xFE, 0xFF, 0x00, 0x00, 0x03, 0x00,  // mark, version 3
                                             0x89, 0x68, 0x02, 0x00};             // header sum

// A ti.2 of one class (code 3), one window and one level, whose only index
// holds one point (10, 20) with key 7 and kind 3, in 128-byte pages.
std::vector<uint8_t> HandPatternFile() {
    // Bytes 0..23 are the common header and the literal part below fills 24..61. The index table
    // therefore sits at T = 58, and the index it points to starts right behind it at 62.
    std::vector<uint8_t> b = kTrafficCommon;
    const std::vector<uint8_t> rest = {
        1, 1, 15, 1,                 // L, W, S minutes, C
        58, 0, 0, 0,                 // T = 44 + 1 + 9 + 4
        1, 0, 0, 0,                  // area 1
        0x00, 0x56, 0x34, 0x12,      // map id
        0, 0, 0, 0,                  // not read
        3,                           // class code 3
        0, 96, 1, 1, 1, 1, 1, 0, 0,  // window: slots 0..96, weekdays level 1
        // Block sum of bytes 58..569: table 62, P 128, root 128, bounds 60,
        // page head 1 + 1 + 128, entry 60 + 7 + 3: 578 * 117 = 0x0001082A.
        0x2A, 0x08, 0x01, 0x00, 62, 0, 0, 0};  // index of class position 0, level 1 at 62
    b.insert(b.end(), rest.begin(), rest.end());
    // The index fields set below end at byte 121; the zero fill up to 128 puts the root page where
    // the root field says it is.
    b.resize(128, 0);
    StoreLe32(b.data() + 62, 128);      // page size
    StoreLe32(b.data() + 62 + 8, 128);  // root page
    StoreLe32(b.data() + 62 + 44, 10);  // bounds
    StoreLe32(b.data() + 62 + 48, 20);
    StoreLe32(b.data() + 62 + 52, 10);
    StoreLe32(b.data() + 62 + 56, 20);
    const std::vector<uint8_t> page = {
        1,  0, 1, 0, 128, 0, 0, 0,                            // leaf of kind 1, one entry, at 128
        10, 0, 0, 0, 20,  0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0,  // rectangle
        7,  0, 0, 0, 3,   0, 0, 0};                           // key 7, kind 3
    b.insert(b.end(), page.begin(), page.end());
    // The block sum covers 512 bytes from 58, so the file is padded to 570. The page ends at 160,
    // and the zeros after it leave the sum of 578 unchanged.
    b.resize(58 + 512, 0);
    return b;
}

// The writer's description of the same file. The index key {0, 1} is class position 0 and level 1,
// not class code 3. The page size has to be 128 to match the hand-made image.
PatternFileContents HandPatternContents() {
    PatternFileContents contents;
    contents.area = 1;
    contents.mapId = kMapId;
    contents.levels = 1;
    contents.slotMinutes = 15;
    contents.classes = {3};
    contents.windows = {TrafficWindow{0, 96, {1, 1, 1, 1, 1, 0, 0}}};
    contents.indexes[{0, 1}] = {TrafficIndexEntry{Rect{10, 20, 10, 20}, 7, 3}};
    contents.indexOptions.pageSize = 128;
    return contents;
}

// One closure on 13 Dec 2026 from 8:00 to the next day 18:00.
const std::vector<uint8_t> kHandRecord = {0xE0, 0xFD, 0x1C, 0x00,  // x 1900000
                                          0x80, 0x58, 0x4F, 0x00,  // y 5200000
                                          0x04, 0x03, 0x02, 0x01,  // road object
                                          77,   0,    0,    0,     // description
                                          26,   12,   13,   8,     // start
                                          26,   12,   14,   18,    // end
                                          0xF4, 0x01,              // value 500
                                          21,   1,    0,  // category, type closed, state in force
                                          1,    2,    3,    4,    5, 6,  // six values
                                          0x05,                          // flags
                                          32,   72,       // 8:00 and 18:00 in quarter hours
                                          2,    4,    6,  // fives
                                          0,    0,    0,    0,    0, 0, 0};

// The decoded form of kHandRecord. The state is not assigned, so its default has to store as the 0
// in the bytes. The quarter fields agree with the hours: 32 / 4 = 8 and 72 / 4 = 18.
TrafficEventRecord HandRecord() {
    TrafficEventRecord r;
    r.x = 1900000;
    r.y = 5200000;
    r.roadObject = 0x01020304;
    r.description = 77;
    r.start = {26, 12, 13, 8};
    r.end = {26, 12, 14, 18};
    r.value = 500;
    r.category = 21;
    r.type = 1;
    r.values = {1, 2, 3, 4, 5, 6};
    r.flags = 5;
    r.startQuarter = 32;
    r.endQuarter = 72;
    r.fives = {2, 4, 6};
    return r;
}

// The header check is asked for kMapId | 0xFF while the file holds a zero low byte, so it passes
// only if the lowest byte of the map id takes no part in the comparison.
TEST(TrafficFilesTest, HandWorkedBytesAreReadAndReproducedByTheWriter) {
    TempDeviceRoot root;
    const std::vector<uint8_t> hand = HandPatternFile();
    EXPECT_EQ(WritePatternFile(HandPatternContents()), hand);
    root.WriteFile("\\ti.2", Str(hand));
    PatternHeader header;
    File file;
    ASSERT_EQ(CheckPatternHeader("\\ti.2", kMapId | 0xFF, header, file), 0);
    EXPECT_EQ(header.indexTable, 58u);
    EXPECT_EQ(header.mapId, kMapId);
    EXPECT_EQ(header.slotMinutes, 15);

    EXPECT_EQ(TrafficEventRecord::Parse(kHandRecord.data()), HandRecord());
    // Filling with 0xAA first shows that Store writes the zero bytes too: a skipped state or
    // trailing byte would stay 0xAA.
    std::vector<uint8_t> stored(48, 0xAA);
    HandRecord().Store(stored.data());
    EXPECT_EQ(stored, kHandRecord);
    // The event file writer puts the record first, at 48.
    EventFileContents events;
    events.mapId = kMapId;
    events.events = {TrafficEvent{HandRecord(), RoadStateEntry{}}};
    const auto tj1 = WriteEventFile(events);
    EXPECT_EQ(std::vector<uint8_t>(tj1.begin() + 48, tj1.begin() + 96), kHandRecord);
}

TEST(TrafficFilesTest, EachDamageGetsItsCode) {
    TempDeviceRoot root;
    DetailFileContents detail;
    detail.area = 2;
    detail.mapId = kMapId;
    detail.classes = {3, 5};
    detail.payloads[{1, 1}][9] = EncodeTrafficPayload({{1, {{{1, 2, 3}}}}});
    EventFileContents events;
    events.mapId = kMapId;
    events.events = {TrafficEvent{HandRecord(), RoadStateEntry{5, 0}}};
    const auto pattern = WritePatternFile(HandPatternContents());
    const auto ti1 = WriteDetailFile(detail);
    const auto tj1 = WriteEventFile(events);

    // Changes the header field at `at` and fixes the header sum again.
    auto field = [](std::vector<uint8_t> b, size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
        // The sum covers bytes 0..19. Repairing it lets an edited magic, mark or version reach its
        // own check; for fields from offset 24 on, this stores the value that was already there.
        StoreLe32(b.data() + 20, HeaderChecksum(b.data(), 0, 20));
        return b;
    };
    auto flip = [](std::vector<uint8_t> b, size_t at) {
        // Toggling a bit is sure to change the byte, and no sum is repaired, so the matching
        // checksum has to notice it.
        b[at] ^= 0x40;
        return b;
    };
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    struct Case {
        const char* name;
        char kind;  // p ti.2, d ti.1, e tj.1
        std::vector<uint8_t> bytes;
        int expected;
    };
    // The map id is at 36 in a pattern file, 30 in a detail file and 28 in an event file. Its
    // lowest byte is ignored, so 0x1234567F still matches 0x12345600, while a change in bit 8 does
    // not. The block cases keep 511 bytes because 512 are summed from offset 58 or 46. For event
    // files, E = 48 equals the header size and means no records; 60 leaves 12 bytes, less than one
    // 48-byte record.
    const Case cases[] = {
        {"pattern intact", 'p', pattern, 0},
        {"detail intact", 'd', ti1, 0},
        {"events intact", 'e', tj1, 0},
        {"header sum", 'p', flip(pattern, 21), kTrafficBadHeader},
        {"short header", 'e', cut(tj1, 40), kTrafficBadHeader},
        {"magic", 'd', field(ti1, 0, 'W', 1), kTrafficBadMagic},
        {"magic padding", 'd', field(ti1, 12, 'X', 1), kTrafficBadMagic},
        {"mark", 'e', field(tj1, 14, 0xFFFF, 2), kTrafficBadMagic},
        {"version 4", 'p', field(pattern, 18, 4, 2), kTrafficBadVersion},
        {"pattern block byte", 'p', flip(pattern, 300), kTrafficBadBlock},
        {"pattern one byte short of its block", 'p', cut(pattern, 58 + 511), kTrafficBadBlock},
        {"detail block byte", 'd', flip(ti1, 44 + 2 + 3), kTrafficBadBlock},
        {"detail one byte short of its block", 'd', cut(ti1, 46 + 511), kTrafficBadBlock},
        {"pattern map id, lowest byte", 'p', field(pattern, 36, kMapId | 0x7F, 4), 0},
        {"pattern map id, bit 8", 'p', field(pattern, 36, kMapId ^ 0x100, 4), kTrafficOtherMap},
        {"detail map id, top bit", 'd', field(ti1, 30, kMapId ^ 0x80000000, 4), kTrafficOtherMap},
        {"events map id", 'e', field(tj1, 28, kMapId ^ 0x10000, 4), kTrafficOtherMap},
        {"slot of 0 minutes", 'p', field(pattern, 26, 0, 1), kTrafficBadHeader},
        {"no records, E = 48", 'e', field(tj1, 32, 48, 4), 0},
        {"E = 60", 'e', field(tj1, 32, 60, 4), kTrafficBadEventArea},
        {"E = 0", 'e', field(tj1, 32, 0, 4), kTrafficBadEventArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.WriteFile("\\f", Str(c.bytes));
        File file;
        int rc = 1;
        if (c.kind == 'p') {
            PatternHeader h;
            rc = CheckPatternHeader("\\f", kMapId, h, file);
        } else if (c.kind == 'd') {
            DetailHeader h;
            rc = CheckDetailHeader("\\f", kMapId, h, file);
            if (rc == 0) {
                // Area and map id sit at the unaligned offsets 26 and 30.
                EXPECT_EQ(h.area, 2u);
                EXPECT_EQ(h.mapId, kMapId);
            }
        } else {
            EventHeader h;
            rc = CheckEventHeader("\\f", kMapId, h, file);
        }
        EXPECT_EQ(rc, c.expected);
        // The file stays open after a failed check as well as a good one, so closing it is the
        // caller's job on both paths.
        EXPECT_TRUE(file.IsOpen());
        // A check never writes.
        file.Close();
        EXPECT_EQ(root.ReadFile("\\f"), Str(c.bytes));
    }
    File file;
    PatternHeader p;
    EventHeader e;
    EXPECT_EQ(CheckPatternHeader("\\missing", kMapId, p, file), kTrafficCannotOpen);
    EXPECT_EQ(CheckEventHeader("\\missing", kMapId, e, file), kTrafficCannotOpen);
    EXPECT_FALSE(root.Exists("\\missing"));
}

TEST(TrafficFilesTest, PayloadDirectoriesAreBoundedByTheirBytes) {
    const auto good = EncodeTrafficPayload({{2, {{{1, 2, 3}}, {{4, 5, 6}}}}, {9, {{{7, 8, 9}}}}});
    TrafficPayload payload;
    ASSERT_TRUE(payload.Parse(good.data(), good.size()));
    ASSERT_EQ(payload.SubKeyCount(), 2);
    EXPECT_EQ(payload.SubKey(1), 9);
    EXPECT_EQ(payload.ItemCount(0), 2);
    ASSERT_EQ(payload.ItemCount(1), 1);
    EXPECT_EQ(payload.Items(1)[2], 9);

    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        // One leading byte and the two sub-key bytes come first, so offsets start at 1 + 2 = 3.
        // Writing 2 at byte 2 turns the keys 2, 9 into 2, 2: equal keys count as not ascending.
        b[at] = v;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"directory longer than the payload", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"sub-keys not ascending", with(2, 2)},
        {"offset beyond the pool", with(1 + 2 + 4, 200)},
        {"offsets descending", with(1 + 2, 8)},
        {"empty", {}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(payload.Parse(c.bytes.data(), c.bytes.size()));
        // The same object parsed the good bytes before the loop, so a refused parse has to drop
        // the two sub-keys it held. The empty case may pass a null pointer with length 0.
        EXPECT_EQ(payload.SubKeyCount(), 0);
    }
}

// Event and user ids differ in bit 30 of lo while hi is 3 for both, so hi alone cannot tell them
// apart. The low part is a file offset: 96 is the second event record (48 + 48), 104 the second
// user slot (48 + 56).
TEST(TrafficFilesTest, ObjectIdsPackClassAcrossTheTwoWords) {
    const TrafficObjectId event = TrafficObjectId::Event(96, 5);
    EXPECT_EQ(event.lo, 96u | (5u << 24) | 0xC0000000u);
    EXPECT_EQ(event.hi, 3u);
    const TrafficObjectId user = TrafficObjectId::User(104);
    EXPECT_EQ(user.lo, 104u | 0x80000000u);
    EXPECT_EQ(user.hi, 3u);
    // The values strain their fields: 0xABCDEF needs 24 bits, 63 is the largest six-bit area, and
    // class 6 needs three bits, more than the two left above the area in lo.
    const TrafficObjectId pattern = TrafficObjectId::Pattern(0xABCDEF, 63, 6, 200);
    EXPECT_EQ(pattern.Key(), 0xABCDEFu);
    EXPECT_EQ(pattern.Area(), 63);
    EXPECT_EQ(pattern.Class(), 6);
    EXPECT_EQ(pattern.Level(), 200);
}

UserEventRecord UserRecord(int32_t x) {
    UserEventRecord r;
    r.event = HandRecord();
    r.event.x = x;
    r.mapId = kMapId;
    r.area = 1;
    return r;
}

// Opening with no file present creates one for 200 records. A record takes 64 bytes: a 56-byte
// slot and 8 bytes in the road table, which therefore starts at 48 + 200 * 56 = 11248. Slots are
// named by file offset, and the free head is the next one handed out, so after slot 48 it moves to
// 104.
TEST(UserTrafficStoreTest, NewFileHasItsLayoutAndDeletedSlotsGoBackOnTheFreeList) {
    TempDeviceRoot root;
    root.MakeDir("\\addins");
    UserTrafficStore store("\\addins");
    ASSERT_EQ(store.Open(false), 0);
    EXPECT_EQ(root.ReadFile("\\addins\\tj.usr").size(), 48u + 200 * 64);
    EXPECT_EQ(store.FreeHead(), 48u);
    EXPECT_EQ(store.RoadTable(), 11248u);
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_TRUE(root.Exists("\\addins\\tj.usr1"));
    // The writer lays out the same empty file.
    EXPECT_EQ(root.ReadFile("\\addins\\tj.usr"), Str(WriteUserEventFile(200, {})));

    uint32_t slot = 0;
    ASSERT_EQ(store.PutSlot(UserRecord(100), RoadStateEntry{42, 1}, slot), 0);
    EXPECT_EQ(slot, 48u);
    EXPECT_EQ(store.FreeHead(), 104u);
    store.Close();
    EXPECT_EQ(root.ReadFile("\\addins\\tj.usr"),
              Str(WriteUserEventFile(
                  200, {UserEvent{UserRecord(100).event, kMapId, 1, RoadStateEntry{42, 1}}})));

    ASSERT_EQ(store.Open(false), 0);
    UserEventRecord back;
    RoadStateEntry road;
    ASSERT_EQ(store.ReadSlot(48, back, road), 0);
    EXPECT_EQ(back, UserRecord(100));
    EXPECT_EQ(road, (RoadStateEntry{42, 1}));
    ASSERT_EQ(store.FreeSlot(48), 0);
    EXPECT_EQ(store.FreeHead(), 48u);
    EXPECT_EQ(store.Count(), 0u);
    store.Close();
    const std::string bytes = root.ReadFile("\\addins\\tj.usr");
    // A freed slot goes to the front of the list, and its first four bytes become the link to the
    // former head. Slot 48 therefore holds 104.
    EXPECT_EQ(ReadLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + 48), 104u);
}

// Open reports the reason and leaves the file alone; OpenOrReplace moves the same bytes aside and
// starts an empty store. The image has capacity 4, like the store, so its road table starts at 48
// + 4 * 56 = 272, the first offset a free head may not have.
TEST(UserTrafficStoreTest, ADamagedFileIsMovedAsideBeforeANewOneStarts) {
    const auto one =
        WriteUserEventFile(4, {UserEvent{HandRecord(), kMapId, 1, RoadStateEntry{42, 1}}});
    auto set = [&](size_t at, uint32_t v, bool fixTail) {
        auto b = one;
        StoreLe32(b.data() + at, v);
        // Repairing the tail sum lets a bad count or free head be judged by its value. Left stale,
        // the sum itself is the damage: a count of 0 is plausible, and the mismatch gives it away.
        if (fixTail) WriteTailSum(b.data(), 48);
        return b;
    };
    auto resum = [](std::vector<uint8_t> b) {
        // Repairs the sum over bytes 0..19 so the version and mark cases get past it. Words are
        // little-endian: 0x00070000 at 16 puts 7 into byte 18, and 0xFFFF0000 at 12 sets bytes 14
        // and 15.
        StoreLe32(b.data() + 20, HeaderChecksum(b.data(), 0, 20));
        return b;
    };
    auto longer = one;
    longer.push_back(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    } cases[] = {
        {"short header", std::vector<uint8_t>(one.begin(), one.begin() + 20),
         UserTrafficStore::kShortHeader},
        {"header sum", set(20, 1, false), UserTrafficStore::kBadFile},
        {"version", resum(set(16, 0x00070000, false)), UserTrafficStore::kBadVersion},
        {"mark", resum(set(12, 0xFFFF0000, false)), UserTrafficStore::kBadMark},
        {"tail sum", set(36, 0, false), UserTrafficStore::kBadFile},
        {"count above capacity", set(36, 5, true), UserTrafficStore::kBadFile},
        {"size", longer, UserTrafficStore::kBadFile},
        {"free head inside the road table", set(24, 48 + 4 * 56, true), UserTrafficStore::kBadFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.MakeDir("\\addins");
        root.WriteFile("\\addins\\tj.usr", Str(c.bytes));
        root.WriteFile("\\addins\\tj.usr.damaged", "an earlier one");
        UserTrafficStore store("\\addins", 4);
        EXPECT_EQ(store.Open(false), c.code);
        EXPECT_EQ(root.ReadFile("\\addins\\tj.usr"), Str(c.bytes));
        std::string moved;
        ASSERT_EQ(store.OpenOrReplace(&moved), 0);
        // The plain .damaged name is already taken, so the moved file gets the number 2 and the
        // earlier one is not overwritten.
        EXPECT_EQ(moved, "\\addins\\tj.usr.damaged2");
        EXPECT_EQ(root.ReadFile("\\addins\\tj.usr.damaged2"), Str(c.bytes));
        EXPECT_EQ(root.ReadFile("\\addins\\tj.usr.damaged"), "an earlier one");
        EXPECT_EQ(store.Count(), 0u);
    }
    // An intact file is opened as it is.
    TempDeviceRoot root;
    root.MakeDir("\\addins");
    root.WriteFile("\\addins\\tj.usr", Str(one));
    UserTrafficStore store("\\addins", 4);
    // A non-empty start value shows that the name is cleared when nothing was moved.
    std::string moved = "x";
    ASSERT_EQ(store.OpenOrReplace(&moved), 0);
    EXPECT_EQ(moved, "");
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.FreeHead(), 104u);
}

}  // namespace
