// Map object containers: blocks of up to 256 map objects, each stored as one
// bit-coded record and decoded on demand into an ObjectBlock.
//
// File layout (little-endian): a 200-byte header (the common container
// header, then the fields below, then a tailSum over bytes 24..195); from
// byte 200 the directory (columns, their descriptors and lookup tables, the
// column names), then one u32 file offset per block, then the records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/ContainerFile.h"
#include "mapdata/Rect.h"

// Results of the container operations.
enum ObjectContainerCode : int {
    kObjectContainerOpenFailed = -8,
    kObjectContainerShortHeader = -9,
    kObjectContainerBadDirectory = -10,  // also header fields that no reader can use
    kObjectContainerBadHeader = -11,     // checksum, magic or tailSum
    kObjectContainerBadMark = -12,
    kObjectContainerBadVersion = -13,
    kObjectContainerClosed = -14,
    kObjectContainerBadBlock = -15,  // block number out of range, or no buffer
    kObjectContainerDecodeOpenFailed = -16,
    kObjectContainerSeekFailed = -17,
    kObjectContainerShortRead = -18,
    kObjectContainerBadColumn = -19,  // column without descriptor, or invalid value code
    kObjectContainerBadGeometry = -20,
    // The record contradicts itself or does not fit the decoded size (or the
    // caller's buffer): it would write outside the block, overtake its own
    // input, or hand out object ids that are not unique.
    kObjectContainerDamagedBlock = -21,
};

// Whether a decode result says the block's data can never be decoded (a
// bad block number, a record cut short, bad columns, geometry or lengths),
// as opposed to a file that could not be opened or positioned this time.
inline bool IsDamagedBlockCode(int code) {
    return code == kObjectContainerBadBlock || code == kObjectContainerShortRead ||
           code == kObjectContainerBadColumn || code == kObjectContainerBadGeometry ||
           code == kObjectContainerDamagedBlock;
}

// How a column's values are read from the object stream (bits 8-10 of its
// descriptor).
enum ColumnValueCode : uint32_t {
    kColumnBit = 0,          // one bit
    kColumnGamma = 2,        // Elias gamma
    kColumnDelta = 3,        // Elias delta
    kColumnSignedDelta = 5,  // sign bit and Elias delta, relative to the previous object
};

struct ColumnDescriptor {
    bool present = false;
    uint32_t word = 0;  // as stored: column, code, lookup flag, lookup count
    std::vector<uint32_t> lookup;

    uint32_t Column() const { return word & 0xFFu; }
    uint32_t Code() const { return (word >> 8) & 7u; }
    bool HasLookup() const { return (word >> 11) & 1u; }
    uint32_t LookupCount() const { return word >> 12; }

    static uint32_t MakeWord(uint32_t column, uint32_t code, bool lookup, uint32_t lookupCount) {
        return (column & 0xFFu) | (code & 7u) << 8 | (lookup ? 1u : 0u) << 11 | lookupCount << 12;
    }
};

// What decoding a record needs of its container.
struct ObjectBlockFormat {
    uint32_t coordShift = 0;
    uint32_t groupSize = 1;
    std::vector<uint32_t> columnWidths;     // bits per column; column 0 is the 5-bit type
    std::vector<ColumnDescriptor> columns;  // by column number, as many as columnWidths
};

// The widest packing of an object's attributes: the 3-bit word count holds
// words - 1.
inline constexpr uint32_t kMaxAttributeWords = 8;

// Decodes a block whose record body (the bytes after the two varints) lies in
// the last bodyBytes of out[0, decodedSize). Writes the ObjectBlock forwards
// from out, never past decodedSize and never over input still to be read.
// 0 or a negative ObjectContainerCode; on failure the block is incomplete.
int DecodeBlockInPlace(const ObjectBlockFormat& format, uint32_t objectCount, uint8_t* out,
                       size_t decodedSize, size_t bodyBytes);

// The two varints at the start of a record: object count (low 12 bits) and
// decoded size in size units. False when the 4 bytes do not hold both.
struct RecordPrefix {
    uint32_t objects = 0;
    uint32_t sizeUnits = 0;
    size_t bytes = 0;  // bytes the two varints occupy
};
bool ReadRecordPrefix(const uint8_t* fourBytes, RecordPrefix& prefix);

class ObjectContainer {
public:
    static constexpr size_t kHeaderBytes = 200;
    static constexpr int16_t kVersion = 3;

    ObjectContainer() = default;
    ObjectContainer(const ObjectContainer&) = delete;
    ObjectContainer& operator=(const ObjectContainer&) = delete;

    // Opens the file, checks its header and reads the directory.
    int Open(const std::string& path);
    // The same over a file image in memory, which must outlive the container.
    int OpenImage(const uint8_t* bytes, size_t size);
    // Marks the container closed: later decodes answer kObjectContainerClosed.
    void Close();

    // Decoded size in bytes of block k (counted from 1; bits 24-31 ignored).
    int GetBlockSize(uint32_t block);
    // Whether an object of block k may reach `rect`: false only when, as far
    // as the block's group headers tell (a group's origin and field widths
    // bound where its points can lie), no group reaches it. Reads the first
    // bytes of the block's record; true whenever they cannot tell. A query
    // of `rect` need not decode a block that cannot reach it.
    bool BlockMayReach(uint32_t block, const Rect& rect);
    // Decodes block k into out, which holds outSize bytes (at least the
    // block's decoded size). The pages under the block, up to outSize, are
    // brought in first: a buffer of whole pages takes one call for them.
    // Opens its own reader, so several threads may decode blocks of one
    // container at once.
    int DecodeBlock(uint32_t block, uint8_t* out, size_t outSize) const;

    const Rect& Bounds() const { return bounds_; }
    uint32_t SizeUnit() const { return sizeUnit_; }
    uint32_t CoordShift() const { return format_.coordShift; }
    uint32_t GroupSize() const { return format_.groupSize; }
    uint32_t OffsetWidth() const { return offsetWidth_; }
    uint32_t FileIndex() const { return fileIndex_; }
    const std::array<uint32_t, 32>& KindWords() const { return kindWords_; }
    const std::vector<uint32_t>& ColumnWidths() const { return format_.columnWidths; }
    // "typ_mm" for column 0, then the names the file lists.
    const std::vector<std::string>& ColumnNames() const { return columnNames_; }
    const ObjectBlockFormat& Format() const { return format_; }
    uint32_t BlockCount() const { return blockCount_; }
    uint32_t RecordTableOffset() const { return tableOffset_; }
    const std::string& Path() const { return path_; }

private:
    int ReadHeaderAndDirectory();
    int ParseDirectory(const std::vector<uint8_t>& dir);
    bool OpenReader(ContainerFile& file) const;
    // Offset of block k's record from the record table.
    int ReadRecordOffset(ContainerFile& file, uint32_t block, uint32_t& offset) const;

    std::string path_;
    const uint8_t* image_ = nullptr;
    size_t imageSize_ = 0;
    ContainerFile file_;
    bool closed_ = false;

    Rect bounds_;
    uint32_t sizeUnit_ = 0;
    uint32_t offsetWidth_ = 0;
    uint32_t indexEnd_ = 0;
    uint32_t fileIndex_ = 0;
    std::array<uint32_t, 32> kindWords_{};
    ObjectBlockFormat format_;
    std::vector<std::string> columnNames_;
    uint32_t tableOffset_ = 0;
    uint32_t blockCount_ = 0;
};
