// Readers of the routing graph's block files: graph data files ("GRAPH_DATA",
// ".g"), hierarchy files ("HMAP_DATA", ".m") and arc-flag files
// ("GFLAG_DATA"). A file is a header, a directory of chunks and the blocks;
// each block is stored on its own, plain or as a zlib stream, so that any
// block is read without touching the others.
//
// Opening verifies the whole file before anything is trusted: both header
// sums, magic, mark, version, the directory sum, the "SI" and "CP" chunks,
// and every index entry against the file size (block numbers 0..63 in data
// and flag files). A block read fills exactly the entry's unpacked size, or
// fails. Bad input is answered with a code of routing/GraphCodes.h, never a
// crash.
//
// Layout (little-endian). Common header, bytes 0..23: the container header
// of mapdata/ContainerHeader.h (magic over 14 bytes, mark 0xFFFE, version 3
// in the u16 at 18, the u16 at 16 ignored, headerSum of bytes 0..19).
//   graph data file, 64 bytes: 24 format code, 28 graph id, 32 bounds x0 y0
//     x1 y1 (i32), 48 block count (bit 31 set: 0), 52 not read, 56 directory
//     length, 60 directory sum;
//   hierarchy file, 52 bytes: 24 not read, 28 graph id, 32 not read, 36
//     block count, 40 not read, 44 directory length, 48 directory sum;
//   flag file, 48 bytes: 24 not read, 28 graph id, 32 block count, 36 not
//     read, 40 directory length, 44 directory sum.
// The directory sum is HeaderChecksum over header bytes 24 up to the sum
// field followed by every directory byte. The directory follows the header:
// chunks of a 2-byte tag, an i16 length and that many bytes. "SI" holds one
// entry per block: 40 bytes in data files (number, offset, stored first
// part, unpacked first part, stored both parts, unpacked both parts, bounds
// x0 y0 x1 y1), 16 bytes in the others (number or first index, offset,
// unpacked, stored). The first byte of "CP" is the method of every block:
// 0 stored, 1 zlib. A data block's second part follows its first part's
// stored bytes; with zlib each part is a stream of its own.
//
// Threads: a reader belongs to one thread at a time (the block cache calls
// it under its lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/File.h"
#include "mapdata/Rect.h"

enum class GraphFileKind { kData, kHierarchy, kFlags };

// One "SI" entry. Files with 16-byte entries have one part: first and total
// are equal and the bounds stay empty.
struct GraphBlockEntry {
    uint32_t number = 0;  // block number (0..63), or a hierarchy block's first index
    uint32_t offset = 0;  // file offset of the block
    uint32_t storedFirst = 0;
    uint32_t unpackedFirst = 0;
    uint32_t storedTotal = 0;
    uint32_t unpackedTotal = 0;
    Rect bounds;
};

// Storage methods of the "CP" chunk.
inline constexpr uint8_t kGraphMethodStored = 0;
inline constexpr uint8_t kGraphMethodZlib = 1;

class GraphFile {
public:
    GraphFile(const GraphFile&) = delete;
    GraphFile& operator=(const GraphFile&) = delete;
    virtual ~GraphFile() = default;

    // Opens and verifies the file at the UTF-8 device path. 0, or -101 (not
    // opened), -104 (short header, sums, directory, chunks or index outside
    // the file), -105 (magic or mark), -106 (version). After a failure the
    // reader holds nothing and reads answer -103.
    int Open(const std::string& path);

    bool IsOpen() const { return file_.IsOpen(); }
    GraphFileKind Kind() const { return kind_; }
    uint32_t GraphId() const { return graphId_; }
    // Entries of the "SI" chunk (0 before a successful open).
    int BlockCount() const { return static_cast<int>(entries_.size()); }
    // Entry i, 0 <= i < BlockCount().
    const GraphBlockEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    // The "CP" method byte (0 before a successful open).
    uint8_t Method() const { return method_; }
    // The header as read (its length depends on the kind).
    const std::vector<uint8_t>& Header() const { return header_; }

protected:
    explicit GraphFile(GraphFileKind kind) : kind_(kind) {}
    // Reads `unpacked` bytes of one part stored at `offset` in `stored`
    // bytes into `out`. 0, -103 or -104.
    int ReadPart(uint32_t offset, uint32_t stored, uint32_t unpacked, uint8_t* out);
    // Entry i when it exists, else null.
    const GraphBlockEntry* Find(int i) const;

    uint32_t formatCode_ = 0;
    Rect bounds_;

private:
    int Verify(const std::string& path);
    void Reset();

    GraphFileKind kind_;
    File file_;
    std::vector<uint8_t> header_;
    std::vector<uint8_t> directory_;
    std::vector<GraphBlockEntry> entries_;
    uint32_t graphId_ = 0;
    uint8_t method_ = 0;
};

// The nodes and edges of one graph, in up to 64 blocks of two parts each.
class GraphDataFile : public GraphFile {
public:
    GraphDataFile() : GraphFile(GraphFileKind::kData) {}

    // Below 0x80000 the graph uses the older node-record variant.
    uint32_t FormatCode() const { return formatCode_; }
    // {0, 0, -1, -1} until a file is open.
    const Rect& Bounds() const { return bounds_; }

    // Reads parts of block i (an index into the entries): bit 0 the first
    // part to buffer offset 0, bit 1 the second part behind the first part's
    // unpacked bytes. The buffer holds the unpacked size of what is asked
    // (both parts whenever bit 1 is given). 0, -103, or -104 (no such entry,
    // no part asked, a read or unpacking failure; the buffer may then be
    // partly written).
    int ReadBlock(int i, uint8_t* buffer, int parts);
};

// Tables of one graph that the route calculation reads block by block.
class GraphHierarchyFile : public GraphFile {
public:
    GraphHierarchyFile() : GraphFile(GraphFileKind::kHierarchy) {}
    // Reads block i into a buffer of its unpacked size. 0, -103 or -104.
    int ReadBlock(int i, uint8_t* buffer);
};

// The arc-flag words of one graph for one flag set.
class GraphFlagFile : public GraphFile {
public:
    GraphFlagFile() : GraphFile(GraphFileKind::kFlags) {}
    // Reads block i into a buffer of its unpacked size. 0, -103 or -104.
    int ReadBlock(int i, uint8_t* buffer);
};

// Where each kind keeps its header fields, and the size of its "SI" entries.
struct GraphFileLayout {
    std::string_view magic;
    size_t headerBytes;
    size_t countAt;
    size_t directoryLengthAt;
    size_t directorySumAt;
    size_t entryBytes;
};
const GraphFileLayout& GraphLayout(GraphFileKind kind);

// The offset of the data of the first chunk tagged `tag` in a directory of
// `size` bytes, or -1 when there is none (a directory of 4 bytes or fewer
// holds none). Never reads outside the `size` bytes; a chunk length that does not
// move forward ends the search.
long FindGraphChunk(const uint8_t* directory, size_t size, const char tag[2]);

// A reader of the given kind of graph file, not yet opened.
std::unique_ptr<GraphFile> MakeGraphFile(GraphFileKind kind);
