/*
 * Checks the reading side of a name index (NameIndex) against bytes worked out by hand, against
 * indexes built by NameIndexWriter and against a plain scan of the same names. A typical test
 * builds the bytes, wraps them in a source, opens the index at an offset and then sends texts
 * through Find, which bundles the outputs of Lookup into one Result. The source has to outlive the
 * lookups, because the index goes back to it for data after Open. Other tests feed far offsets,
 * cut-off bytes and a tree that loops, to pin down what a lookup does at its limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/NameIndex.h"
#include "support/TempDeviceRoot.h"
#include "tools/NameIndexWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Codes = std::vector<uint32_t>;

// Outputs of one lookup: ids holds the matching ids after scaling, next the characters that can
// follow the text, and added the return value, which counts those characters.
struct Result {
    // Starts at -1, which is no possible count, so a value that was not set stands out from "no
    // characters added".
    int added = -1;
    Codes next;
    uint32_t count = 0;
    Codes ids;
    // True when the lookup ends on an entry that ends a name, so nothing further branches off. The
    // text itself may still be shorter than that name, as "QR" is for "QRSTUV".
    bool complete = false;
};

// Ids come back as stored id × scale + id base, so id 3 with scale 17 and base 1000 gives 1051.
// force asks for the full id list even above the enumeration limit; charsOnly leaves the ids out
// but still delivers characters and count.
Result Find(NameIndex& index, std::string_view text, uint32_t scale, bool force = false,
            bool charsOnly = false) {
    Result r;
    // A marker that shows whether Lookup wrote the count: a failed lookup must turn it into 0,
    // while the compact form leaves 12345 standing.
    r.count = 12345;
    r.ids = {999};  // replaced by every lookup
    r.added = index.Lookup(text, &r.next, r.count, r.ids, r.complete, scale, force, charsOnly);
    return r;
}

// Names "A" (id 3), "AB" (id 1) and "AC" (id 2), UTF-8, enumeration limit 10,
// id base 1000, worked out by hand:
//   root at 14: one entry "A" (m 1) -> node at +8
//   node at 22: entries "\0" (m 0) -> +18, "B\0" -> +20, "C\0" -> +22
//   payloads at 40, 42, 44: the id sets {3}, {1}, {2}; {3} is the delta
//   codes 1 "1000", 1 "1000", 3 "10100" -> 11 05.
const Bytes kHandMadeIndex = {
    0x01, 0x0A, 0x12, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00,  // header
    0x01, 0x03, 0x00, 0x00, 0x01, 'A',  0x08, 0x00,                                      // root
    0x03, 0x03, 0x00, 0x00,                                                              // node
    0x00, 0x00, 0x12, 0x00,                                                              //  "\0"
    0x02, 'B',  0x00, 0x14, 0x00,                                                        //  "B\0"
    0x02, 'C',  0x00, 0x16, 0x00,                                                        //  "C\0"
    0x11, 0x05, 0x11, 0x01, 0x11, 0x09,                                                  // payloads
};

// Targets are distances from the start of the node that holds them: in the node at 22, "B\0" has
// 0x14 = 20 and so leads to 42. Payload bits fill each byte from the least significant end, so
// 1000 1000 gives 0x11 and the following 10100 gives 0x05.
TEST(NameIndexTest, HandMadeIndexIsReadAndReproduced) {
    NameIndexWriter writer(1, 10, 1000);
    writer.Add("AC", 2);
    writer.Add("A", 3);
    writer.Add("AB", 1);
    // The names were added out of order, so byte equality also shows that the result does not
    // depend on the order of the Add calls.
    EXPECT_EQ(writer.Build(), kHandMadeIndex);

    // The index lies inside a larger file.
    Bytes file(100 + kHandMadeIndex.size() + 30, 0xEE);
    // With the index starting at 100 between 0xEE filler, a position not counted from the base
    // offset would land in the wrong bytes.
    std::copy(kHandMadeIndex.begin(), kHandMadeIndex.end(), file.begin() + 100);
    MemoryNameIndexSource source(file.data(), file.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 100), 1);
    EXPECT_FALSE(index.IsCompact());
    EXPECT_EQ(index.CharWidth(), 1);
    EXPECT_EQ(index.EnumLimit(), 10);
    // 18 is the length of the node at 22 through 39, the longer of the two nodes; 2 is the length
    // of each payload.
    EXPECT_EQ(index.NodeSize(), 18u);
    EXPECT_EQ(index.PayloadSize(), 2u);
    EXPECT_EQ(index.IdBase(), 1000u);

    struct Case {
        const char* text;
        bool charsOnly;
        int added;
        Codes next;
        uint32_t count;
        Codes ids;  // id × 17 + 1000
        bool complete;
    };
    // "A" is a name and also a prefix, so it counts three ids yet offers only 'B' and 'C': the
    // "\0" entry ends a name and adds no character. "AD" fails inside a node and "ABC" runs on
    // past the end of a name; both give a count of 0.
    const Case cases[] = {
        {"", false, 1, {'A'}, 3, {1017, 1034, 1051}, false},
        {"A", false, 2, {'B', 'C'}, 3, {1017, 1034, 1051}, false},
        {"A", true, 2, {'B', 'C'}, 3, {}, false},
        {"AB", false, 0, {}, 1, {1017}, true},
        {"AC", true, 0, {}, 1, {}, true},
        {"AD", false, 0, {}, 0, {}, false},
        {"ABC", false, 0, {}, 0, {}, false},
        {"X", false, 0, {}, 0, {}, false},
        {"0", false, 0, {}, 0, {}, false},
    };
    for (const Case& c : cases) {
        const Result r = Find(index, c.text, 17, false, c.charsOnly);
        EXPECT_EQ(r.added, c.added) << c.text;
        EXPECT_EQ(r.next, c.next) << c.text;
        EXPECT_EQ(r.count, c.count) << c.text;
        EXPECT_EQ(r.ids, c.ids) << c.text;
        EXPECT_EQ(r.complete, c.complete) << c.text;
    }
}

TEST(NameIndexTest, ReadsFromAnOpenFile) {
    TempDeviceRoot root;
    std::string content(100, '\xEE');
    content.append(kHandMadeIndex.begin(), kHandMadeIndex.end());
    root.WriteFile("\\geo\\i.geo", content);

    File file;
    NameIndex index;
    // Open reports 0 for a source that is not open yet, and the same index object can be opened
    // again once the file is.
    EXPECT_EQ(index.Open(&file, 100), 0);  // not open yet
    ASSERT_EQ(file.Open("\\geo\\i.geo", File::kModeRead), File::kOk);
    ASSERT_EQ(index.Open(&file, 100), 1);
    // Taken before any lookup and used after the original has made some, so a copy must work on
    // its own over the same open file. Find needs a non-const index, hence the second copy below.
    const NameIndex copy = index;
    EXPECT_EQ(Find(index, "AB", 17).ids, Codes{1017});
    EXPECT_EQ(Find(index, "", 17).ids, (Codes{1017, 1034, 1051}));
    NameIndex again = copy;
    EXPECT_EQ(Find(again, "AC", 17).ids, Codes{1034});

    file.Close();
    // The index reads through the file on demand, so closing it makes a lookup that worked before
    // come back empty, with the markers in ids and count replaced.
    const Result closed = Find(index, "AB", 17);
    EXPECT_TRUE(closed.ids.empty());
    EXPECT_EQ(closed.count, 0u);
}

// Encodes code points as UTF-8, one to four bytes each, with no check for surrogates or values
// above U+10FFFF.
std::string Utf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9, the two bytes used in the short
            // label test below.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Turns a name into the text form of an index with the given char width: UTF-8 for 1, UTF-16LE for
// 2. The wide path narrows each code point to 16 bits without making surrogate pairs, so names
// must stay below U+10000.
std::string Units(std::u32string_view s, int width) {
    if (width == 1) return Utf8(s);
    return Utf16LeUnits(std::u16string(s.begin(), s.end()));
}

// The list mixes awkward cases: "Aare" has two ids, "Biel" and "Bienne" share id 6, and "Z" and
// "Aa" are names as well as prefixes. In UTF-8, "Ä" and "Î" share their first byte, as do "日" and
// "東", so a branch can fall inside a character while next must still list whole code points.
const std::vector<std::pair<std::u32string, int32_t>> kPlaces = {
    {U"Aarau", 1},       {U"Aarburg", 2}, {U"Aare", 3},        {U"Aare", 4},      {U"Bern", 5},
    {U"Biel", 6},        {U"Bienne", 6},  {U"Zürich", 7},      {U"Zug", 8},       {U"Zuoz", 9},
    {U"Ägeri", 10},      {U"Île", 11},    {U"日本", 12},       {U"日本橋", 13},   {U"東京", 14},
    {U"Zürichberg", 15}, {U"Z", 16},      {U"Bienenberg", 17}, {U"Ägerisee", 18}, {U"Aa", 19},
};

// Every prefix of every name finds exactly the names that begin with it,
// checked against a plain scan of the names, in both char widths.
TEST(NameIndexTest, LookupsAgreeWithAScanOfTheNames) {
    for (int width : {1, 2}) {
        NameIndexWriter writer(width, 3, 7);
        for (const auto& [name, id] : kPlaces) writer.Add(Units(name, width), id);
        const Bytes bytes = writer.Build();
        MemoryNameIndexSource source(bytes.data(), bytes.size());
        NameIndex index;
        ASSERT_EQ(index.Open(&source, 0), 1);

        // These texts miss at different depths: at the first character, or after a prefix that
        // does exist.
        std::set<std::u32string> texts = {U"", U"Q", U"Zx", U"Aarx", U"Bienz", U"日本x"};
        for (const auto& [name, id] : kPlaces) {
            for (size_t n = 0; n <= name.size(); ++n) texts.insert(name.substr(0, n));
            texts.insert(name + U"x");
        }
        for (const std::u32string& text : texts) {
            std::set<uint32_t> ids;
            std::set<uint32_t> next;
            for (const auto& [name, id] : kPlaces) {
                // The sets remove duplicates and sort, which is the form the index must return.
                // For "Bie" the scan finds ids 6, 6 and 17, so the expected ids are 25 and 58, the
                // count is 2 and the next characters are 'l' and 'n'.
                if (name.compare(0, text.size(), text) != 0 || name.size() < text.size()) continue;
                ids.insert(static_cast<uint32_t>(id) * 3 + 7);
                // A name equal to the text has no next character and contributes only its id.
                if (name.size() > text.size()) next.insert(name[text.size()]);
            }
            // Forced, because the limit of 3 would otherwise shorten the id lists of the larger
            // subtrees.
            const Result r = Find(index, Units(text, width), 3, true);
            const std::string label = "width " + std::to_string(width) + " text " + Utf8(text);
            EXPECT_EQ(r.ids, Codes(ids.begin(), ids.end())) << label;
            EXPECT_EQ(r.next, Codes(next.begin(), next.end())) << label;
            EXPECT_EQ(r.added, static_cast<int>(next.size())) << label;
            EXPECT_EQ(r.count, ids.size()) << label;
        }
    }
}

TEST(NameIndexTest, TextEndingInsideALabelOffersItsNextCharacterOnly) {
    NameIndexWriter writer(1, 10, 0);
    writer.Add("ABCDE", 1);
    writer.Add("ABCDF", 2);
    writer.Add("QRSTUV", 3);
    const Bytes bytes = writer.Build();
    MemoryNameIndexSource source(bytes.data(), bytes.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);
    // "ABCD" leads to a node; "QRSTUV\0" ends a name.
    Result r = Find(index, "AB", 1);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.next, Codes{'C'});
    EXPECT_EQ(r.ids, (Codes{1, 2}));
    EXPECT_EQ(r.count, 2u);
    EXPECT_FALSE(r.complete);
    // Only one name lies behind "QR", and its label runs to the end of the name, so the result is
    // complete although four characters are still to come. "AB" is not, because its label leads to
    // a node with two branches.
    r = Find(index, "QR", 1);
    EXPECT_EQ(r.next, Codes{'S'});
    EXPECT_EQ(r.ids, Codes{3});
    EXPECT_TRUE(r.complete);
}

TEST(NameIndexTest, LargeSubtreesGiveNameEndsAndTheSampleUnlessForced) {
    NameIndexWriter writer(1, 5, 0);
    writer.Add("K", 100);
    // Gives "Ka" to "Kt" the ids 1 to 20; together with "K" itself that makes 21 ids, well above
    // the limit of 5.
    for (int i = 0; i < 20; ++i) writer.Add(std::string("K") + static_cast<char>('a' + i), i + 1);
    const Bytes bytes = writer.Build();
    MemoryNameIndexSource source(bytes.data(), bytes.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);

    Result r = Find(index, "K", 1);
    EXPECT_EQ(r.count, 21u);
    EXPECT_EQ(r.added, 20);
    // Above the limit, ids holds those of names ending exactly at the text (100), followed by the
    // stored sample of five. The list as a whole is therefore not sorted, unlike the forced one
    // below.
    EXPECT_EQ(r.ids, (Codes{100, 1, 2, 3, 4, 5}));
    r = Find(index, "", 1);
    EXPECT_EQ(r.next, Codes{'K'});
    EXPECT_EQ(r.ids, (Codes{1, 2, 3, 4, 5}));

    r = Find(index, "K", 1, true);
    EXPECT_EQ(r.ids.size(), 21u);
    EXPECT_TRUE(std::is_sorted(r.ids.begin(), r.ids.end()));
    // charsOnly wins over force: no ids are listed, but the count stays exact.
    r = Find(index, "K", 1, true, true);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_EQ(r.count, 21u);
}

TEST(NameIndexTest, NodeWith256EntriesUsesTwoCountBytes) {
    NameIndexWriter writer(2, 255, 0);
    // Each character serves as its own id, so looking up U+01A5 must return 0x1A5.
    for (char16_t c = 0x100; c < 0x200; ++c) writer.Add(Utf16LeUnits(std::u16string(1, c)), c);
    const Bytes bytes = writer.Build();
    ASSERT_GT(bytes.size(), 16u);
    // The top bit of the first count byte announces a second one, and the remaining bits come high
    // part first: (0x81 & 0x7F) × 256 + 0x00 = 256.
    EXPECT_EQ(bytes[14], 0x81);
    EXPECT_EQ(bytes[15], 0x00);
    MemoryNameIndexSource source(bytes.data(), bytes.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);
    Result r = Find(index, "", 1, false, true);
    // The enumeration limit of 255 restricts ids only; all 256 next characters are delivered.
    EXPECT_EQ(r.added, 256);
    EXPECT_EQ(r.next.front(), 0x100u);
    EXPECT_EQ(r.next.back(), 0x1FFu);
    r = Find(index, Utf16LeUnits(u"\u01A5"), 1);
    EXPECT_EQ(r.ids, Codes{0x1A5});
}

// Names of 300 and 600 characters exceed the 255 that one length byte can express, and "é" doubles
// the byte count in UTF-8. A lookup must pass through the links of such a chain as if they were
// one label.
TEST(NameIndexTest, LongLabelsAreSplitIntoChains) {
    for (int width : {1, 2}) {
        const std::u32string a(300, U'a');
        NameIndexWriter writer(width, 10, 0);
        writer.Add(Units(a, width), 1);
        writer.Add(Units(a + U"b", width), 2);
        writer.Add(Units(std::u32string(600, U'\u00E9'), width), 3);
        const Bytes bytes = writer.Build();
        MemoryNameIndexSource source(bytes.data(), bytes.size());
        NameIndex index;
        ASSERT_EQ(index.Open(&source, 0), 1);
        EXPECT_EQ(Find(index, Units(a, width), 1).ids, (Codes{1, 2})) << width;
        EXPECT_EQ(Find(index, Units(a + U"b", width), 1).ids, Codes{2}) << width;
        // 280 characters end past anything a single label could cover, so the text stops inside a
        // chain and may offer just the one character that follows.
        Result r = Find(index, Units(a.substr(0, 280), width), 1);
        EXPECT_EQ(r.ids, (Codes{1, 2})) << width;
        EXPECT_EQ(r.next, Codes{'a'}) << width;
        r = Find(index, Units(std::u32string(600, U'\u00E9'), width), 1);
        EXPECT_EQ(r.ids, Codes{3}) << width;
        EXPECT_TRUE(r.complete);
        // One character more than the longest name must find nothing instead of matching its end.
        EXPECT_TRUE(Find(index, Units(std::u32string(601, U'\u00E9'), width), 1).ids.empty());
    }
}

TEST(NameIndexTest, ShortLabelTakesTheLengthOfItsUtf8Sequence) {
    // Root entry of length 0 holding the two-byte character U+00E9, which
    // ends a name with the id set {2}.
    const Bytes bytes = {0x01, 0x05, 0x09, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                         0x00, 0xC3, 0xA9, 0x09, 0x00, 0x11, 0x09};
    MemoryNameIndexSource source(bytes.data(), bytes.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);
    Result r = Find(index, "\xC3\xA9", 1);
    EXPECT_EQ(r.ids, Codes{2});
    EXPECT_EQ(r.count, 1u);
    EXPECT_TRUE(r.complete);
    r = Find(index, "", 1);
    EXPECT_EQ(r.next, Codes{0xE9});
    EXPECT_EQ(r.ids, Codes{2});
    // The literal is split because 'a' is a hex digit: written in one piece, it would be taken
    // into the \xA9 escape.
    EXPECT_TRUE(Find(index,
                     "\xC3\xA9"
                     "a",
                     1)
                    .ids.empty());
}

TEST(NameIndexTest, FarTargetsTakeFourBytes) {
    NameIndexWriter writer(1, 1, 0);
    // The two long id lists push the payload of "C" too far from the root for a 2-byte target,
    // which has 15 bits for the distance.
    for (int i = 0; i < 40000; ++i) {
        writer.Add("A", i * 5);
        writer.Add("B", i * 5 + 1);
    }
    writer.Add("C", 7);
    const Bytes bytes = writer.Build();
    // Root: count, subtree count, sample length and sample, then "A\0" and
    // "B\0" with 2-byte targets and "C\0" with a 4-byte one.
    MemoryNameIndexSource source(bytes.data(), bytes.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);
    Result r = Find(index, "C", 1);
    EXPECT_EQ(r.ids, Codes{7});
    r = Find(index, "B", 1);
    EXPECT_EQ(r.ids.size(), 40000u);
    // The last id added for "B" is 39999 × 5 + 1 = 199996.
    EXPECT_EQ(r.ids.back(), 199996u);
    const size_t sampleBytes = bytes[17];
    // Skips the 14-byte header, the four bytes ahead of the sample, the sample itself and two
    // entries of 1 length byte, 2 label bytes and 2 target bytes each.
    const size_t cEntry = 18 + sampleBytes + 2 * (1 + 2 + 2);
    ASSERT_EQ(bytes[cEntry], 2);
    ASSERT_EQ(bytes[cEntry + 1], 'C');
    // After the length byte and "C\0", the target begins at +3. The top bit of its second byte
    // marks the 4-byte form.
    EXPECT_NE(bytes[cEntry + 4] & 0x80, 0);
}

// A source of a few byte runs placed far apart in a large file.
class SparseSource : public NameIndexSource {
public:
    void Put(uint64_t offset, const Bytes& bytes) { runs_[offset] = bytes; }
    bool IsOpen() const override { return true; }
    // 512 MB, large enough for the target at 14 + 0x12345678 to lie inside the source.
    uint64_t Size() const override { return 0x20000000; }
    // A read gets data only from a run that contains its start offset; the rest of the buffer is
    // zero. A run that begins in the middle of the read is not picked up, so a structure has to be
    // stored as one run.
    size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t n) override {
        std::fill(buffer, buffer + n, 0);
        for (const auto& [at, bytes] : runs_) {
            if (offset >= at && offset < at + bytes.size()) {
                const size_t k = std::min<size_t>(n, at + bytes.size() - offset);
                std::copy_n(bytes.begin() + static_cast<long>(offset - at), k, buffer);
            }
        }
        return offset < Size() ? n : 0;
    }

private:
    std::map<uint64_t, Bytes> runs_;
};

// The first two bytes form the little-endian value 0x9234; without its top bit, the marker of the
// long form, that is the high half 0x1234. The next two, 78 56, give the low half 0x5678.
TEST(NameIndexTest, FourByteTargetIsDecodedMostSignificantBytesFirst) {
    // Root entry "Z\0" with target 34 92 78 56: the distance 0x12345678.
    SparseSource source;
    source.Put(0,
               {0x01, 0x05, 0x10, 0,    0,    0,   0x02, 0,    0,    0,    0,   0, 0, 0,  // header
                0x01, 0x01, 0x00, 0x00, 0x02, 'Z', 0x00, 0x34, 0x92, 0x78, 0x56});
    // The distance counts from the start of the root node at 14, not from the start of the index.
    source.Put(14 + 0x12345678, {0x11, 0x09});  // the id set {2}
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);
    const Result r = Find(index, "Z", 1);
    EXPECT_EQ(r.ids, Codes{2});
    EXPECT_TRUE(r.complete);
}

TEST(NameIndexTest, CompactAndSinglePayloadFormsIgnoreTheText) {
    // The compact form stores the first id most significant byte first, with the top bit of the
    // first byte as its marker, followed by the number of ids. 0x01 thus becomes 0x81.
    const Bytes compact = BuildCompactNameIndex(0x01020304, 3);
    EXPECT_EQ(compact, (Bytes{0x81, 0x02, 0x03, 0x04, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    MemoryNameIndexSource source(compact.data(), compact.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);
    EXPECT_TRUE(index.IsCompact());
    for (const char* text : {"", "anything"}) {
        const Result r = Find(index, text, 10, false, true);
        // The ids run on from the first in steps of the scale, here 10, and are listed even though
        // charsOnly is set.
        EXPECT_EQ(r.ids, (Codes{0x01020304, 0x0102030E, 0x01020318}));
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.count, 12345u);  // not written by the compact form
        EXPECT_EQ(r.added, 0);
    }

    const Bytes single = BuildSinglePayloadNameIndex({5, 1, 3}, 1, 100);
    MemoryNameIndexSource singleSource(single.data(), single.size());
    // Opening the same object again must replace everything kept from the compact index.
    ASSERT_EQ(index.Open(&singleSource, 0), 1);
    EXPECT_FALSE(index.IsCompact());
    const Result r = Find(index, "zzz", 2);
    // The ids were given unsorted and come back ascending: 1 × 2 + 100, 3 × 2 + 100 and 5 × 2 +
    // 100.
    EXPECT_EQ(r.ids, (Codes{102, 106, 110}));
    EXPECT_EQ(r.count, 3u);
    EXPECT_TRUE(r.complete);
}

TEST(NameIndexTest, UnusableSourcesAndTruncatedIndexesFindNothing) {
    NameIndex index;
    Result r = Find(index, "A", 1);
    EXPECT_EQ(r.added, 0);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_EQ(r.count, 0u);
    MemoryNameIndexSource closed(nullptr, 0);
    EXPECT_EQ(index.Open(&closed, 0), 0);
    // One byte short of the 14-byte header, so Open must refuse it.
    MemoryNameIndexSource shortHeader(kHandMadeIndex.data(), 13);
    EXPECT_EQ(index.Open(&shortHeader, 0), 0);

    // Every cut of the index either still answers correctly or finds nothing;
    // none reads outside the bytes it was given.
    for (size_t keep = 14; keep < kHandMadeIndex.size(); ++keep) {
        // A heap block of exactly the kept size lets a memory checker notice a read past the cut,
        // which the full array would hide.
        auto bytes = std::make_unique<uint8_t[]>(keep);
        std::copy_n(kHandMadeIndex.begin(), keep, bytes.get());
        MemoryNameIndexSource source(bytes.get(), keep);
        // Succeeds for each cut because the header is whole; the damage shows only during a
        // lookup. The index must be reopened here, as the source of the previous round is gone.
        ASSERT_EQ(index.Open(&source, 0), 1);
        for (const char* text : {"", "A", "AB", "AC"}) {
            for (bool force : {false, true}) {
                const Result cut = Find(index, text, 1, force);
                // An empty id list must not come with leftovers of a partial walk, so count and
                // added have to be 0 as well.
                if (cut.ids.empty()) {
                    EXPECT_EQ(cut.count, 0u) << keep << " " << text;
                    EXPECT_EQ(cut.added, 0) << keep << " " << text;
                }
            }
        }
    }
}

TEST(NameIndexTest, LoopsInDamagedTreesEnd) {
    // The root's only entry "A" leads back to the root itself.
    const Bytes looped = {0x01, 0x05, 0x08, 0,    0,    0,    0x02, 0,    0,   0,    0,
                          0,    0,    0,    0x01, 0x01, 0x00, 0x00, 0x01, 'A', 0x00, 0x00};
    MemoryNameIndexSource source(looped.data(), looped.size());
    NameIndex index;
    ASSERT_EQ(index.Open(&source, 0), 1);
    // A target of 0 means the distance from the root to itself, so collecting ids would go round
    // without end unless the walk is bounded. The next character is still known from the entry.
    Result r = Find(index, "", 1, true);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_EQ(r.next, Codes{'A'});
    // Each 'A' passes through the root once and uses up one character, so the descent ends with
    // the text; the collecting after it has to stop by itself.
    r = Find(index, "AAAAAAAA", 1, true);
    EXPECT_EQ(r.next, Codes{'A'});
}

TEST(NameIndexTest, CharCountStopsAtTheFirstZeroCharacter) {
    NameIndex index;
    MemoryNameIndexSource source(kHandMadeIndex.data(), kHandMadeIndex.size());
    ASSERT_EQ(index.Open(&source, 0), 1);
    // The length is passed explicitly, since a view made from a plain literal would already end at
    // the zero.
    EXPECT_EQ(index.CharCount(std::string_view("abc\0def", 7)), 3u);
    EXPECT_EQ(index.CharCount("abc"), 3u);
    EXPECT_EQ(index.CharCount(""), 0u);
    // Text after a 0 is not looked up.
    EXPECT_EQ(Find(index, std::string_view("AB\0Z", 4), 1).ids, Codes{1001});

    const Bytes wide = BuildSinglePayloadNameIndex({1}, 2, 0);
    MemoryNameIndexSource wideSource(wide.data(), wide.size());
    ASSERT_EQ(index.Open(&wideSource, 0), 1);
    // The units are 0x0061, 0x0100 and 0x0000. The zero low byte of the second must not end the
    // count; only a unit that is zero as a whole does.
    EXPECT_EQ(index.CharCount(std::string_view("a\0\0\x01\0\0", 6)), 2u);
    // Three bytes hold one whole 2-byte character; the odd byte left over is not counted.
    EXPECT_EQ(index.CharCount(std::string_view("a\0b", 3)), 1u);
}

}  // namespace
