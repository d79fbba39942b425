#include "mapdata/ObjectContainer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/ByteOrder.h"
#include "mapdata/BitReader.h"
#include "mapdata/ByteVarint.h"
#include "mapdata/CodeTable.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/ObjectBlock.h"
#include "platform/memory.h"

namespace {

constexpr uint32_t kGeometryPointTypes = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6);
constexpr uint32_t kGeometryLineParts = 66;
constexpr uint32_t kGeometryRingParts = 67;

bool IsPointRecordType(uint64_t t) { return t < 32 && ((kGeometryPointTypes >> t) & 1u) != 0; }


uint32_t LowBits(uint64_t v, uint32_t width) {
    return width >= 32 ? static_cast<uint32_t>(v) : static_cast<uint32_t>(v) & ((1u << width) - 1);
}

// A field of up to 255 bits of which the low 32 count.
uint32_t ReadWideField(BitReader& reader, unsigned width) {
    const uint32_t v = reader.ReadBits32(std::min(width, 32u));
    if (width > 32) reader.SkipBits(width - 32);
    return v;
}

struct GroupHeader {
    uint32_t originX = 0;
    uint32_t originY = 0;
    unsigned bitsX = 0;
    unsigned bitsY = 0;
};

// The next group header of a record body at p (before `end`), moving p on:
// four varints, the origin's offsets from the base point and the widths of
// the points' x and y fields. False when the bytes do not hold them.
bool ReadGroupHeader(const uint8_t*& p, const uint8_t* end, uint32_t baseX, uint32_t baseY,
                     GroupHeader& out) {
    uint32_t v[4];
    for (uint32_t& value : v) {
        size_t used = 0;
        value = ReadByteVarint(p, static_cast<size_t>(end - p), used);
        if (used == 0) return false;
        p += used;
    }
    out = {baseX + v[0], baseY + v[1], v[2] & 0xFFu, v[3] & 0xFFu};
    return true;
}

// One decode: the output cursor is checked against the end of the buffer and
// against the input still to be read, which lies in the same buffer.
class BlockDecoder {
public:
    BlockDecoder(const ObjectBlockFormat& format, uint8_t* out, size_t size, BitReader& reader)
        : format_(format), out_(out), size_(size), reader_(reader) {}

    // Whether n bytes may be written at the cursor now.
    bool Room(size_t n) const {
        const size_t unread = static_cast<size_t>(reader_.Current() - out_);
        return cursor_ <= unread && n <= unread - cursor_ && cursor_ + n <= size_;
    }

    void Put(uint32_t v) {
        StoreLe32(out_ + cursor_, v);
        cursor_ += 4;
    }

    size_t cursor_ = 0;

    int DecodeAttributes(uint32_t* previous, uint32_t& type) {
        const std::vector<uint32_t>& widths = format_.columnWidths;
        uint32_t packed[kMaxAttributeWords] = {};
        // Values are gathered in a 64-bit word and moved out 32 bits at a
        // time; the directory keeps the packing within kMaxAttributeWords.
        uint64_t pending = 0;
        unsigned pendingBits = 0;
        unsigned word = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            const ColumnDescriptor& d = format_.columns[c];
            if (!d.present) return kObjectContainerBadColumn;
            uint64_t v;
            switch (d.Code()) {
                case kColumnBit:
                    v = reader_.ReadBit();
                    break;
                case kColumnGamma:
                    v = DecodeGamma(reader_);
                    break;
                case kColumnDelta:
                    v = DecodeDelta(reader_);
                    break;
                case kColumnSignedDelta: {
                    const unsigned negative = reader_.ReadBit();
                    const uint64_t delta = DecodeDelta(reader_);
                    v = negative ? uint64_t{previous[c]} - delta : uint64_t{previous[c]} + delta;
                    v &= 0xFFFFFFFFu;
                    break;
                }
                default:
                    return kObjectContainerBadColumn;
            }
            if (d.HasLookup()) v = v < d.lookup.size() ? d.lookup[static_cast<size_t>(v)] : 0;
            const uint32_t value = LowBits(v, widths[c]);
            pending |= uint64_t{value} << pendingBits;
            // The word count, filled in below, follows the type.
            pendingBits += widths[c] + (c == 0 ? 3 : 0);
            if (pendingBits >= 32) {
                packed[word++] = static_cast<uint32_t>(pending);
                pending >>= 32;
                pendingBits -= 32;
            }
            previous[c] = value;
        }
        if (pendingBits > 0) packed[word++] = static_cast<uint32_t>(pending);
        const unsigned words = word;
        packed[0] |= (words - 1) << 5;
        type = previous[0] & 31u;
        if (reader_.Failed()) return kObjectContainerDamagedBlock;
        if (!Room(4 * size_t{words})) return kObjectContainerDamagedBlock;
        for (unsigned w = 0; w < words; ++w) Put(packed[w]);
        return 0;
    }

    int DecodeGeometry(const GroupHeader& group, Rect& bounds, bool nested) {
        const uint64_t type = DecodeGamma(reader_);
        const uint64_t count = DecodeGamma(reader_);
        if (reader_.Failed()) return kObjectContainerDamagedBlock;
        const bool parts = type == kGeometryLineParts || type == kGeometryRingParts;
        // Parts of a 66/67 record are point records: that is how every reader
        // walks them, and it bounds the recursion on damaged data.
        if (!IsPointRecordType(type) && (nested || !parts)) return kObjectContainerBadGeometry;
        if (count >= (1u << 24) || !Room(4)) return kObjectContainerDamagedBlock;
        Put(static_cast<uint32_t>(type) | static_cast<uint32_t>(count) << 8);
        if (parts) {
            for (uint64_t i = 0; i < count; ++i) {
                const int rc = DecodeGeometry(group, bounds, true);
                if (rc != 0) return rc;
            }
            return 0;
        }
        if (group.bitsX <= 32 && group.bitsY <= 32 && Room(8 * count)) {
            return DecodePoints(group, static_cast<uint32_t>(count), bounds);
        }
        const unsigned shift = format_.coordShift;
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t dx = ReadWideField(reader_, group.bitsX);
            const uint32_t dy = ReadWideField(reader_, group.bitsY);
            if (reader_.Failed() || !Room(8)) return kObjectContainerDamagedBlock;
            const int32_t x = static_cast<int32_t>((dx + group.originX) << shift);
            const int32_t y = static_cast<int32_t>((dy + group.originY) << shift);
            Put(static_cast<uint32_t>(x));
            Put(static_cast<uint32_t>(y));
            bounds.Extend(x, y);
        }
        return 0;
    }

private:
    // The points of a record whose room was checked as a whole: the input only
    // moves on while they are read, so no point can overtake it. One field
    // holds both offsets, and the record's hull is merged into the bounds
    // once. Writes the same words as the point-by-point loop; a read past
    // the end still fails the block.
    int DecodePoints(const GroupHeader& group, uint32_t count, Rect& bounds) {
        const unsigned shift = format_.coordShift;
        const unsigned bitsX = group.bitsX;
        const uint64_t maskX = (uint64_t{1} << bitsX) - 1;
        uint8_t* at = out_ + cursor_;
        int32_t x0 = bounds.x0, y0 = bounds.y0, x1 = bounds.x1, y1 = bounds.y1;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t both = reader_.ReadBits(bitsX + group.bitsY);
            const auto dx = static_cast<uint32_t>(both & maskX);
            const auto dy = static_cast<uint32_t>(both >> bitsX);
            const int32_t x = static_cast<int32_t>((dx + group.originX) << shift);
            const int32_t y = static_cast<int32_t>((dy + group.originY) << shift);
            StoreLe32(at, static_cast<uint32_t>(x));
            StoreLe32(at + 4, static_cast<uint32_t>(y));
            at += 8;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        if (reader_.Failed()) return kObjectContainerDamagedBlock;
        cursor_ += 8 * size_t{count};
        bounds = Rect{x0, y0, x1, y1};
        return 0;
    }

    const ObjectBlockFormat& format_;
    uint8_t* out_;
    size_t size_;
    BitReader& reader_;
};

}  // namespace

bool ReadRecordPrefix(const uint8_t* fourBytes, RecordPrefix& prefix) {
    size_t first = 0, second = 0;
    prefix.objects = ReadByteVarint(fourBytes, 4, first) & 0xFFFu;
    if (first == 0) return false;
    prefix.sizeUnits = ReadByteVarint(fourBytes + first, 4 - first, second);
    if (second == 0) return false;
    prefix.bytes = first + second;
    return true;
}

int DecodeBlockInPlace(const ObjectBlockFormat& format, uint32_t objectCount, uint8_t* out,
                       size_t decodedSize, size_t bodyBytes) {
    if (objectCount > kMaxBlockObjects) return kObjectContainerDamagedBlock;
    if (decodedSize > kMaxDecodedBlockSize || bodyBytes > decodedSize || bodyBytes < 8) {
        return kObjectContainerDamagedBlock;
    }
    if (format.groupSize == 0 || format.columnWidths.empty() ||
        format.columns.size() != format.columnWidths.size() || format.coordShift > 31) {
        return kObjectContainerBadColumn;
    }
    const uint8_t* in = out + decodedSize - bodyBytes;
    const uint8_t* end = out + decodedSize;
    const uint32_t baseX = ReadLe32(in), baseY = ReadLe32(in + 4);
    const uint8_t* p = in + 8;

    const uint32_t groups = GroupCountFor(objectCount, format.groupSize);
    GroupHeader headers[kMaxBlockObjects];
    for (uint32_t g = 0; g < groups; ++g) {
        if (!ReadGroupHeader(p, end, baseX, baseY, headers[g])) return kObjectContainerDamagedBlock;
    }

    BitReader reader(p, static_cast<size_t>(end - p));
    BlockDecoder decoder(format, out, decodedSize, reader);
    const size_t table = BlockTableOffset(groups);
    const size_t objects = BlockObjectsOffset(objectCount, groups);
    // The size word, group entries and offset table are written while the
    // bit stream is read; they must lie wholly before it.
    if (objects > static_cast<size_t>(p - out)) return kObjectContainerDamagedBlock;
    StoreLe32(out, objectCount | static_cast<uint32_t>(decodedSize) << 12);
    std::memset(out + table, 0, objects - table);
    decoder.cursor_ = objects;

    uint32_t previous[256] = {};
    GroupEntry entry;
    const unsigned shift = format.coordShift;
    for (uint32_t i = 0; i < objectCount; ++i) {
        const uint32_t g = i / format.groupSize;
        const GroupHeader& group = headers[g];
        if (i % format.groupSize == 0) {
            const int32_t ox = static_cast<int32_t>(group.originX << shift);
            const int32_t oy = static_cast<int32_t>(group.originY << shift);
            entry.bounds = Rect{ox, oy, ox, oy};
            entry.typeMask = 0;
        }
        const size_t at = table + size_t{2} * i;
        const size_t distance = decoder.cursor_ - at;
        if (distance > 0xFFFF) return kObjectContainerDamagedBlock;
        StoreLe16(out + at, static_cast<uint16_t>(distance));

        uint32_t type = 0;
        int rc = decoder.DecodeAttributes(previous, type);
        if (rc != 0) return rc;
        entry.typeMask |= 1u << type;
        rc = decoder.DecodeGeometry(group, entry.bounds, false);
        if (rc != 0) return rc;

        if ((i + 1) % format.groupSize == 0 || i + 1 == objectCount) {
            std::memcpy(out + 4 + size_t{20} * g, &entry, sizeof entry);
        }
    }
    return 0;
}

// --- ObjectContainer ---------------------------------------------------------

namespace {

// Bounds-checked little-endian reads over the directory bytes.
class DirectoryCursor {
public:
    explicit DirectoryCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool U32(uint32_t& v) {
        if (bytes_.size() - at_ < 4) return false;
        v = ReadLe32(bytes_.data() + at_);
        at_ += 4;
        return true;
    }
    bool U8(uint8_t& v) {
        if (at_ >= bytes_.size()) return false;
        v = bytes_[at_++];
        return true;
    }
    bool Text(size_t n, std::string& out) {
        if (bytes_.size() - at_ < n) return false;
        out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return true;
    }
    size_t Remaining() const { return bytes_.size() - at_; }
    size_t Position() const { return at_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

}  // namespace

int ObjectContainer::Open(const std::string& path) {
    path_ = path;
    image_ = nullptr;
    imageSize_ = 0;
    if (!file_.Open(path)) return kObjectContainerOpenFailed;
    return ReadHeaderAndDirectory();
}

int ObjectContainer::OpenImage(const uint8_t* bytes, size_t size) {
    path_.clear();
    image_ = bytes;
    imageSize_ = size;
    file_.OpenMemory(bytes, size);
    return ReadHeaderAndDirectory();
}

void ObjectContainer::Close() {
    closed_ = true;
    file_.Close();
}

int ObjectContainer::ReadHeaderAndDirectory() {
    closed_ = false;
    blockCount_ = 0;
    uint8_t h[kHeaderBytes];
    if (!file_.Seek(0) || file_.Read(h, kHeaderBytes) != kHeaderBytes) {
        return kObjectContainerShortHeader;
    }
    const int rc = CheckContainerHeader(h, kHeaderBytes, kObjectContainerHeader);
    if (rc != 0) return rc;

    bounds_ = Rect{static_cast<int32_t>(ReadLe32(h + 24)), static_cast<int32_t>(ReadLe32(h + 28)),
                   static_cast<int32_t>(ReadLe32(h + 32)), static_cast<int32_t>(ReadLe32(h + 36))};
    sizeUnit_ = ReadLe32(h + 40);
    format_.coordShift = ReadLe32(h + 44);
    format_.groupSize = ReadLe32(h + 48);
    offsetWidth_ = ReadLe32(h + 52);
    indexEnd_ = ReadLe32(h + 60);
    fileIndex_ = ReadLe32(h + 64);
    for (size_t i = 0; i < 32; ++i) kindWords_[i] = ReadLe32(h + 68 + 4 * i);

    // Blocks decoded with any other offset width or without groups cannot be
    // walked, and a shift of 32 or more has no meaning.
    if (offsetWidth_ != 2 || format_.groupSize == 0 || format_.coordShift > 31 || sizeUnit_ == 0 ||
        fileIndex_ > 63) {
        return kObjectContainerBadDirectory;
    }
    if (indexEnd_ < kHeaderBytes || indexEnd_ > file_.Size()) return kObjectContainerBadDirectory;
    std::vector<uint8_t> dir(indexEnd_ - kHeaderBytes);
    if (file_.Read(dir.data(), dir.size()) != dir.size()) return kObjectContainerBadDirectory;
    const int parsed = ParseDirectory(dir);
    if (parsed != 0) return parsed;

    // The first record follows the table, so its offset gives the block count.
    uint8_t first[4];
    if (!file_.Seek(tableOffset_) || file_.Read(first, 4) != 4) return kObjectContainerBadDirectory;
    const uint32_t firstRecord = ReadLe32(first);
    if (firstRecord < tableOffset_ || firstRecord > file_.Size()) {
        return kObjectContainerBadDirectory;
    }
    blockCount_ = (firstRecord - tableOffset_) / 4;
    return 0;
}

int ObjectContainer::ParseDirectory(const std::vector<uint8_t>& dir) {
    DirectoryCursor cur(dir);
    uint32_t columns = 0;
    // Descriptors name their column in 8 bits, so no further column could be
    // decoded.
    if (!cur.U32(columns) || columns == 0 || columns > 256 || columns > cur.Remaining() / 4) {
        return kObjectContainerBadDirectory;
    }
    format_.columnWidths.assign(columns, 0);
    uint32_t bits = 3;
    for (uint32_t& w : format_.columnWidths) {
        cur.U32(w);
        if (w > 32) return kObjectContainerBadDirectory;
        bits += w;
    }
    // Readers take the type from the low 5 bits of an object's first byte
    // and the word count from its top 3; the packing has 8 words at most.
    if (format_.columnWidths[0] != 5 || bits > 32 * kMaxAttributeWords) {
        return kObjectContainerBadDirectory;
    }

    uint32_t descriptors = 0;
    if (!cur.U32(descriptors) || descriptors > cur.Remaining() / 4) {
        return kObjectContainerBadDirectory;
    }
    format_.columns.assign(columns, ColumnDescriptor{});
    for (uint32_t i = 0; i < descriptors; ++i) {
        ColumnDescriptor d;
        d.present = true;
        if (!cur.U32(d.word)) return kObjectContainerBadDirectory;
        if (d.HasLookup()) {
            if (d.LookupCount() > cur.Remaining() / 4) return kObjectContainerBadDirectory;
            d.lookup.resize(d.LookupCount());
            for (uint32_t& v : d.lookup) cur.U32(v);
        }
        // A descriptor of a column the container does not have describes
        // nothing that is decoded.
        if (d.Column() < columns) format_.columns[d.Column()] = std::move(d);
    }

    uint8_t names = 0;
    if (!cur.U8(names)) return kObjectContainerBadDirectory;
    columnNames_.assign(1, "typ_mm");
    for (uint32_t i = 0; i < names; ++i) {
        uint8_t length = 0;
        std::string name;
        if (!cur.U8(length) || !cur.Text(length, name)) return kObjectContainerBadDirectory;
        columnNames_.push_back(std::move(name));
    }
    tableOffset_ = static_cast<uint32_t>(kHeaderBytes + cur.Position());
    return 0;
}

bool ObjectContainer::OpenReader(ContainerFile& file) const {
    if (image_ != nullptr) {
        file.OpenMemory(image_, imageSize_);
        return true;
    }
    return !path_.empty() && file.Open(path_);
}

int ObjectContainer::ReadRecordOffset(ContainerFile& file, uint32_t block, uint32_t& offset) const {
    if (!file.Seek(uint64_t{tableOffset_} + 4 * uint64_t{block - 1})) {
        return kObjectContainerSeekFailed;
    }
    uint8_t entry[4];
    if (file.Read(entry, 4) != 4) return kObjectContainerShortRead;
    offset = ReadLe32(entry);
    return 0;
}

int ObjectContainer::GetBlockSize(uint32_t block) {
    block &= 0xFFFFFFu;
    if (block == 0 || block > blockCount_) return kObjectContainerBadBlock;
    if (closed_) return kObjectContainerClosed;
    uint32_t record = 0;
    const int rc = ReadRecordOffset(file_, block, record);
    if (rc != 0) return rc;
    if (!file_.Seek(uint64_t{record} + 2)) return kObjectContainerSeekFailed;
    uint8_t head[4];
    if (file_.Read(head, 4) != 4) return kObjectContainerShortRead;
    RecordPrefix prefix;
    if (!ReadRecordPrefix(head, prefix)) return kObjectContainerDamagedBlock;
    const uint64_t size = uint64_t{prefix.sizeUnits} * sizeUnit_;
    if (size > kMaxDecodedBlockSize) return kObjectContainerDamagedBlock;
    return static_cast<int>(size);
}

bool ObjectContainer::BlockMayReach(uint32_t block, const Rect& rect) {
    block &= 0xFFFFFFu;
    if (block == 0 || block > blockCount_ || closed_) return true;
    uint32_t record = 0;
    if (ReadRecordOffset(file_, block, record) != 0 || !file_.Seek(record)) return true;
    // The record's length and prefix, the body's base point and a group
    // header (four varints) for each of up to 64 groups.
    uint8_t bytes[2 + 4 + 8 + 4 * 5 * 64];
    const size_t got = file_.Read(bytes, sizeof bytes);
    RecordPrefix prefix;
    if (got < 6 || !ReadRecordPrefix(bytes + 2, prefix)) return true;
    const size_t length = ReadLe16(bytes);
    if (length < prefix.bytes + 8) return true;
    const uint8_t* p = bytes + 2 + prefix.bytes;
    const uint8_t* end = bytes + std::min(got, 2 + length);
    if (end - p < 8) return true;
    const uint32_t baseX = ReadLe32(p), baseY = ReadLe32(p + 4);
    p += 8;
    const unsigned shift = format_.coordShift;
    const uint32_t groups = GroupCountFor(prefix.objects, format_.groupSize);
    for (uint32_t g = 0; g < groups; ++g) {
        GroupHeader group;
        if (!ReadGroupHeader(p, end, baseX, baseY, group)) return true;
        // A point is (origin + offset) << shift in 32 bits, the offset below
        // 2^bits: the range from the origin's point on, unless it wraps.
        const uint32_t origin[2] = {group.originX, group.originY};
        const unsigned width[2] = {group.bitsX, group.bitsY};
        int64_t low[2], high[2];
        for (int axis = 0; axis < 2; ++axis) {
            if (width[axis] >= 32) return true;
            low[axis] = static_cast<int32_t>(origin[axis] << shift);
            high[axis] = low[axis] + (((int64_t{1} << width[axis]) - 1) << shift);
            if (high[axis] > INT32_MAX) return true;
        }
        if (low[0] <= rect.x1 && rect.x0 <= high[0] && low[1] <= rect.y1 && rect.y0 <= high[1])
            return true;
    }
    return false;
}

int ObjectContainer::DecodeBlock(uint32_t block, uint8_t* out, size_t outSize) const {
    block &= 0xFFFFFFu;
    if (block == 0 || block > blockCount_ || out == nullptr) return kObjectContainerBadBlock;
    if (closed_) return kObjectContainerClosed;
    ContainerFile file;
    if (!OpenReader(file)) return kObjectContainerDecodeOpenFailed;
    uint32_t record = 0;
    int rc = ReadRecordOffset(file, block, record);
    if (rc != 0) return rc;
    if (!file.Seek(record)) return kObjectContainerSeekFailed;
    uint8_t head[6];
    if (file.Read(head, 6) != 6) return kObjectContainerShortRead;
    const uint32_t length = ReadLe16(head);
    RecordPrefix prefix;
    if (!ReadRecordPrefix(head + 2, prefix)) return kObjectContainerDamagedBlock;
    const uint64_t decoded = uint64_t{prefix.sizeUnits} * sizeUnit_;
    if (decoded > kMaxDecodedBlockSize || decoded > outSize || length < prefix.bytes) {
        return kObjectContainerDamagedBlock;
    }
    const size_t body = length - prefix.bytes;
    if (body > decoded) return kObjectContainerDamagedBlock;
    if (!file.Seek(uint64_t{record} + 2 + prefix.bytes)) return kObjectContainerSeekFailed;
    // The body is read into the block's end and decoded forward over it, so
    // the whole block is written: a fresh block's pages come in with one
    // call rather than a fault each, in the read and then in the decoding.
    const size_t page = VmPageSize();
    VmPrefaultWithin(out,
                     std::min(outSize, (static_cast<size_t>(decoded) + page - 1) / page * page));
    if (file.Read(out + decoded - body, body) != body) return kObjectContainerShortRead;
    file.Close();
    return DecodeBlockInPlace(format_, prefix.objects, out, static_cast<size_t>(decoded), body);
}
