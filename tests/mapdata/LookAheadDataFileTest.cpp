/*
 * Tests the decoding of bit-packed look-ahead records and the reader that finds them by map id and
 * key. The file tests follow one path: a writer builds "la.1" files below a temporary device root,
 * a folder set scans them, and the reader loads what the scan found. Files therefore have to be
 * written before the scan, and the scan has to run before loading. A handle class that wraps the
 * reader, possibly an absent one, is tested last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/LookAheadDataFile.h"
#include "mapdata/LookAheadDataHandle.h"
#include "mapdata/MapFolderSet.h"
#include "support/TempDeviceRoot.h"
#include "tools/LookAheadDataWriter.h"
#include "tools/MapSetBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The entry counts are asserted before the loop because it indexes both lists by the length of the
// first.
void ExpectSame(const LookAheadRecord& a, const LookAheadRecord& b) {
    EXPECT_EQ(a.firstCount, b.firstCount);
    EXPECT_EQ(a.secondCount, b.secondCount);
    EXPECT_EQ(a.items, b.items);
    EXPECT_EQ(a.count, b.count);
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) {
        EXPECT_EQ(a.entries[i].refs, b.entries[i].refs);
        EXPECT_EQ(a.entries[i].ref, b.entries[i].ref);
        EXPECT_EQ(a.entries[i].nibbles, b.entries[i].nibbles);
    }
}

// Builds a record whose contents depend on key and salt, so a test can work out the expected
// record again and notice when a neighbour's came back.
LookAheadRecord Sample(uint32_t key, uint32_t salt) {
    LookAheadRecord r;
    // The shift binds tighter than the bitwise or, so salt 3 gives 0x3F0 with 6 merged in, 0x3F6.
    // The two counts below add up to these three items.
    r.items = {0x14, static_cast<uint16_t>(0x3F0 | (salt & 7) << 1), 0};
    r.secondCount = 1;
    r.firstCount = 2;
    r.count = 3;
    LookAheadEntry e;
    // The references lie on both sides of the key. For small keys the subtraction wraps in 32
    // bits: key 10 gives 10 - 300 = 4294967006, and decoding has to bring back exactly that value.
    e.refs = {key + 5, key - 300, key};
    e.ref = key - 1;
    e.nibbles = {0x12, 0xF0};
    r.entries.push_back(e);
    // An entry without references and nibbles covers the empty lists.
    LookAheadEntry plain;
    plain.ref = key + salt;
    r.entries.push_back(plain);
    return r;
}

TEST(LookAheadDataFileTest, HandMadeRecordDecodes) {
    // gamma 1, gamma 0, then one item: delta 1, gamma 2; then gamma 0
    // entries: bits 1,0,0 0 1,0,0,0 1,0,1 0, least significant bit first.
    const Bytes bytes = {0x11, 0x05};
    // Byte 0x11 yields the bits 1,0,0,0,1,0,0,0 and byte 0x05 begins with 1,0,1,0, which are the
    // twelve bits listed above. The four bits left over are padding.
    LookAheadRecord r;
    ASSERT_TRUE(DecodeLookAheadRecord(bytes.data(), bytes.size(), 1000, r));
    EXPECT_EQ(r.firstCount, 1u);
    EXPECT_EQ(r.secondCount, 0u);
    EXPECT_EQ(r.items, (std::vector<uint16_t>{0x14}));
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.count, 1u);

    // A first gamma of 0 (and nothing else) gives empty lists.
    const Bytes zero = {0x00};
    // The record still holds the item decoded before, so this also shows that decoding clears its
    // output first.
    ASSERT_TRUE(DecodeLookAheadRecord(zero.data(), zero.size(), 5, r));
    EXPECT_TRUE(r.items.empty());
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.count, 0u);
}

TEST(LookAheadDataFileTest, DamagedRecordsFailWithoutRunningAway) {
    // All one-bits: a gamma count far beyond the bits there are.
    const Bytes ones(16, 0xFF);
    // A count of 3 items with no bits for them.
    const Bytes cut = {0x05};
    for (const Bytes& b : {ones, cut}) {
        LookAheadRecord r;
        EXPECT_FALSE(DecodeLookAheadRecord(b.data(), b.size(), 1, r));
    }
}

// Lane files for several map folders, with the folder set that finds them. The root is declared
// first, so it exists before any scan and outlives the folder set.
struct LaneMaps {
    TempDeviceRoot root;
    MapFolderSet folders;

    void Write(const std::string& folder, uint32_t mapId, uint32_t firstKey) {
        std::vector<LookAheadWrittenRecord> records;
        for (uint32_t k = 0; k < 100; ++k) {
            // Keys go up in steps of 7, which leaves gaps for lookups that must fail. The salt is
            // map id plus position, so equal positions in two maps differ.
            const uint32_t key = firstKey + 7 * k;
            records.push_back({key, Sample(key, mapId + k)});
        }
        LookAheadFileOptions options;
        options.mapId = mapId;
        options.fanout = 8;
        ASSERT_TRUE(WriteDeviceFile("\\maps\\" + folder + "\\la.1",
                                    WriteLookAheadDataFile(records, options)));
    }
    void Scan() { folders.Scan("\\maps"); }
};

TEST(LookAheadDataFileTest, RecordsOfTheRightMapAreFoundByKey) {
    LaneMaps maps;
    maps.Write("pol", 7, 1000);
    maps.Write("deu", 3, 5000);
    maps.Write("eu", 1, 9000);  // the "eu" folder carries no lane data
    maps.Scan();
    LookAheadDataFile file(&maps.folders);
    ASSERT_EQ(file.Load(), 0);
    EXPECT_EQ(file.Files().size(), 2u);
    EXPECT_TRUE(file.IsOpen());
    // Loading already opens a file, here the one from "deu" with map id 3.
    EXPECT_EQ(file.CurrentMapId(), 3u);

    LookAheadRecord r;
    struct Case {
        uint32_t key;
        uint32_t mapId;
        int result;
    };
    // -307 means the map's file has no such key: 5001 lies between 5000 and 5007, and 5000 belongs
    // to map 3, not 7. -303 means there is no file for the map. It is asked for twice and followed
    // by a good key, so a failed switch must not spoil the next read.
    const Case cases[] = {
        {5000, 3, 0},    {5000 + 7 * 99, 3, 0}, {5001, 3, -307}, {1000 + 7 * 5, 7, 0},
        {5000, 7, -307}, {9000, 1, -303},       {9000, 1, -303}, {5014, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " in map " << c.mapId);
        EXPECT_EQ(file.ReadRecord(c.key, c.mapId, r), c.result);
        if (c.result == 0) {
            // Works back to the position: key 1035 in map 7 gives (1035 - 1000) / 7 = 5, hence
            // salt 12.
            const uint32_t first = c.mapId == 3 ? 5000 : 1000;
            ExpectSame(r, Sample(c.key, c.mapId + (c.key - first) / 7));
        } else {
            // A failed read empties the record, even when an earlier read had filled it.
            EXPECT_TRUE(r.items.empty());
        }
    }
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.CurrentMapId(), 0u);
}

TEST(LookAheadDataFileTest, ARecordSizeBeyondTheFileReadsWhatThereIs) {
    std::vector<LookAheadWrittenRecord> records;
    for (uint32_t key = 10; key < 15; ++key) records.push_back({key, Sample(key, key)});
    Bytes bytes = WriteLookAheadDataFile(records, {});
    // A header whose sums agree with a record size of nearly 4 GiB.
    StoreLe32(bytes.data() + 32, 0xFFFFFFF0u);
    // The header's sum is written anew after the size was changed, as the file still has to pass
    // the check on loading.
    WriteTailSum(bytes.data(), LookAheadDataFile::kHeaderBytes);
    TempDeviceRoot root;
    ASSERT_TRUE(WriteDeviceFile("\\maps\\pol\\la.1", bytes));
    MapFolderSet folders;
    folders.Scan("\\maps");
    LookAheadDataFile file(&folders);
    ASSERT_EQ(file.Load(), 0);
    LookAheadRecord r;
    // These are the first and the last record. After the last one the file has least left, so a
    // read of the claimed size must stop at the end of the file.
    for (uint32_t key : {10u, 14u}) {
        ASSERT_EQ(file.ReadRecord(key, 1, r), 0);
        ExpectSame(r, Sample(key, key));
    }
}

// Covers what ends up in the map from map id to path. Both "cze" and "pol" carry id 4; the scan
// lists folders in sorted order, so "pol" is registered second and replaces the first.
TEST(LookAheadDataFileTest, LoadRegistersValidFilesByMapId) {
    {
        // The later folder's file wins for a map id both carry; damaged
        // files are skipped.
        LaneMaps maps;
        maps.Write("cze", 4, 100);
        maps.Write("pol", 4, 100);
        maps.root.WriteFile("\\maps\\deu\\la.1", "not a lane file at all, but long enough......");
        maps.Scan();
        LookAheadDataFile file(&maps.folders);
        EXPECT_EQ(file.Load(), 0);
        ASSERT_EQ(file.Files().size(), 1u);
        EXPECT_EQ(file.Files().at(4), "\\maps\\pol\\la.1");
    }
    {
        LaneMaps maps;
        maps.root.MakeDir("\\maps\\pol");
        maps.Scan();
        LookAheadDataFile file(&maps.folders);
        // Folders without a lane file are no error: loading returns 0, yet nothing is open and a
        // read gives -303. A set without any folders gives -301 instead.
        EXPECT_EQ(file.Load(), 0);
        EXPECT_FALSE(file.IsOpen());
        LookAheadRecord r;
        EXPECT_EQ(file.ReadRecord(1, 0, r), -303);
    }
    MapFolderSet none;
    LookAheadDataFile file(&none);
    EXPECT_EQ(file.Load(), -301);
}

TEST(LookAheadDataFileTest, HandleForwardsToItsReader) {
    LookAheadRecord r;
    r.count = 9;
    LookAheadDataHandle empty = LookAheadDataHandle::Create(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.IsOpen());
    // Without a reader a read reports success but still clears the record, so the 9 set above must
    // be gone.
    EXPECT_EQ(empty.ReadRecord(5000, 3, r), 0);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(empty.Reload(), 0);

    LaneMaps maps;
    maps.Write("deu", 3, 5000);
    maps.Scan();
    LookAheadDataHandle handle = LookAheadDataHandle::Create(&maps.folders);
    EXPECT_TRUE(handle.IsOpen());
    EXPECT_EQ(handle.ReadRecord(5007, 3, r), 0);
    // Close keeps the reader, which is why Reload can open the files again. Destroy gives the
    // reader up, and the handle then tests false.
    handle.Close();
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(handle.Reload(), 0);
    EXPECT_TRUE(handle.IsOpen());
    handle.Destroy();
    EXPECT_FALSE(handle);
}

}  // namespace
