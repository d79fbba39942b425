// The routing graph file readers against files worked out by hand and files
// made by the graph file writer: what they accept, what they read, and the
// code each damage gets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "routing/GraphCodes.h"
#include "routing/GraphFile.h"
#include "support/TempDeviceRoot.h"
#include "tools/GraphFileWriter.h"

namespace {

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Le32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) AppendLe32(out, w);
    return out;
}

// Block i in full, whatever the kind.
int ReadWhole(GraphFile& file, int i, uint8_t* buffer) {
    // The casts hold only while Kind() agrees with the object's real class. Mask 3 asks a data
    // file for both parts, 1 being the first and 2 the second; the other readers take no mask.
    switch (file.Kind()) {
        case GraphFileKind::kData:
            return static_cast<GraphDataFile&>(file).ReadBlock(i, buffer, 3);
        case GraphFileKind::kHierarchy:
            return static_cast<GraphHierarchyFile&>(file).ReadBlock(i, buffer);
        case GraphFileKind::kFlags:
            break;
    }
    return static_cast<GraphFlagFile&>(file).ReadBlock(i, buffer);
}

int OpenBytes(GraphFile& file, const std::vector<uint8_t>& bytes) {
    // The path is a device path, so the caller must hold a TempDeviceRoot while the file is in
    // use. EXPECT is used because gtest's ASSERT macros do not compile in a function that returns
    // int.
    EXPECT_EQ(WriteWholeFile("\\g.bin", bytes.data(), bytes.size()), File::kOk);
    return file.Open("\\g.bin");
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    // The standard fixes what mt19937 yields for a seed, so the bytes are the same on each run.
    // They hardly compress, which keeps a long block's zlib stream long.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

}  // namespace

TEST(GraphFileTest, AHandMadeStoredGraphDataFileIsReadAndWrittenByteForByte) {
    // Graph 5, format 0x80000, bounds (1,2)-(3,4); one block, number 0, at
    // 64 + 49 = 113: first part 01 00 00 00, second part AA BB, stored.
    // headerSum: "GRAPH_DATA" (71+82+65+80+72+95+68+65+84+65 = 747) + FE FF
    //   (254+255) + version 3 = 1259; 1259 * 117 = 147303 = 0x00023F67.
    // Directory: "SI" 40 | entry, "CP" 1 | 0: 49 bytes. Its sum: header
    //   bytes 24..59 (8 + 5 + 1+2+3+4 + 1 + 49 = 73) plus directory bytes
    //   ('S'+'I' 156, 40, entry 0+113+4+4+6+6+10+20+30+40 = 233, 'C'+'P'
    //   147, 1, 0 = 577): 650 * 117 = 76050 = 0x00012912.
    const std::vector<uint8_t> expected = Concat({
        {'G', 'R', 'A', 'P', 'H', '_', 'D', 'A', 'T', 'A', 0, 0, 0, 0, 0xFE, 0xFF, 0, 0, 3, 0},
        Le32({0x23F67, 0x80000, 5, 1, 2, 3, 4, 1, 0, 49, 0x12912}),
        {'S', 'I', 40, 0},
        Le32({0, 113, 4, 4, 6, 6, 10, 20, 30, 40}),
        {'C', 'P', 1, 0, 0},
        {1, 0, 0, 0, 0xAA, 0xBB},
    });
    // 20 bytes of magic, mark and version plus eleven words make the 64-byte header; 49 bytes of
    // directory and 6 of block bring it to 119.
    ASSERT_EQ(expected.size(), 119u);

    GraphFileOptions options;
    options.graphId = 5;
    options.formatCode = 0x80000;
    options.bounds = Rect{1, 2, 3, 4};
    // The writer is held against the hand-made bytes first, and below the reader gets those same
    // bytes rather than the writer's output. An error shared by writer and reader therefore cannot
    // cancel itself out.
    EXPECT_EQ(WriteGraphFile(options, {{0, {1, 0, 0, 0}, {0xAA, 0xBB}, Rect{10, 20, 30, 40}}}),
              expected);

    TempDeviceRoot root;
    GraphDataFile file;
    ASSERT_EQ(OpenBytes(file, expected), 0);
    EXPECT_EQ(file.GraphId(), 5u);
    EXPECT_EQ(file.FormatCode(), 0x80000u);
    EXPECT_EQ(file.Bounds(), (Rect{1, 2, 3, 4}));
    ASSERT_EQ(file.BlockCount(), 1);
    EXPECT_EQ(file.Entry(0).bounds, (Rect{10, 20, 30, 40}));
    uint8_t block[6] = {};
    ASSERT_EQ(file.ReadBlock(0, block, 3), 0);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 6),
              (std::vector<uint8_t>{1, 0, 0, 0, 0xAA, 0xBB}));
}

TEST(GraphFileTest, AHandMadeZlibFlagFileIsReadAndWrittenByteForByte) {
    // Graph 5, one block "abc" as a zlib stream of deflate's stored kind:
    // 78 01 | final stored block 01, length 03 00, its complement FC FF |
    // 61 62 63 | Adler-32 of "abc" 02 4D 01 27: 14 bytes at 48 + 25 = 73.
    // headerSum: "GFLAG_DATA" 730 + 509 + 3 = 1242; * 117 = 145314 = 0x237A2.
    // Directory sum: header bytes 24..43 (5 + 1 + 25 = 31) plus directory
    //   (156 + 16 + 0+73+3+14 + 147 + 1 + 1 = 411): 442 * 117 = 51714 = 0xCA02.
    const std::vector<uint8_t> expected = Concat({
        {'G', 'F', 'L', 'A', 'G', '_', 'D', 'A', 'T', 'A', 0, 0, 0, 0, 0xFE, 0xFF, 0, 0, 3, 0},
        Le32({0x237A2, 0, 5, 1, 0, 25, 0xCA02}),
        {'S', 'I', 16, 0},
        Le32({0, 73, 3, 14}),
        {'C', 'P', 1, 0, 1},
        {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x02, 0x4D, 0x01, 0x27},
    });
    ASSERT_EQ(expected.size(), 87u);

    GraphFileOptions options;
    options.kind = GraphFileKind::kFlags;
    options.graphId = 5;
    options.method = kGraphMethodZlib;
    // Level 0 makes zlib store the bytes uncompressed, which is what lets the stream be worked out
    // by hand.
    options.zlibLevel = 0;
    EXPECT_EQ(WriteGraphFile(options, {{0, {'a', 'b', 'c'}, {}, {}}}), expected);

    TempDeviceRoot root;
    GraphFlagFile file;
    ASSERT_EQ(OpenBytes(file, expected), 0);
    ASSERT_EQ(file.BlockCount(), 1);
    EXPECT_EQ(file.Method(), kGraphMethodZlib);
    char block[3] = {};
    ASSERT_EQ(file.ReadBlock(0, reinterpret_cast<uint8_t*>(block)), 0);
    EXPECT_EQ(std::string(block, 3), "abc");
}

TEST(GraphFileTest, WrittenFilesOfEveryKindAndMethodReadBackBlockByBlock) {
    // The second block is random and larger than one 4096-byte input piece,
    // so its zlib stream is fed in several rounds; "CP" comes first and an
    // unknown chunk sits between, which the reader must pass over.
    const std::vector<uint8_t> big = RandomBytes(9000, 7);
    for (GraphFileKind kind :
         {GraphFileKind::kData, GraphFileKind::kHierarchy, GraphFileKind::kFlags}) {
        for (uint8_t method : {kGraphMethodStored, kGraphMethodZlib}) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << static_cast<int>(kind) << " method " << int{method});
            const bool data = kind == GraphFileKind::kData;
            // The numbers are not ascending and entries are compared by position, so writer and
            // reader must keep the order given. 63 is accepted where the damage test below sees 64
            // refused; a hierarchy file takes 512.
            std::vector<GraphWriterBlock> blocks = {
                {3,
                 {4, 0, 0, 0, 9, 9, 9},
                 data ? std::vector<uint8_t>{7, 7, 7, 7, 7} : std::vector<uint8_t>{},
                 {}},
                {kind == GraphFileKind::kHierarchy ? 512u : 63u, {0, 0, 0, 0}, {}, {}},
                {1, big, data ? RandomBytes(5000, 8) : std::vector<uint8_t>{}, {}},
            };
            GraphFileOptions options;
            options.kind = kind;
            options.graphId = 300;
            options.method = method;
            options.minor = 0x1234;  // not checked
            options.chunkOrder = {"CP", "XY", "SI"};
            options.extraChunks = {{"XY", {1, 2, 3}}};
            TempDeviceRoot root;
            std::unique_ptr<GraphFile> file = MakeGraphFile(kind);
            ASSERT_EQ(OpenBytes(*file, WriteGraphFile(options, blocks)), 0);
            EXPECT_EQ(file->GraphId(), 300u);
            ASSERT_EQ(file->BlockCount(), 3);
            for (int i = 0; i < 3; ++i) {
                const GraphWriterBlock& b = blocks[static_cast<size_t>(i)];
                std::vector<uint8_t> whole = Concat({b.first, b.second});
                EXPECT_EQ(file->Entry(i).number, b.number);
                EXPECT_EQ(file->Entry(i).unpackedFirst, b.first.size());
                // ReadBlock is given no buffer size, so a total that differs from the block must
                // stop the test before the buffer is handed over.
                ASSERT_EQ(file->Entry(i).unpackedTotal, whole.size());
                std::vector<uint8_t> buffer(whole.size() + 1, 0xEE);
                ASSERT_EQ(ReadWhole(*file, i, buffer.data()), 0);
                EXPECT_EQ(buffer.back(), 0xEE) << "wrote past the block";
                buffer.pop_back();
                EXPECT_EQ(buffer, whole);
                if (data) {
                    // Completing a first part gives the same bytes as one read.
                    std::vector<uint8_t> parts(whole.size(), 0);
                    auto& graph = static_cast<GraphDataFile&>(*file);
                    // Both calls get the start of the buffer; mask 2 places its bytes behind the
                    // first part by itself. For block number 3 the first call fills bytes 0 to 6
                    // and the second 7 to 11.
                    ASSERT_EQ(graph.ReadBlock(i, parts.data(), 1), 0);
                    ASSERT_EQ(graph.ReadBlock(i, parts.data(), 2), 0);
                    EXPECT_EQ(parts, whole);
                }
            }
        }
    }
}

TEST(GraphFileTest, DamagedFilesAreRefusedWithTheCodeOfTheFailingCheck) {
    GraphFileOptions options;
    options.graphId = 2;
    // Word 56 holds the directory length: 4 + 2 * 40 for "SI" and 4 + 1 for "CP" make 89. The
    // patches below write at fixed offsets, so this layout has to hold for each case to hit the
    // field it names.
    const std::vector<uint8_t> good =
        WriteGraphFile(options, {{4, {0, 0, 0, 0, 1, 2}, {3, 4}, {}}, {5, {0, 0, 0, 0}, {}, {}}});
    // Offsets: header 64, "SI" at 64 (entries from 68, 40 bytes each), "CP"
    // at 148, its method byte at 152, blocks from 153.
    ASSERT_EQ(ReadLe32(good.data() + 56), 89u);
    GraphFileOptions hierarchy = options;
    hierarchy.kind = GraphFileKind::kHierarchy;
    GraphFileOptions noCp = options;
    noCp.chunkOrder = {"SI"};
    GraphFileOptions noSi = options;
    noSi.chunkOrder = {"CP"};
    GraphFileOptions stuck = options;
    // The empty "XY" chunk comes first so that its length field lies at 64 + 2 = 66, where a case
    // below writes 0xFFFC. Read as -4, that cancels the 4-byte chunk head, and a search that
    // followed it would never advance.
    stuck.chunkOrder = {"XY", "SI", "CP"};
    stuck.extraChunks = {{"XY", {}}};

    using Patch = std::function<void(std::vector<uint8_t>&)>;
    auto set32 = [](size_t at, uint32_t v) -> Patch {
        return [=](std::vector<uint8_t>& b) { StoreLe32(b.data() + at, v); };
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Patch patch;
        // Whether the sums are computed anew after the patch, so that the damage gets past them to
        // the check the case is about. It is false where a sum or the file's length is itself the
        // damage, and for unpatched files.
        bool reseal;
        int code;
    };
    // Word 16 has the minor number in its low half and the version in its high half, so 3 there
    // means version 0. The first entry starts at 68: number, offset, 6 and 6 for the first part, 8
    // and 8 for both parts. A 3 at 84 thus falls below the first part's 6. "SI" holds two entries,
    // one fewer than a count of 3 needs.
    const std::vector<Case> cases = {
        {"empty file", {}, nullptr, false, kGraphDamaged},
        {"cut inside the header", good, [](auto& b) { b.resize(40); }, false, kGraphDamaged},
        {"header sum", good, set32(20, 1), false, kGraphDamaged},
        {"a hierarchy file", WriteGraphFile(hierarchy, {{0, {0, 0, 0, 0}, {}, {}}}), nullptr, false,
         kGraphWrongKind},
        {"magic padding", good, [](auto& b) { b[12] = 'X'; }, true, kGraphWrongKind},
        {"mark", good, [](auto& b) { b[14] = 0xFF; }, true, kGraphWrongKind},
        {"version 3 in the low half only", good, set32(16, 3), true, kGraphWrongVersion},
        {"version 4", good, set32(16, 0x40000), true, kGraphWrongVersion},
        {"directory sum", good, set32(60, 0), false, kGraphDamaged},
        {"directory beyond the file", good, set32(56, 0x10000000), true, kGraphDamaged},
        {"directory cut", good, [](auto& b) { b.resize(100); }, false, kGraphDamaged},
        {"no CP chunk", WriteGraphFile(noCp, {{4, {0, 0, 0, 0}, {}, {}}}), nullptr, false,
         kGraphDamaged},
        {"no SI chunk", WriteGraphFile(noSi, {{4, {0, 0, 0, 0}, {}, {}}}), nullptr, false,
         kGraphDamaged},
        {"a chunk length going back", WriteGraphFile(stuck, {{4, {0, 0, 0, 0}, {}, {}}}),
         [](auto& b) { StoreLe16(b.data() + 66, 0xFFFC); }, true, kGraphDamaged},
        {"more blocks than SI holds", good, set32(48, 3), true, kGraphDamaged},
        {"block number 64", good, set32(68, 64), true, kGraphDamaged},
        {"block offset beyond the file", good, set32(72, 0xFFFFFF00), true, kGraphDamaged},
        {"unpacked size beyond the file", good, set32(88, 1000), true, kGraphDamaged},
        {"both parts smaller than the first", good, set32(84, 3), true, kGraphDamaged},
    };
    TempDeviceRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes;
        if (c.patch) c.patch(bytes);
        if (c.reseal) ResealGraphFile(bytes, GraphFileKind::kData);
        GraphDataFile file;
        EXPECT_EQ(OpenBytes(file, bytes), c.code);
        // A refused file must leave the object as if never opened: no blocks, and reads answered
        // with the code for a closed file.
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.BlockCount(), 0);
        uint8_t buffer[8];
        EXPECT_EQ(file.ReadBlock(0, buffer, 3), kGraphNotOpen);
    }
    GraphDataFile file;
    EXPECT_EQ(file.Open("\\missing.g"), kGraphOpenFailed);
    EXPECT_EQ(file.Bounds(), Rect{});
}

TEST(GraphFileTest, ABlockThatDoesNotUnpackToItsIndexedSizeFailsTheRead) {
    GraphFileOptions options;
    options.kind = GraphFileKind::kFlags;
    options.method = kGraphMethodZlib;
    const std::vector<uint8_t> block = RandomBytes(6000, 3);
    const std::vector<uint8_t> good = WriteGraphFile(options, {{0, block, {}, {}}});
    // The single 16-byte entry: number at 52, offset 56, unpacked 60, stored 64.
    const uint32_t stored = ReadLe32(good.data() + 64);
    // The stream must need a second input piece of 4096 bytes, so that the cut below falls behind
    // the first one.
    ASSERT_GT(stored, 4096u);
    auto set32 = [](size_t at, uint32_t v) {
        return [=](std::vector<uint8_t>& b) { StoreLe32(b.data() + at, v); };
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
    };
    // The stream yields 6000 bytes, so an index of 6100 leaves 100 unfilled and one of 5999 has a
    // byte left over. Cutting 10 bytes removes the 4-byte Adler-32 and the six bytes before it.
    // The directory ends at 48 + 25 = 73: byte 72 is the method, byte 80 the eighth of the stream.
    const std::vector<Case> cases = {
        // Used to report success with the end of the buffer never written.
        {"the stream ends before the indexed size", set32(60, 6100)},
        {"the stream unpacks to more than the index", set32(60, 5999)},
        {"the stored size cuts the stream", set32(64, stored - 10)},
        {"the stream is damaged", [](auto& b) { b[80] ^= 0xFF; }},
        {"an unknown method", [](auto& b) { b[72] = 2; }},
    };
    TempDeviceRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.patch(bytes);
        ResealGraphFile(bytes, GraphFileKind::kFlags);
        GraphFlagFile file;
        // Open accepts each of them, the unknown method included: the sums are renewed, and the
        // damage only shows when the block is unpacked.
        ASSERT_EQ(OpenBytes(file, bytes), 0);
        std::vector<uint8_t> buffer(file.Entry(0).unpackedTotal);
        EXPECT_EQ(file.ReadBlock(0, buffer.data()), kGraphDamaged);
    }
    GraphFlagFile file;
    ASSERT_EQ(OpenBytes(file, good), 0);
    std::vector<uint8_t> buffer(block.size());
    EXPECT_EQ(file.ReadBlock(1, buffer.data()), kGraphDamaged) << "no such entry";
    ASSERT_EQ(file.ReadBlock(0, buffer.data()), 0);
    EXPECT_EQ(buffer, block);
}

TEST(GraphFileTest, ChunksAreFoundOnlyInsideTheDirectory) {
    struct Case {
        const char* what;
        std::vector<uint8_t> directory;
        // Where the chunk's contents start, behind its 4-byte head, or -1 when it is not found.
        long si;
    };
    // In the second case "CP" takes 4 + 1 bytes, so the "SI" head is at 5 and its contents at 9.
    // The two cases with a bad length have 9 bytes, enough for the "SI" head at 4 to be read, so
    // their -1 comes from the length alone: 0x10 would lead to 4 + 16 = 20.
    const std::vector<Case> cases = {
        {"first chunk", {'S', 'I', 0, 0, 'C', 'P', 1, 0, 0}, 4},
        {"behind another", {'C', 'P', 1, 0, 0, 'S', 'I', 1, 0, 9}, 9},
        {"exactly four bytes", {'S', 'I', 0, 0}, -1},
        {"shorter than a chunk head", {'S', 'I'}, -1},
        {"a length of -4 stays in place", {'X', 'Y', 0xFC, 0xFF, 'S', 'I', 0, 0, 0}, -1},
        {"a length past the end", {'X', 'Y', 0x10, 0, 'S', 'I', 0, 0, 0}, -1},
        // A chunk head starting in the last four bytes is never read.
        {"an empty last chunk", {'X', 'Y', 0, 0, 'S', 'I', 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindGraphChunk(c.directory.data(), c.directory.size(), "SI"), c.si);
    }
}
