#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "base/ByteOrder.h"
#include "base/SlotCache.h"
#include "mapdata/AttributeLayout.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/PackedGeometry.h"
#include "mapdata/TreeContainer.h"
#include "platform/memory.h"
#include "support/TempDeviceRoot.h"
#include "tools/ByteVarintWriter.h"
#include "tools/DeviceFile.h"
#include "tools/ObjectContainerWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two columns: the type (5 bits, gamma) and "speed" (4 bits, signed delta
// against the previous object). Two objects per group, coordinates shifted
// by 1, decoded sizes in 4-byte units.
ObjectContainerOptions HandMadeOptions() {
    ObjectContainerOptions o;
    o.sizeUnit = 4;
    o.coordShift = 1;
    o.groupSize = 2;
    o.columns = {{"", 5, kColumnGamma, false, {}}, {"speed", 4, kColumnSignedDelta, false, {}}};
    return o;
}

std::vector<WrittenObject> HandMadeObjects() {
    WrittenObject line{{2, 5}, {2, {{10, 20}, {14, 22}}, {}}};
    WrittenObject point{{1, 3}, {1, {{12, 24}}, {}}};
    WrittenObject parts{{4, 3}, {66, {}, {{2, {{40, 30}, {42, 30}}, {}}}}};
    return {line, point, parts};
}

// The record of those three objects, worked out from the layout by hand.
// Shifted points: group 0 (objects 0, 1) (5,10) (7,11) (6,12): origin (5,10),
// offsets up to (2,2), so 2 bits each; group 1 (object 2) (20,15) (21,15):
// origin (20,15), 1 bit for x, 0 for y. Base (5,10).
// Stream, least significant bit first (gamma: N ones, a zero, low N bits of
// v+1; delta: gamma of N, then the low N bits):
//   object 0: type g(2)=101, speed sign 0 + d(5)=10101, geometry g(2)=101,
//             count g(2)=101, points 00 00, 01 10                   23 bits
//   object 1: type g(1)=100, speed 3-5: sign 1 + d(2)=1001, g(1)=100,
//             g(1)=100, point 10 01                                 18 bits
//   object 2: type g(4)=11010, speed sign 0 + d(0)=0,
//             g(66)=1111110 110000, count g(1)=100, part g(2)=101,
//             g(2)=101, points 0, 1                                 31 bits
// 72 bits: 55 5B B0 CC 24 17 BF 21 AD.
// The decoded block takes 120 bytes; the last object's data (28 bytes) is
// written while only 5 stream bytes are read, so decoding in place needs
// 25 (body) + 99 = 124 bytes: 31 units.
const Bytes kHandMadeRecord = {
    0x1B, 0x00,                                      // L = 27
    0x03, 0x1F,                                      // 3 objects, 31 units
    0x05, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,  // base (5, 10)
    0x00, 0x00, 0x02, 0x02,                          // group 0: +0, +0, 2 and 2 bits
    0x0F, 0x05, 0x01, 0x00,                          // group 1: +15, +5, 1 and 0 bits
    0x55, 0x5B, 0xB0, 0xCC, 0x24, 0x17, 0xBF, 0x21, 0xAD,
};

// The directory of that container: 2 columns of 5 and 4 bits, descriptors
// (column 0, gamma) and (column 1, signed delta), one name.
const Bytes kHandMadeDirectory = {
    0x02, 0,    0,   0,   0x05, 0,    0,   0, 0x04, 0,    0, 0,  // widths
    0x02, 0,    0,   0,   0x00, 0x02, 0,   0, 0x01, 0x05, 0, 0,  // descriptors
    0x01, 0x05, 's', 'p', 'e',  'e',  'd',                       // names
};

// The decoded block as words (120 bytes; the padding half-word after the
// offset table is zero).
const std::vector<uint32_t> kHandMadeBlock = {
    3 | 124 << 12,  // size word
    10,
    20,
    14,
    24,
    0x6,  // group 0: bounds, types 1 and 2
    40,
    30,
    42,
    30,
    0x10,  // group 1: type 4
    8 | 30 << 16,
    44,  // offsets 8, 30, 44 (+ padding)
    0x502,
    0x202,
    10,
    20,
    14,
    22,  // type 2 speed 5; polyline of 2 points
    0x301,
    0x101,
    12,
    24,  // type 1 speed 3; point
    0x304,
    0x142,
    0x202,
    40,
    30,
    42,
    30,  // type 4 speed 3; 66 of one polyline
};

Bytes DecodeWith(ObjectContainer& c, uint32_t block, int* rc) {
    const int size = c.GetBlockSize(block);
    if (size < 0) {
        *rc = size;
        return {};
    }
    Bytes out(static_cast<size_t>(size));
    *rc = c.DecodeBlock(block, out.data(), out.size());
    return out;
}

TEST(ObjectContainerTest, HandMadeBlockDecodesAndIsReproducedByTheWriter) {
    Bytes record;
    ASSERT_TRUE(EncodeObjectBlock(HandMadeOptions(), HandMadeObjects(), record));
    EXPECT_EQ(record, kHandMadeRecord);

    ObjectContainerWriter writer(HandMadeOptions());
    ASSERT_EQ(writer.AddBlock(HandMadeObjects()), 1u);
    const Bytes file = writer.Finish();
    ASSERT_GE(file.size(), 200 + kHandMadeDirectory.size());
    EXPECT_EQ(Bytes(file.begin() + 200, file.begin() + 200 + kHandMadeDirectory.size()),
              kHandMadeDirectory);

    ObjectContainer c;
    ASSERT_EQ(c.OpenImage(file.data(), file.size()), 0);
    EXPECT_EQ(c.BlockCount(), 1u);
    EXPECT_EQ(c.ColumnNames(), (std::vector<std::string>{"typ_mm", "speed"}));
    EXPECT_EQ(c.Bounds(), (Rect{10, 20, 42, 30}));
    int rc = 0;
    const Bytes block = DecodeWith(c, 1, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(block.size(), 124u);
    std::vector<uint32_t> words(kHandMadeBlock.size());
    std::memcpy(words.data(), block.data(), words.size() * 4);
    EXPECT_EQ(words, kHandMadeBlock);
}

// --- Round trip over random containers -----------------------------------------

uint32_t Low(uint32_t v, uint32_t width) { return width >= 32 ? v : v & ((1u << width) - 1); }

WrittenGeometry RandomPointRecord(std::mt19937& rng, uint32_t shift, int32_t cx, int32_t cy) {
    static const uint32_t kTypes[] = {1, 2, 3, 5, 6};
    WrittenGeometry g;
    g.type = kTypes[rng() % 5];
    const int n = g.type == 1 ? 1 : static_cast<int>(rng() % 6);
    const int spread = 1 << (rng() % 20);
    for (int i = 0; i < n; ++i) {
        const int32_t x = cx + static_cast<int32_t>(rng() % spread) - spread / 2;
        const int32_t y = cy + static_cast<int32_t>(rng() % spread) - spread / 2;
        g.points.emplace_back(static_cast<int32_t>(static_cast<uint32_t>(x) >> shift << shift),
                              static_cast<int32_t>(static_cast<uint32_t>(y) >> shift << shift));
    }
    return g;
}

struct RandomContainer {
    ObjectContainerOptions options;
    std::vector<std::vector<WrittenObject>> blocks;
};

RandomContainer MakeRandomContainer(unsigned seed) {
    std::mt19937 rng(seed);
    RandomContainer rc;
    ObjectContainerOptions& o = rc.options;
    o.sizeUnit = 4u << (rng() % 3);
    o.coordShift = rng() % 4;
    o.groupSize = 1 + rng() % 20;
    o.fileIndex = rng() % 64;
    o.columns.push_back({"", 5, rng() % 2 ? kColumnGamma : kColumnDelta, false, {}});
    const int extra = static_cast<int>(rng() % 6);  // 0: a container of the type column alone
    for (int c = 0; c < extra; ++c) {
        static const uint32_t kCodes[] = {kColumnBit, kColumnGamma, kColumnDelta,
                                          kColumnSignedDelta};
        WrittenColumn col{"c" + std::to_string(c),
                          static_cast<uint32_t>(1 + rng() % 32),
                          kCodes[rng() % 4],
                          false,
                          {}};
        if (col.code == kColumnBit) col.width = 1 + rng() % 3;
        if (col.code != kColumnBit && rng() % 3 == 0) {
            col.lookup = true;
            for (int j = 0, n = 1 + static_cast<int>(rng() % 5); j < n; ++j) {
                col.lookupValues.push_back(Low(1 + rng(), col.width));
            }
        }
        o.columns.push_back(col);
    }
    const int blocks = 1 + static_cast<int>(rng() % 4);
    for (int b = 0; b < blocks; ++b) {
        std::vector<WrittenObject> objects(rng() % 70);
        if (b == 0 && seed % 5 == 0) objects.resize(256);  // a full block
        const int32_t cx = static_cast<int32_t>(rng() % 2000000) - 1000000;
        const int32_t cy = static_cast<int32_t>(rng() % 2000000) - 1000000;
        for (WrittenObject& obj : objects) {
            for (const WrittenColumn& col : o.columns) {
                uint32_t v;
                if (col.lookup) {
                    v = rng() % 4 == 0 ? 0 : col.lookupValues[rng() % col.lookupValues.size()];
                } else if (col.code == kColumnBit) {
                    v = rng() % 2;
                } else {
                    v = Low(rng() >> (rng() % 32), col.width);
                }
                obj.values.push_back(v);
            }
            obj.values[0] = rng() % 32;
            const unsigned shape = rng() % 8;
            if (shape == 0) {
                obj.geometry.type = rng() % 2 ? 66 : 67;
                for (int p = 0, n = static_cast<int>(rng() % 4); p < n; ++p) {
                    obj.geometry.parts.push_back(RandomPointRecord(rng, o.coordShift, cx, cy));
                }
            } else {
                obj.geometry = RandomPointRecord(rng, o.coordShift, cx, cy);
            }
        }
        rc.blocks.push_back(std::move(objects));
    }
    return rc;
}

std::vector<int32_t> RecordOf(const WrittenGeometry& g) {
    std::vector<int32_t> words;
    const bool parts = g.type == 66 || g.type == 67;
    words.push_back(static_cast<int32_t>(g.type | (parts ? g.parts.size() : g.points.size()) << 8));
    if (parts) {
        for (const WrittenGeometry& p : g.parts) {
            const std::vector<int32_t> sub = RecordOf(p);
            words.insert(words.end(), sub.begin(), sub.end());
        }
    } else {
        for (const auto& [x, y] : g.points) {
            words.push_back(x);
            words.push_back(y);
        }
    }
    return words;
}

uint32_t StoredValue(const WrittenColumn& col, uint32_t written) { return Low(written, col.width); }

void CheckBlock(const RandomContainer& rc, const std::vector<WrittenObject>& objects,
                const Bytes& block, const AttributeLayout& layout) {
    const ObjectContainerOptions& o = rc.options;
    ObjectBlockView view(block.data(), o.groupSize);
    ASSERT_EQ(view.ObjectCount(), objects.size());
    EXPECT_EQ(view.DecodedSize(), block.size());
    ASSERT_EQ(view.GroupCount(), (objects.size() + o.groupSize - 1) / o.groupSize);
    for (uint32_t g = 0; g < view.GroupCount(); ++g) {
        Rect expected;
        uint32_t mask = 0;
        bool first = true;
        for (size_t i = g * o.groupSize;
             i < std::min<size_t>(objects.size(), (g + 1) * o.groupSize); ++i) {
            mask |= 1u << objects[i].values[0];
            const std::vector<int32_t> rec = RecordOf(objects[i].geometry);
            const Rect r = GeometryRecordBounds(rec.data());
            if (r.IsEmpty()) continue;
            if (first)
                expected = r;
            else
                expected.Union(r);
            first = false;
        }
        const GroupEntry e = view.Group(g);
        EXPECT_EQ(e.typeMask, mask) << "group " << g;
        // The group rectangle holds the points and the group's origin.
        if (!first) {
            EXPECT_LE(e.bounds.x0, expected.x0);
            EXPECT_LE(e.bounds.y0, expected.y0);
            EXPECT_EQ(e.bounds.x1, expected.x1);
            EXPECT_EQ(e.bounds.y1, expected.y1);
        }
    }
    for (uint32_t i = 0; i < view.ObjectCount(); ++i) {
        const uint8_t* object = view.Object(i);
        ASSERT_GE(object, block.data() + BlockObjectsOffset(view.ObjectCount(), view.GroupCount()));
        ASSERT_LT(object, block.data() + block.size());
        const WrittenObject& w = objects[i];
        EXPECT_EQ(ObjectTypeOf(object), w.values[0]);
        for (size_t c = 0; c < o.columns.size(); ++c) {
            EXPECT_EQ(ReadAttributeBits(layout, object, static_cast<int32_t>(c)),
                      StoredValue(o.columns[c], w.values[c]))
                << "object " << i << " column " << c;
        }
        const std::vector<int32_t> expected = RecordOf(w.geometry);
        std::vector<int32_t> got(expected.size());
        const uint8_t* record = ObjectGeometryRecord(object);
        ASSERT_LE(record + got.size() * 4, block.data() + block.size());
        std::memcpy(got.data(), record, got.size() * 4);
        EXPECT_EQ(got, expected) << "object " << i;
    }
}

TEST(ObjectContainerTest, RandomContainersDecodeToTheObjectsWritten) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        const RandomContainer rc = MakeRandomContainer(seed);
        ObjectContainerWriter writer(rc.options);
        for (const auto& objects : rc.blocks) ASSERT_NE(writer.AddBlock(objects), 0u);
        const Bytes file = writer.Finish();

        ObjectContainer c;
        ASSERT_EQ(c.OpenImage(file.data(), file.size()), 0);
        ASSERT_EQ(c.BlockCount(), rc.blocks.size());
        EXPECT_EQ(c.FileIndex(), rc.options.fileIndex);
        EXPECT_EQ(c.ColumnNames().size(), rc.options.columns.size());
        const AttributeLayout layout(c.ColumnWidths(), c.FileIndex());
        for (uint32_t b = 1; b <= c.BlockCount(); ++b) {
            int code = 0;
            const Bytes block = DecodeWith(c, b, &code);
            ASSERT_EQ(code, 0) << "block " << b;
            CheckBlock(rc, rc.blocks[b - 1], block, layout);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(ObjectContainerTest, WriterSplitsObjectsIntoBlocksThatFit) {
    RandomContainer rc = MakeRandomContainer(7);
    std::vector<WrittenObject> many;
    for (int i = 0; i < 700; ++i)
        many.push_back(rc.blocks[0].empty() ? WrittenObject{{3}, {}}
                                            : rc.blocks[0][i % rc.blocks[0].size()]);
    ObjectContainerWriter writer(rc.options);
    const std::vector<uint32_t> blocks = writer.AddObjects(many);
    ASSERT_GE(blocks.size(), 3u);  // at most 256 objects a block
    const Bytes file = writer.Finish();
    ObjectContainer c;
    ASSERT_EQ(c.OpenImage(file.data(), file.size()), 0);
    size_t decoded = 0;
    for (uint32_t b : blocks) {
        int code = 0;
        const Bytes block = DecodeWith(c, b, &code);
        ASSERT_EQ(code, 0);
        decoded += ObjectBlockView(block.data(), rc.options.groupSize).ObjectCount();
    }
    EXPECT_EQ(decoded, many.size());
}

TEST(ObjectContainerTest, OpensFromAFileAndDecodesFromSeveralThreadsAtOnce) {
    const RandomContainer rc = MakeRandomContainer(12);
    ObjectContainerWriter writer(rc.options);
    for (int round = 0; round < 8; ++round) {
        for (const auto& objects : rc.blocks) ASSERT_NE(writer.AddBlock(objects), 0u);
    }
    TempDeviceRoot root;
    ASSERT_TRUE(WriteDeviceFile("\\eu\\roads.ldf", writer.Finish()));
    ObjectContainer c;
    ASSERT_EQ(c.Open("\\eu\\roads.ldf"), 0);
    const AttributeLayout layout(c.ColumnWidths(), c.FileIndex());
    std::vector<Bytes> results[2];
    // Block sizes come from the container's own reader, on one thread.
    std::vector<int> sizes;
    for (uint32_t b = 1; b <= c.BlockCount(); ++b) sizes.push_back(c.GetBlockSize(b));
    auto worker = [&](int t) {
        for (uint32_t b = 1; b <= c.BlockCount(); ++b) {
            Bytes out(static_cast<size_t>(sizes[b - 1]));
            if (c.DecodeBlock(b, out.data(), out.size()) != 0) out.clear();
            results[t].push_back(std::move(out));
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_EQ(results[0].size(), c.BlockCount());
    for (uint32_t i = 0; i < c.BlockCount(); ++i) {
        ASSERT_FALSE(results[0][i].empty());
        EXPECT_EQ(results[0][i], results[1][i]);
        CheckBlock(rc, rc.blocks[i % rc.blocks.size()], results[0][i], layout);
    }
}

// --- Header and directory checks ---------------------------------------------

uint32_t Sum117(const Bytes& b, size_t first, size_t end) {
    uint32_t s = 0;
    for (size_t i = first; i < end; ++i) s += b[i] * 117u;
    return s;
}

// Rewrites both header sums so that only the change under test counts.
void Reseal(Bytes& b) {
    StoreLe32(b.data() + 20, Sum117(b, 0, 20));
    StoreLe32(b.data() + 196, Sum117(b, 24, 196));
}

TEST(ObjectContainerTest, OpenRejectsDamagedHeadersAndDirectories) {
    ObjectContainerWriter writer(HandMadeOptions());
    writer.AddBlock(HandMadeObjects());
    const Bytes good = writer.Finish();
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        int code;
    };
    const Case cases[] = {
        {"short header", [](Bytes& b) { b.resize(150); }, kObjectContainerShortHeader},
        {"magic",
         [](Bytes& b) {
             b[0] = 'W';
             StoreLe32(b.data() + 196, Sum117(b, 24, 196));
         },
         kObjectContainerBadHeader},
        {"header sum", [](Bytes& b) { b[20] ^= 1; }, kObjectContainerBadHeader},
        {"mark",
         [](Bytes& b) {
             b[14] = 0xFD;
             Reseal(b);
         },
         kObjectContainerBadMark},
        {"version",
         [](Bytes& b) {
             b[18] = 2;
             Reseal(b);
         },
         kObjectContainerBadVersion},
        {"tail sum", [](Bytes& b) { b[40] ^= 0x10; }, kObjectContainerBadHeader},
        {"offset width 4",
         [](Bytes& b) {
             StoreLe32(b.data() + 52, 4);
             Reseal(b);
         },
         kObjectContainerBadDirectory},
        {"group size 0",
         [](Bytes& b) {
             StoreLe32(b.data() + 48, 0);
             Reseal(b);
         },
         kObjectContainerBadDirectory},
        {"shift 32",
         [](Bytes& b) {
             StoreLe32(b.data() + 44, 32);
             Reseal(b);
         },
         kObjectContainerBadDirectory},
        {"index end past the file",
         [](Bytes& b) {
             StoreLe32(b.data() + 60, static_cast<uint32_t>(b.size() + 1));
             Reseal(b);
         },
         kObjectContainerBadDirectory},
        {"directory cut short",
         [](Bytes& b) {
             StoreLe32(b.data() + 60, 210);
             Reseal(b);
         },
         kObjectContainerBadDirectory},
        {"type column not 5 bits", [](Bytes& b) { StoreLe32(b.data() + 204, 6); },
         kObjectContainerBadDirectory},
        {"column of 33 bits", [](Bytes& b) { StoreLe32(b.data() + 208, 33); },
         kObjectContainerBadDirectory},
        {"lookup table past the directory", [](Bytes& b) { StoreLe32(b.data() + 216, 0x00FFF800); },
         kObjectContainerBadDirectory},
        {"first record before the table", [](Bytes& b) { StoreLe32(b.data() + 231, 100); },
         kObjectContainerBadDirectory},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        ObjectContainer container;
        EXPECT_EQ(container.OpenImage(b.data(), b.size()), c.code) << c.what;
    }
    ObjectContainer missing;
    EXPECT_EQ(missing.Open("\\nowhere\\objects.ldf"), kObjectContainerOpenFailed);
}

// --- Damaged and invalid blocks ----------------------------------------------------

// A container of the hand-made layout whose single record is `record`.
Bytes ContainerWithRecord(const Bytes& record, ObjectContainerOptions options = HandMadeOptions()) {
    ObjectContainerWriter writer(options);
    writer.AddBlock(HandMadeObjects());
    Bytes file = writer.Finish();
    ObjectContainer c;
    c.OpenImage(file.data(), file.size());
    file.resize(c.RecordTableOffset() + 4);
    file.insert(file.end(), record.begin(), record.end());
    return file;
}

// A record with these prefix bytes and body (L computed).
Bytes Record(const Bytes& prefix, const Bytes& body) {
    const size_t length = prefix.size() + body.size();
    Bytes r = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    r.insert(r.end(), prefix.begin(), prefix.end());
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

Bytes HandMadeBody() { return Bytes(kHandMadeRecord.begin() + 4, kHandMadeRecord.end()); }

// A record of n copies of the hand-made objects' point.
Bytes Copies(size_t n) {
    const std::vector<WrittenObject> objects(n, HandMadeObjects()[1]);
    Bytes record;
    EXPECT_TRUE(EncodeOversizedBlockForTest(HandMadeOptions(), objects, record));
    return record;
}

// Our writer sizes a block so that each object's decoded data fits below the
// stream as it stood before that object. Other producers may size blocks as
// tightly as decoding point by point allows: a line of wide points is read at
// 62 bits a point while 8 bytes are written, so the whole line's room is
// only there once most of it has been read. Such a block must decode to the
// same objects, and one unit less must still be refused.
TEST(ObjectContainerTest, ABlockSizedAsTightlyAsPointByPointDecodingAllowsStillDecodes) {
    WrittenObject line{{2, 5}, {2, {}, {}}};
    for (int i = 0; i < 40; ++i) {
        const int32_t far = (i % 2 == 0 ? 1 : -1) * (1 << 30);
        line.geometry.points.emplace_back(far + 2 * i, -far + 4 * i);
    }
    Bytes written;
    ASSERT_TRUE(EncodeObjectBlock(HandMadeOptions(), {line}, written));
    RecordPrefix prefix;
    ASSERT_TRUE(ReadRecordPrefix(written.data() + 2, prefix));
    ASSERT_EQ(prefix.objects, 1u);
    const uint32_t writerUnits = prefix.sizeUnits;
    const Bytes body(written.begin() + 2 + static_cast<std::ptrdiff_t>(prefix.bytes),
                     written.end());

    // The objects end at byte 28 + 4 + 4 + 40 * 8 = 356 and the body (325
    // bytes) lies at the block's end; the last point is written once the
    // stream has been read up to its last byte, which keeps unread padding
    // bits: 360 bytes, 90 units, are the least. The writer asks for 168.
    constexpr uint32_t kTightUnits = 90;
    ASSERT_LT(kTightUnits, writerUnits);
    auto decode = [&](uint32_t units, int* rc) {
        Bytes head = {0x01};
        AppendByteVarint(head, units);
        const Bytes file = ContainerWithRecord(Record(head, body));
        ObjectContainer c;
        EXPECT_EQ(c.OpenImage(file.data(), file.size()), 0);
        return DecodeWith(c, 1, rc);
    };
    int rc = 0;
    const Bytes roomy = decode(writerUnits, &rc);
    ASSERT_EQ(rc, 0);
    const Bytes tight = decode(kTightUnits, &rc);
    ASSERT_EQ(rc, 0);
    // All but the size word agree, object by object and point by point.
    ASSERT_GE(roomy.size(), tight.size());
    const size_t used = BlockObjectsOffset(1, 1) + 4 + 4 + 8 * 40;
    EXPECT_TRUE(std::equal(tight.begin() + 4, tight.begin() + used, roomy.begin() + 4));
    decode(kTightUnits - 1, &rc);
    EXPECT_EQ(rc, kObjectContainerDamagedBlock);
}

TEST(ObjectContainerTest, DamagedBlocksAreRejectedWithoutWritingOutsideTheBuffer) {
    struct Case {
        const char* what;
        Bytes record;
        int code;
    };
    Bytes cutStream = HandMadeBody();
    cutStream.resize(cutStream.size() - 2);
    const Bytes groupsOnly(kHandMadeRecord.begin() + 4, kHandMadeRecord.begin() + 16);
    Bytes longLine = HandMadeBody();
    // The stream turns into one run of ones: no code ends inside it.
    std::fill(longLine.begin() + 16, longLine.end(), 0xFF);
    const Case cases[] = {
        {"the hand-made record", kHandMadeRecord, 0},
        {"256 objects", Copies(256), 0},
        // Whole and consistent but for the count: only that check refuses it.
        {"257 objects", Copies(257), kObjectContainerDamagedBlock},
        {"decoded size below what the objects need", Record({0x03, 0x1C}, HandMadeBody()),
         kObjectContainerDamagedBlock},
        {"decoded size below the record", Record({0x03, 0x04}, HandMadeBody()),
         kObjectContainerDamagedBlock},
        {"stream cut short", Record({0x03, 0x1F}, cutStream), kObjectContainerDamagedBlock},
        {"group list cut short", Record({0x7F, 0x1F}, groupsOnly), kObjectContainerDamagedBlock},
        {"length shorter than its varints",
         {0x01, 0x00, 0x03, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0},
         kObjectContainerDamagedBlock},
        {"damaged stream", Record({0x03, 0x1F}, longLine), kObjectContainerDamagedBlock},
    };
    for (const Case& c : cases) {
        const Bytes file = ContainerWithRecord(c.record);
        ObjectContainer container;
        ASSERT_EQ(container.OpenImage(file.data(), file.size()), 0) << c.what;
        const int size = container.GetBlockSize(1);
        // A guard zone after the buffer must stay untouched.
        Bytes out(static_cast<size_t>(std::max(size, 0)) + 64, 0xA5);
        const size_t given = static_cast<size_t>(std::max(size, 0));
        const int rc = container.DecodeBlock(1, out.data(), given);
        EXPECT_EQ(rc, c.code) << c.what;
        for (size_t i = given; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << c.what;
    }
}

TEST(ObjectContainerTest, InvalidColumnsAndGeometryTypesAndBlockNumbers) {
    // A value code of 1 is invalid.
    ObjectContainerWriter w1(HandMadeOptions());
    w1.AddBlock(HandMadeObjects());
    Bytes file = w1.Finish();
    file[200 + 21] = 0x01;  // column 1's descriptor: code 5 -> 1
    ObjectContainer c1;
    ASSERT_EQ(c1.OpenImage(file.data(), file.size()), 0);
    Bytes out(4096);
    EXPECT_EQ(c1.DecodeBlock(1, out.data(), out.size()), kObjectContainerBadColumn);
    // A column with no descriptor.
    file[200 + 20] = 0x07;  // the descriptor now names column 7
    ObjectContainer c2;
    ASSERT_EQ(c2.OpenImage(file.data(), file.size()), 0);
    EXPECT_EQ(c2.DecodeBlock(1, out.data(), out.size()), kObjectContainerBadColumn);

    struct GeometryCase {
        const char* what;
        WrittenGeometry geometry;
    };
    const GeometryCase geometries[] = {
        {"type 4", {4, {{2, 2}}, {}}},
        {"type 7", {7, {}, {}}},
        {"67 inside 66", {66, {}, {{67, {}, {}}}}},
    };
    for (const GeometryCase& g : geometries) {
        std::vector<WrittenObject> objects = HandMadeObjects();
        objects[1].geometry = g.geometry;
        ObjectContainerWriter w(HandMadeOptions());
        ASSERT_EQ(w.AddBlock(objects), 1u);
        const Bytes f = w.Finish();
        ObjectContainer c;
        ASSERT_EQ(c.OpenImage(f.data(), f.size()), 0);
        EXPECT_EQ(c.DecodeBlock(1, out.data(), out.size()), kObjectContainerBadGeometry) << g.what;
    }

    ObjectContainer c;
    const Bytes good = ContainerWithRecord(kHandMadeRecord);
    ASSERT_EQ(c.OpenImage(good.data(), good.size()), 0);
    EXPECT_EQ(c.GetBlockSize(0), kObjectContainerBadBlock);
    EXPECT_EQ(c.GetBlockSize(2), kObjectContainerBadBlock);
    EXPECT_EQ(c.GetBlockSize(0x7F000001), 124);  // the top byte is not part of the number
    EXPECT_EQ(c.DecodeBlock(0, out.data(), out.size()), kObjectContainerBadBlock);
    EXPECT_EQ(c.DecodeBlock(2, out.data(), out.size()), kObjectContainerBadBlock);
    EXPECT_EQ(c.DecodeBlock(1, nullptr, 0), kObjectContainerBadBlock);
    EXPECT_EQ(c.DecodeBlock(1, out.data(), 123), kObjectContainerDamagedBlock);  // buffer too small
    c.Close();
    EXPECT_EQ(c.DecodeBlock(1, out.data(), out.size()), kObjectContainerClosed);
}

TEST(ObjectContainerTest, LookupIndexesBeyondTheTableReadAsZero) {
    ObjectContainerOptions o = HandMadeOptions();
    o.columns[1] = {"kind", 16, kColumnGamma, true, {700, 800}};
    std::vector<WrittenObject> objects = HandMadeObjects();
    objects[0].values[1] = 800;
    objects[1].values[1] = 0;  // written as index 2, which the table lacks
    objects[2].values[1] = 700;
    ObjectContainerWriter w(o);
    ASSERT_EQ(w.AddBlock(objects), 1u);
    const Bytes f = w.Finish();
    ObjectContainer c;
    ASSERT_EQ(c.OpenImage(f.data(), f.size()), 0);
    int rc = 0;
    const Bytes block = DecodeWith(c, 1, &rc);
    ASSERT_EQ(rc, 0);
    ObjectBlockView view(block.data(), o.groupSize);
    const AttributeLayout layout(c.ColumnWidths(), 0);
    EXPECT_EQ(ReadAttributeBits(layout, view.Object(0), 1), 800u);
    EXPECT_EQ(ReadAttributeBits(layout, view.Object(1), 1), 0u);
    EXPECT_EQ(ReadAttributeBits(layout, view.Object(2), 1), 700u);
}

// An object of one attribute word and a one-word geometry record that ends
// just before an unreadable page, as the last object of a full block may.
TEST(ObjectContainerTest, AttributesAreReadWithinTheObjectsOwnWords) {
    const size_t page = VmPageSize();
    uint8_t* pages = static_cast<uint8_t*>(VmReserve(2 * page));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(VmCommit(pages, page));
    uint8_t* object = pages + page - 8;
    // type 3, word count 1 (bits 5-7 = 0), column 1 = 0xAB at bit 8,
    // column 2 = 0x1234 at bit 16; then a geometry word.
    StoreLe32(object, 3u | 0xABu << 8 | 0x1234u << 16);
    StoreLe32(object + 4, 0);
    const AttributeLayout layout({5, 8, 16}, 0);
    EXPECT_EQ(ReadAttributeBits(layout, object, 0), 3u);
    EXPECT_EQ(ReadAttributeBits(layout, object, 1), 0xABu);
    EXPECT_EQ(ReadAttributeBits(layout, object, 2), 0x1234u);
    // A layout wider than the object's words reads 0 past them.
    const AttributeLayout wider({5, 8, 16, 12}, 0);
    EXPECT_EQ(ReadAttributeBits(wider, object, 3), 0u);
    VmRelease(pages, 2 * page);
}

TEST(ObjectContainerTest, TheLargestGroupSizeMakesOneGroup) {
    ObjectContainerOptions o = HandMadeOptions();
    o.groupSize = 0xFFFFFFFFu;
    ObjectContainerWriter w(o);
    ASSERT_EQ(w.AddBlock(HandMadeObjects()), 1u);
    const Bytes f = w.Finish();
    ObjectContainer c;
    ASSERT_EQ(c.OpenImage(f.data(), f.size()), 0);
    int rc = 0;
    const Bytes block = DecodeWith(c, 1, &rc);
    ASSERT_EQ(rc, 0);
    ObjectBlockView view(block.data(), c.GroupSize());
    ASSERT_EQ(view.GroupCount(), 1u);
    EXPECT_EQ(view.Group(0).bounds, (Rect{10, 20, 42, 30}));
    EXPECT_EQ(view.Group(0).typeMask, 0x16u);
    EXPECT_EQ(ObjectTypeOf(view.Object(2)), 4u);
}

// The way a layer answers a rectangle: the tree names the blocks, the
// decoded groups and objects are filtered by bounds and type. Every object
// whose shape meets the rectangle must come out, and nothing else.
TEST(ObjectContainerTest, ContainerAndTreeTogetherAnswerRectangles) {
    std::mt19937 rng(21);
    ObjectContainerOptions o = HandMadeOptions();
    o.coordShift = 0;
    o.groupSize = 8;
    std::vector<WrittenObject> objects;
    for (int i = 0; i < 2000; ++i) {
        // Objects sorted roughly by area, as a compiler writes them.
        const int32_t cx = (i / 100) * 5000, cy = static_cast<int32_t>(rng() % 50000);
        WrittenObject obj{{static_cast<uint32_t>(rng() % 32), static_cast<uint32_t>(rng() % 16)},
                          {}};
        obj.geometry = RandomPointRecord(rng, 0, cx, cy);
        if (obj.geometry.type == 5 || obj.geometry.type == 6) obj.geometry.type = 2;
        objects.push_back(obj);
    }
    ObjectContainerWriter writer(o);
    ASSERT_FALSE(writer.AddObjects(objects).empty());
    const Bytes file = writer.Finish();
    const Bytes treeFile = WriteTreeContainer(writer.TreeEntries(), {256, kTreeLeafTypeMask, true});

    ObjectContainer c;
    ASSERT_EQ(c.OpenImage(file.data(), file.size()), 0);
    SlotCache nodes(32 * 512, 512);
    TreeContainer tree(c.FileIndex(), 0, &nodes);
    ASSERT_EQ(tree.OpenImage(treeFile.data(), treeFile.size()), 0);
    std::vector<Bytes> blocks(c.BlockCount() + 1);
    for (uint32_t b = 1; b <= c.BlockCount(); ++b) {
        int code = 0;
        blocks[b] = DecodeWith(c, b, &code);
        ASSERT_EQ(code, 0);
    }

    for (int q = 0; q < 100; ++q) {
        const int32_t x = static_cast<int32_t>(rng() % 100000),
                      y = static_cast<int32_t>(rng() % 50000);
        const Rect query{x, y, x + static_cast<int32_t>(rng() % 20000),
                         y + static_cast<int32_t>(rng() % 20000)};
        const uint32_t mask = q % 2 ? ~0u : static_cast<uint32_t>(rng());
        std::vector<uint32_t> hitBlocks;
        tree.Search(
            query, mask,
            [](uint32_t b, uint32_t, void* u) {
                static_cast<std::vector<uint32_t>*>(u)->push_back(b);
            },
            &hitBlocks);
        std::multiset<std::pair<uint32_t, uint32_t>> found;  // (type, name) of each object found
        for (uint32_t b : hitBlocks) {
            ObjectBlockView view(blocks[b].data(), o.groupSize);
            for (uint32_t g = 0; g < view.GroupCount(); ++g) {
                const GroupEntry e = view.Group(g);
                if ((e.typeMask & mask) == 0 || !e.bounds.Intersects(query)) continue;
                for (uint32_t i = g * o.groupSize;
                     i < std::min(view.ObjectCount(), (g + 1) * o.groupSize); ++i) {
                    const uint8_t* object = view.Object(i);
                    const Rect bounds = GeometryRecordBounds(
                        reinterpret_cast<const int32_t*>(ObjectGeometryRecord(object)));
                    if (((mask >> ObjectTypeOf(object)) & 1) == 0 || bounds.IsEmpty() ||
                        !bounds.Intersects(query))
                        continue;
                    found.insert({ObjectTypeOf(object), object[1] & 15u});
                }
            }
        }
        std::multiset<std::pair<uint32_t, uint32_t>> expected;
        for (const WrittenObject& obj : objects) {
            const std::vector<int32_t> rec = RecordOf(obj.geometry);
            const Rect bounds = GeometryRecordBounds(rec.data());
            if (((mask >> obj.values[0]) & 1) == 0 || bounds.IsEmpty() || !bounds.Intersects(query))
                continue;
            expected.insert({obj.values[0], obj.values[1]});
        }
        ASSERT_EQ(found, expected) << "query " << q;
    }
}

TEST(ObjectContainerTest, DecodingReadsTheFileTheContainerHoldsOpen) {
    TempDeviceRoot root;
    ObjectContainerWriter writer(HandMadeOptions());
    writer.AddBlock(HandMadeObjects());
    ASSERT_TRUE(WriteDeviceFile("\\roads.ldf", writer.Finish()));
    Bytes out(124);
    {
        ObjectContainer c;
        ASSERT_EQ(c.Open("\\roads.ldf"), 0);
        std::remove(root.HostPath("\\roads.ldf").c_str());
        // A decode shares the container's open file instead of opening the
        // path anew, so it reads the file the container was opened on.
        EXPECT_EQ(c.GetBlockSize(1), 124);
        EXPECT_EQ(c.DecodeBlock(1, out.data(), out.size()), 0);
    }
    // Once the container is gone, nothing holds the file.
    ObjectContainer again;
    EXPECT_NE(again.Open("\\roads.ldf"), 0);
}

TEST(ObjectContainerTest, AContainerWithoutBlocksOpensEmpty) {
    ObjectContainerWriter w(HandMadeOptions());
    const Bytes f = w.Finish();
    ObjectContainer c;
    ASSERT_EQ(c.OpenImage(f.data(), f.size()), 0);
    EXPECT_EQ(c.BlockCount(), 0u);
    EXPECT_EQ(c.GetBlockSize(1), kObjectContainerBadBlock);
}

}  // namespace
