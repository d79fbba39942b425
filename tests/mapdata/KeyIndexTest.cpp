/*
 * Checks a read-only index from 32-bit keys to values, laid out as levels of keys over a last
 * level of entries that may be deflated in chunks. Images come from the writer or are made by
 * hand, are placed in a file and opened, and lookups are compared with the entries written.
 * Several tests rewrite the file while the index is open: an answer that stays the same came from
 * memory, a changed one from the file. A lookup that finds nothing answers 0, so the test values
 * avoid 0.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "mapdata/KeyIndex.h"
#include "support/TempDeviceRoot.h"
#include "tools/KeyIndexWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string KeyText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// An index in a file at an offset behind some unrelated bytes, open with
// buffers large enough for either entry width.
struct IndexFile {
    // The index goes on reading through the file after Open, and compressed levels need the two
    // buffers at lookup, so all of them live together here.
    TempDeviceRoot root;
    File file;
    KeyIndex index;
    Bytes inflate = Bytes(KeyIndex::kWideInflateBytes);
    Bytes chunk;

    // Uses non-fatal checks, because the fatal ones return from the function and cannot stand in a
    // constructor. Without buffers the index still opens, but compressed levels cannot be read.
    IndexFile(const Bytes& image, uint32_t start, bool buffers = true) {
        root.WriteFile("\\k.idx", KeyText(image));
        EXPECT_EQ(file.Open("\\k.idx", File::kModeRead), File::kOk);
        // As long as the whole image, so any packed chunk in it fits.
        chunk.resize(image.size());
        if (buffers) {
            EXPECT_EQ(index.Open(&file, start, inflate.data(), inflate.size(), chunk.data(),
                                 chunk.size()),
                      1);
        } else {
            EXPECT_EQ(index.Open(&file, start), 1);
        }
    }
};

// The filler is not zero, so an offset wrongly counted from the start of the file would land on
// nonsense.
Bytes Placed(const Bytes& index, uint32_t start) {
    Bytes image(start, 0xEE);
    image.insert(image.end(), index.begin(), index.end());
    return image;
}

// Worked out by hand: one level, fanout 4, plain, entries (5, 50), (9, 90).
const Bytes kTwoEntries = {
    1, 4, 0,                  // levels, fanout, plain
    5, 0, 0, 0, 9,  0, 0, 0,  // minKey, maxKey
    0, 0, 0, 0,               // level 0 at base + 0
    2, 0, 0, 0,               // two entries
    5, 0, 0, 0, 50, 0, 0, 0, 9, 0, 0, 0, 90, 0, 0, 0,
};

// An exact lookup needs the key itself. A range lookup takes the greatest key not above the one
// asked for, so 7 gives the value of 5. Outside 5 to 9 both answer 0, even for 10, which has a
// smaller key before it.
TEST(KeyIndexTest, HandMadeIndexAnswersExactAndRangeLookups) {
    IndexFile f(kTwoEntries, 0);
    EXPECT_EQ(f.index.Levels(), 1u);
    // The descriptor takes 11 bytes and the table one 4-byte offset a level, so with one level the
    // base is 11 + 4 = 15. Level offsets count from there.
    EXPECT_EQ(f.index.Base(), 15u);
    struct Case {
        uint32_t key;
        bool range;
        uint32_t value;
    };
    const Case cases[] = {
        {5, false, 50}, {9, false, 90}, {7, false, 0}, {4, false, 0}, {10, false, 0},
        {5, true, 50},  {7, true, 50},  {9, true, 90}, {4, true, 0},  {10, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.range ? " range" : " exact"));
        EXPECT_EQ(KeyIndexLookup(f.index, c.key, c.range), c.value);
    }
}

// Every layout the format allows, checked against a sorted map of the
// written keys: each key exactly, and keys between and around them by range.
TEST(KeyIndexTest, LookupsMatchASortedListOfTheWrittenKeys) {
    struct Layout {
        size_t entries;
        uint8_t fanout;
        bool compressed;
        bool wide;
        uint32_t start;
    };
    const Layout layouts[] = {
        {1, 4, false, false, 0},    {7, 8, false, false, 3},      {500, 4, false, false, 44},
        {3000, 16, false, true, 0}, {3000, 32, true, false, 17},  {2049, 8, true, true, 0},
        {1024, 64, true, false, 5}, {100000, 4, false, false, 9},
    };
    // A fixed seed, so a failure comes back with the same keys.
    std::mt19937 rng(11);
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message()
                     << l.entries << " entries, fanout " << int{l.fanout}
                     << (l.compressed ? " compressed" : "") << (l.wide ? " wide" : ""));
        std::map<uint32_t, uint64_t> expected;
        // Counts distinct keys, since a key drawn twice overwrites its entry in the map.
        while (expected.size() < l.entries) {
            const uint32_t key = static_cast<uint32_t>(rng() % 4000000) * 3 + 1;
            // The lowest bit is set so that no value is 0, which would look like a key not found.
            uint64_t value = rng() | 1u;
            if (l.wide) value |= static_cast<uint64_t>(rng()) << 32;
            expected[key] = value;
        }
        const std::vector<KeyIndexEntry> entries(expected.begin(), expected.end());
        const KeyIndexOptions options{l.fanout, l.compressed, l.wide, l.start};
        IndexFile f(Placed(WriteKeyIndex(entries, options), l.start), l.start);
        auto lookup = [&](uint32_t key, bool range) {
            return l.wide ? KeyIndexLookupWide(f.index, key, range)
                          : uint64_t{KeyIndexLookup(f.index, key, range)};
        };
        const uint64_t mask = l.wide ? ~uint64_t{0} : 0xFFFFFFFFu;
        // Counted rather than checked one by one, so a broken layout gives one failure and not
        // thousands.
        size_t mismatches = 0;
        for (const auto& [key, value] : expected) {
            mismatches += lookup(key, false) != (value & mask);
            mismatches += lookup(key + 1, false) != 0;  // never a key: keys are 1 mod 3
        }
        for (int i = 0; i < 2000; ++i) {
            // Draws up to 12000009, a little past the greatest possible key, 3999999 * 3 + 1 =
            // 11999998.
            const uint32_t key = static_cast<uint32_t>(rng() % 12000010);
            // The first key above the one asked for; the entry before it is the range answer. When
            // it is the first entry there is none before it, so outside must be settled before
            // std::prev is used.
            auto up = expected.upper_bound(key);
            // Nothing answers outside [minKey, maxKey], not even by range.
            const bool outside = up == expected.begin() || key > expected.rbegin()->first;
            const uint64_t want = outside ? 0 : std::prev(up)->second & mask;
            mismatches += lookup(key, true) != want;
        }
        EXPECT_EQ(mismatches, 0u);
        // Keys start at 1, so subtracting 1 cannot wrap around.
        EXPECT_EQ(lookup(expected.begin()->first - 1, true), 0u);
        EXPECT_EQ(lookup(expected.rbegin()->first, false), expected.rbegin()->second & mask);
    }
}

// 100000 entries with fanout 4: nine levels, of which the top seven are
// small enough to be kept from opening; the eighth (25000 keys) is read.
struct DeepIndex {
    std::vector<KeyIndexEntry> entries;
    Bytes image;
    DeepIndex() {
        // Keys run 2, 7, 12 and so on, and values count from 1. From the top the levels hold 2, 7,
        // 25, 98, 391, 1563, 6250, 25000 and 100000 keys, each a quarter of the next, rounded up.
        for (uint32_t i = 0; i < 100000; ++i) entries.emplace_back(5 * i + 2, i + 1);
        image = WriteKeyIndex(entries, {4, false, false, 0});
    }
    // Position of a level's count in the image. The first byte is the number of levels, and the
    // stored offset counts from behind the offset table. This holds for an index at the start of
    // its file.
    size_t LevelAt(uint32_t level) const {
        return KeyIndex::kDescriptorBytes + 4 * size_t{image[0]} +
               ReadLe32(image.data() + KeyIndex::kDescriptorBytes + 4 * level);
    }
    // Zeroes the keys (not the count) of a level.
    void ClearLevel(Bytes& bytes, uint32_t level) const {
        const size_t at = LevelAt(level);
        // Steps over the 4-byte count and clears 4 bytes a key. That fits the upper levels, which
        // hold bare keys; the last level has 8-byte entries.
        std::fill_n(bytes.begin() + long(at) + 4, 4 * ReadLe32(image.data() + at), 0);
    }
};

size_t Mismatches(KeyIndex& index, const std::vector<KeyIndexEntry>& entries) {
    size_t mismatches = 0;
    for (const auto& [key, value] : entries)
        mismatches += KeyIndexLookup(index, key, false) != value;
    return mismatches;
}

TEST(KeyIndexTest, UpperLevelsAreKeptFromOpeningAndLowerNodesRead) {
    const DeepIndex deep;
    IndexFile f(deep.image, 0);
    ASSERT_EQ(f.index.Levels(), 9u);
    EXPECT_EQ(f.index.CachedLevels(), 7u);

    Bytes changed = deep.image;
    // Wiping levels 0 to 6 in the file must change nothing, as they were kept at opening. Wiping
    // level 7 as well must spoil lookups, which shows that it is read from the file.
    for (uint32_t level = 0; level < 7; ++level) deep.ClearLevel(changed, level);
    f.root.WriteFile("\\k.idx", KeyText(changed));
    EXPECT_EQ(Mismatches(f.index, deep.entries), 0u);
    deep.ClearLevel(changed, 7);
    f.root.WriteFile("\\k.idx", KeyText(changed));
    EXPECT_GT(Mismatches(f.index, deep.entries), 0u);
}

// What lies beyond the bytes mapped at opening (the file grew) is read from
// the file.
TEST(KeyIndexTest, NodesPastTheMappedBytesAreReadFromTheFile) {
    const DeepIndex deep;
    // Cuts the image after 50000 of the 100000 entries of the last level: its count takes 4 bytes
    // and an entry 8. The file is made whole after opening, so the later entries can come from
    // nowhere but the file.
    const size_t half = deep.LevelAt(8) + 4 + 8 * 50000;
    IndexFile f(Bytes(deep.image.begin(), deep.image.begin() + long(half)), 0);
    f.root.WriteFile("\\k.idx", KeyText(deep.image));
    EXPECT_EQ(Mismatches(f.index, deep.entries), 0u);
}

TEST(KeyIndexTest, RangeLookupRemembersTheIntervalUpToTheNextKey) {
    const std::vector<KeyIndexEntry> entries = {{10, 1}, {20, 2}, {30, 3}, {40, 4}};
    const Bytes index = WriteKeyIndex(entries, {4, false, false, 0});
    IndexFile f(index, 0);
    EXPECT_EQ(KeyIndexLookup(f.index, 25, true), 2u);

    // Change the stored values behind the reader's back: lookups inside the
    // remembered interval [20, 30) still answer from memory, others read.
    Bytes changed = index;
    // The last 32 bytes are the four entries of 8 bytes. The keys stay, and each value, 4 bytes
    // into its entry, becomes 7.
    for (size_t at = changed.size() - 32; at < changed.size(); at += 8)
        StoreLe32(changed.data() + at + 4, 7);
    f.root.WriteFile("\\k.idx", KeyText(changed));
    EXPECT_EQ(KeyIndexLookup(f.index, 20, true), 2u);
    EXPECT_EQ(KeyIndexLookup(f.index, 29, true), 2u);
    // 30 lies just outside the half-open interval, so it is read and replaces what was remembered.
    // That is why 25, answered with 2 before, now gives 7.
    EXPECT_EQ(KeyIndexLookup(f.index, 30, true), 7u);
    EXPECT_EQ(KeyIndexLookup(f.index, 25, true), 7u);
}

// Replaces chunk 0 of a one-chunk compressed index by the deflated bytes of
// raw, fixing the closing offset.
Bytes WithChunk(Bytes index, const Bytes& raw) {
    const uint32_t levels = index[0];
    const size_t base = KeyIndex::kDescriptorBytes + 4 * size_t{levels};
    const size_t last =
        base + ReadLe32(index.data() + KeyIndex::kDescriptorBytes + 4 * (levels - 1));
    // The compressed level starts with its count, followed by the start of chunk 0 and then by the
    // closing offset. These chunk offsets count from the start of the index, not from the base.
    const uint32_t from = ReadLe32(index.data() + last + 4);
    // compressBound gives the upper limit for the buffer, and compress then sets size to the
    // length really used.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    index.resize(from);
    index.insert(index.end(), packed.begin(), packed.begin() + static_cast<long>(size));
    StoreLe32(index.data() + last + 8, static_cast<uint32_t>(index.size()));
    return index;
}

// A level that cannot be read in full answers 0 for all its keys, exact or by range, instead of
// giving part of the entries.
TEST(KeyIndexTest, UnreadableCompressedLevelsAnswerNothing) {
    const std::vector<KeyIndexEntry> entries = {{1, 11}, {2, 22}, {3, 33}};
    const Bytes good = WriteKeyIndex(entries, {4, true, false, 0});
    {
        IndexFile f(good, 0);
        EXPECT_EQ(KeyIndexLookup(f.index, 2, false), 22u);
    }
    // The chunk inflates to two entries though the level counts three: the
    // entries it does hold are not trusted either.
    Bytes shortRaw;
    // Two entries as little-endian words, key before value: 16 bytes where three entries need 24.
    for (uint32_t v : {1u, 11u, 2u, 22u}) {
        for (int i = 0; i < 4; ++i) shortRaw.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    struct Case {
        const char* name;
        Bytes image;
        bool buffers;
    };
    Bytes pastEnd = good;
    {
        const size_t last = KeyIndex::kDescriptorBytes + 4;
        // Moves the chunk's end one byte beyond the file.
        StoreLe32(pastEnd.data() + last + 8, static_cast<uint32_t>(good.size() + 1));
    }
    Bytes notZlib = good;
    // A zlib stream ends with a four-byte checksum. This byte lies in it, and the next one flipped
    // is the last byte of packed data before it.
    notZlib[notZlib.size() - 3] ^= 0xFF;
    notZlib[notZlib.size() - 5] ^= 0xFF;
    const Case cases[] = {
        {"no buffers", good, false},
        {"short chunk", WithChunk(good, shortRaw), true},
        {"chunk past the end of the file", pastEnd, true},
        {"damaged chunk", notZlib, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexFile f(c.image, 0, c.buffers);
        // Keys 1 and 2 are in the short chunk as well, and still must not be found.
        for (uint32_t key : {1u, 2u, 3u}) {
            EXPECT_EQ(KeyIndexLookup(f.index, key, false), 0u);
            EXPECT_EQ(KeyIndexLookup(f.index, key, true), 0u);
        }
    }
}

// Refused are a file that is not open, a null pointer, a file ending inside the offset table (12
// bytes, where the table runs from 11 to 15) and a descriptor that states zero levels. One index
// object goes through all of them and stays closed.
TEST(KeyIndexTest, OpenRefusesFilesWithoutADescriptor) {
    TempDeviceRoot root;
    root.WriteFile("\\short.idx", KeyText(Bytes(kTwoEntries.begin(), kTwoEntries.begin() + 12)));
    root.WriteFile("\\zero.idx", KeyText(Bytes(20, 0)));
    KeyIndex index;
    File closed;
    EXPECT_EQ(index.Open(&closed, 0), 0);
    EXPECT_EQ(index.Open(nullptr, 0), 0);
    for (const char* path : {"\\short.idx", "\\zero.idx"}) {
        File file;
        ASSERT_EQ(file.Open(path, File::kModeRead), File::kOk);
        EXPECT_EQ(index.Open(&file, 0), 0) << path;
        EXPECT_FALSE(index.IsOpen());
        // A lookup on a closed index is allowed and answers 0.
        EXPECT_EQ(KeyIndexLookup(index, 5, false), 0u);
    }
}

}  // namespace
