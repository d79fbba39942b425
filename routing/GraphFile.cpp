/*
 * Reads the three kinds of routing-graph files, which share a header, a directory of tagged chunks
 * and an index of blocks, and differ in field positions and entry format. Open checks the header,
 * the directory checksum and the extent of each index entry before it answers 0, so the ReadBlock
 * methods can take offsets and sizes from the index without checking them again. They look an
 * entry up by its position and hand its byte ranges to ReadPart, which copies stored data or
 * inflates a zlib stream into the caller's buffer. Reads share one file position, so calls on the
 * same object must not overlap.
 */
#include "routing/GraphFile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "routing/GraphCodes.h"

namespace {

constexpr size_t kInflatePiece = 4096;
// A block number has six bits in a block key, hence 0 to 63.
constexpr uint32_t kLastBlockNumber = 63;

// The end of [offset, offset + length) when it lies inside a file of `size`
// bytes.
bool InsideFile(uint64_t offset, uint64_t length, uint64_t size) {
    // Subtracting after the first test avoids the overflow that offset + length could have. With
    // size 100 and offset 90, length 10 fits and 11 does not; an empty range at the very end is
    // accepted.
    return offset <= size && length <= size - offset;
}

GraphBlockEntry ParseEntry(GraphFileKind kind, const uint8_t* p) {
    GraphBlockEntry e;
    e.number = ReadLe32(p);
    e.offset = ReadLe32(p + 4);
    if (kind == GraphFileKind::kData) {
        // In the 40-byte entries the stored size comes first.
        e.storedFirst = ReadLe32(p + 8);
        e.unpackedFirst = ReadLe32(p + 12);
        e.storedTotal = ReadLe32(p + 16);
        e.unpackedTotal = ReadLe32(p + 20);
        e.bounds =
            Rect{static_cast<int32_t>(ReadLe32(p + 24)), static_cast<int32_t>(ReadLe32(p + 28)),
                 static_cast<int32_t>(ReadLe32(p + 32)), static_cast<int32_t>(ReadLe32(p + 36))};
    } else {
        // These 16-byte entries give the unpacked size first, the reverse of the data entries.
        // First and total are set equal, so the whole block counts as its first part and the
        // second is empty.
        e.unpackedFirst = e.unpackedTotal = ReadLe32(p + 8);
        e.storedFirst = e.storedTotal = ReadLe32(p + 12);
    }
    return e;
}

// Whether every byte a read of this entry takes lies inside the file. A
// stored block is read at its unpacked sizes, a zlib block at its stored
// sizes; the parts must not shrink from first to total.
bool EntryFits(const GraphBlockEntry& e, uint8_t method, uint64_t fileSize) {
    if (e.storedFirst > e.storedTotal || e.unpackedFirst > e.unpackedTotal) return false;
    const uint64_t second = method == kGraphMethodStored
                                ? uint64_t{e.unpackedTotal} - e.unpackedFirst
                                : uint64_t{e.storedTotal} - e.storedFirst;
    const uint64_t first = method == kGraphMethodStored ? e.unpackedFirst : e.storedFirst;
    // The second part starts at offset + storedFirst for both methods; the sum is widened to 64
    // bits so that it cannot wrap.
    return InsideFile(e.offset, first, fileSize) &&
           InsideFile(uint64_t{e.offset} + e.storedFirst, second, fileSize);
}

}  // namespace

const GraphFileLayout& GraphLayout(GraphFileKind kind) {
    static const GraphFileLayout kData{kRoutingGraphMagic, 64, 48, 56, 60, 40};
    static const GraphFileLayout kHierarchy{kRoutingMapMagic, 52, 36, 44, 48, 16};
    static const GraphFileLayout kFlags{kRoutingFlagsMagic, 48, 32, 40, 44, 16};
    switch (kind) {
        case GraphFileKind::kData:
            return kData;
        case GraphFileKind::kHierarchy:
            return kHierarchy;
        case GraphFileKind::kFlags:
            break;
    }
    return kFlags;
}

// Returns the position of the chunk's data, or -1. A chunk is a two-byte tag, an i16 length and
// the data, so one at 0 with length 10 is followed by the next at 14. The data may still run past
// the directory; Verify checks that separately.
long FindGraphChunk(const uint8_t* directory, size_t size, const char tag[2]) {
    if (size <= 4) return -1;
    size_t at = 0;
    for (;;) {
        if (directory[at] == static_cast<uint8_t>(tag[0]) &&
            directory[at + 1] == static_cast<uint8_t>(tag[1])) {
            return static_cast<long>(at + 4);
        }
        const int16_t length = static_cast<int16_t>(ReadLe16(directory + at + 2));
        const long next = static_cast<long>(at) + length + 4;
        // A length of -4 or less would stay in place or step back and could loop for good, so the
        // walk ends there.
        if (next <= static_cast<long>(at)) return -1;
        at = static_cast<size_t>(next);
        // Keeps the four bytes of the next tag and length inside the directory, with at least one
        // byte after them.
        if (at >= size - 4) return -1;
    }
}

// Verify can fail after it has filled some members, so a failure resets them all and leaves no
// partial index behind.
int GraphFile::Open(const std::string& path) {
    Reset();
    const int result = Verify(path);
    if (result != 0) Reset();
    return result;
}

int GraphFile::Verify(const std::string& path) {
    const GraphFileLayout& layout = GraphLayout(kind_);
    if (file_.Open(path, File::kModeRead) != File::kOk) return kGraphOpenFailed;
    const uint64_t fileSize = file_.GetSize();

    header_.assign(layout.headerBytes, 0);
    if (file_.Read(header_.data(), static_cast<int>(header_.size())) !=
        static_cast<int>(header_.size())) {
        return kGraphDamaged;
    }
    const HeaderFormat format{layout.magic,
                              layout.headerBytes,
                              3,
                              false,
                              false,
                              {kGraphOpenFailed, kGraphDamaged, kGraphDamaged, kGraphWrongKind,
                               kGraphWrongKind, kGraphWrongVersion, kGraphDamaged, kGraphDamaged}};
    const int headerCheck = CheckContainerHeader(header_.data(), header_.size(), format);
    if (headerCheck != 0) return headerCheck;

    // The directory length is checked against the file before anything is
    // allocated for it.
    const uint32_t directoryLength = ReadLe32(header_.data() + layout.directoryLengthAt);
    if (!InsideFile(layout.headerBytes, directoryLength, fileSize)) return kGraphDamaged;
    directory_.assign(directoryLength, 0);
    if (directoryLength > 0 && file_.Read(directory_.data(), static_cast<int>(directoryLength)) !=
                                   static_cast<int>(directoryLength)) {
        return kGraphDamaged;
    }
    const uint32_t sum =
        HeaderChecksum(header_.data(), ContainerHeader::kSize, layout.directorySumAt) +
        HeaderChecksum(directory_.data(), 0, directory_.size());
    // Compared before any chunk is looked up, so a directory with a wrong sum is never parsed.
    if (sum != ReadLe32(header_.data() + layout.directorySumAt)) return kGraphDamaged;

    const long si = FindGraphChunk(directory_.data(), directory_.size(), "SI");
    const long cp = FindGraphChunk(directory_.data(), directory_.size(), "CP");
    if (si < 0 || cp < 0) return kGraphDamaged;
    // A chunk's data must lie inside the directory: its length is the i16
    // before the data.
    auto chunkLength = [&](long at) -> long {
        const long length = static_cast<int16_t>(ReadLe16(directory_.data() + at - 2));
        return at + length <= static_cast<long>(directory_.size()) ? length : -1;
    };
    // The first data byte of CP is the compression method, so an empty chunk is refused. An
    // unknown method passes here and fails in ReadPart.
    if (chunkLength(cp) < 1) return kGraphDamaged;
    method_ = directory_[static_cast<size_t>(cp)];

    graphId_ = ReadLe32(header_.data() + 28);
    uint32_t count = ReadLe32(header_.data() + layout.countAt);
    if (kind_ == GraphFileKind::kData) {
        // A data file whose count has the top bit set opens with no blocks. For the other kinds
        // such a count fails the size check below.
        if (count & 0x80000000u) count = 0;
        formatCode_ = ReadLe32(header_.data() + 24);
        bounds_ = Rect{static_cast<int32_t>(ReadLe32(header_.data() + 32)),
                       static_cast<int32_t>(ReadLe32(header_.data() + 36)),
                       static_cast<int32_t>(ReadLe32(header_.data() + 40)),
                       static_cast<int32_t>(ReadLe32(header_.data() + 44))};
    }
    const long siLength = chunkLength(si);
    // The product is taken in 64 bits: 0x10000000 entries of 16 bytes would wrap to 0 in 32 bits
    // and pass. As a chunk length is at most 32767, this also bounds the reserve below.
    if (siLength < 0 || uint64_t{count} * layout.entryBytes > static_cast<uint64_t>(siLength)) {
        return kGraphDamaged;
    }
    entries_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const GraphBlockEntry e =
            ParseEntry(kind_, directory_.data() + si + static_cast<long>(i * layout.entryBytes));
        if (kind_ != GraphFileKind::kHierarchy && e.number > kLastBlockNumber) return kGraphDamaged;
        if (!EntryFits(e, method_, fileSize)) return kGraphDamaged;
        entries_.push_back(e);
    }
    return 0;
}

void GraphFile::Reset() {
    file_.Close();
    header_.clear();
    directory_.clear();
    directory_.shrink_to_fit();
    entries_.clear();
    graphId_ = 0;
    method_ = 0;
    formatCode_ = 0;
    bounds_ = Rect{};
}

// Takes the position in the index, not the block number stored in the entry.
const GraphBlockEntry* GraphFile::Find(int i) const {
    if (i < 0 || i >= BlockCount()) return nullptr;
    return &entries_[static_cast<size_t>(i)];
}

// Fills `out`, which must have room for `unpacked` bytes; after an error it may be partly written.
// The stored method ignores `stored`.
int GraphFile::ReadPart(uint32_t offset, uint32_t stored, uint32_t unpacked, uint8_t* out) {
    if (!file_.IsOpen()) return kGraphNotOpen;
    if (file_.Seek(offset, 0) != File::kOk) return kGraphDamaged;
    if (method_ == kGraphMethodStored) {
        if (unpacked > INT_MAX) return kGraphDamaged;
        if (unpacked == 0) return 0;
        return file_.Read(out, static_cast<int>(unpacked)) == static_cast<int>(unpacked)
                   ? 0
                   : kGraphDamaged;
    }
    if (method_ != kGraphMethodZlib) return kGraphDamaged;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return kGraphDamaged;
    // zlib wants an output pointer even for an empty part.
    uint8_t none = 0;
    stream.next_out = unpacked > 0 ? out : &none;
    stream.avail_out = unpacked;
    uint8_t piece[kInflatePiece];
    uint32_t remaining = stored;
    // Stays an error until the stream ends at exactly the expected size, so each other way out of
    // the loop reports damage.
    int result = kGraphDamaged;
    for (;;) {
        if (stream.avail_in == 0) {
            // A zlib part of 0 stored bytes fails here even when it should unpack to nothing,
            // whereas an empty stored part answers 0.
            if (remaining == 0) break;  // the stream did not end within its bytes
            // Never reads beyond this part: 10000 stored bytes arrive as 4096, 4096 and 1808.
            const int n = static_cast<int>(std::min<uint32_t>(remaining, kInflatePiece));
            const int got = file_.Read(piece, n);
            if (got <= 0) break;
            remaining -= static_cast<uint32_t>(got);
            stream.next_in = piece;
            stream.avail_in = static_cast<uInt>(got);
        }
        const int z = inflate(&stream, Z_NO_FLUSH);
        if (z == Z_STREAM_END) {
            // A stream that ends short would leave part of the block unset.
            if (stream.total_out == unpacked) result = 0;
            break;
        }
        // Z_BUF_ERROR here means the block would unpack to more than its
        // index says.
        if (z != Z_OK) break;
    }
    inflateEnd(&stream);
    return result;
}

// Bit 0 of `parts` asks for the first part, bit 1 for the second. `buffer` is the start of the
// whole block even when only the second part is read, which lets a block be completed in place.
int GraphDataFile::ReadBlock(int i, uint8_t* buffer, int parts) {
    // Tested before Find, because a closed file has no entries and would otherwise be reported as
    // damaged.
    if (!IsOpen()) return kGraphNotOpen;
    const GraphBlockEntry* e = Find(i);
    if (e == nullptr || (parts & 3) == 0) return kGraphDamaged;
    if (parts & 1) {
        const int r = ReadPart(e->offset, e->storedFirst, e->unpackedFirst, buffer);
        if (r != 0) return r;
    }
    if (parts & 2) {
        // With offset 1000, stored sizes 3000 and 5000 and unpacked sizes 8000 and 12000, this
        // reads 2000 bytes from 4000 and unpacks 4000 bytes to buffer + 8000.
        return ReadPart(e->offset + e->storedFirst, e->storedTotal - e->storedFirst,
                        e->unpackedTotal - e->unpackedFirst, buffer + e->unpackedFirst);
    }
    return 0;
}

int GraphHierarchyFile::ReadBlock(int i, uint8_t* buffer) {
    if (!IsOpen()) return kGraphNotOpen;
    const GraphBlockEntry* e = Find(i);
    if (e == nullptr) return kGraphDamaged;
    // The index gives these blocks no second part, so the totals cover the block in one read.
    return ReadPart(e->offset, e->storedTotal, e->unpackedTotal, buffer);
}

int GraphFlagFile::ReadBlock(int i, uint8_t* buffer) {
    if (!IsOpen()) return kGraphNotOpen;
    const GraphBlockEntry* e = Find(i);
    if (e == nullptr) return kGraphDamaged;
    return ReadPart(e->offset, e->storedTotal, e->unpackedTotal, buffer);
}

std::unique_ptr<GraphFile> MakeGraphFile(GraphFileKind kind) {
    switch (kind) {
        case GraphFileKind::kData:
            return std::make_unique<GraphDataFile>();
        case GraphFileKind::kHierarchy:
            return std::make_unique<GraphHierarchyFile>();
        case GraphFileKind::kFlags:
            return std::make_unique<GraphFlagFile>();
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}
