#include "tools/ObjectContainerWriter.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "mapdata/BitWriter.h"
#include "mapdata/CodeTable.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/ObjectBlock.h"
#include "tools/ByteVarintWriter.h"
#include "tools/ContainerHeaderWriter.h"
#include "tools/DeviceFile.h"

namespace {

uint32_t LowBits(uint32_t v, uint32_t width) { return width >= 32 ? v : v & ((1u << width) - 1); }

bool IsParts(uint32_t type) { return type == 66 || type == 67; }

// Words of the geometry record the decoder writes for g.
size_t GeometryWords(const WrittenGeometry& g) {
    if (!IsParts(g.type)) return 1 + 2 * g.points.size();
    size_t words = 1;
    for (const WrittenGeometry& p : g.parts) words += GeometryWords(p);
    return words;
}

template <class F>
void ForEachPoint(const WrittenGeometry& g, F&& f) {
    if (IsParts(g.type)) {
        for (const WrittenGeometry& p : g.parts) ForEachPoint(p, f);
    } else {
        for (const auto& [x, y] : g.points) f(x, y);
    }
}

struct Group {
    std::optional<int32_t> minX, minY;  // shifted coordinates
    uint32_t originX = 0, originY = 0;
    uint32_t bitsX = 0, bitsY = 0;
};

class BlockEncoder {
public:
    BlockEncoder(const ObjectContainerOptions& o, BitWriter& bits) : o_(o), bits_(bits) {
        previous_.assign(o.columns.size(), 0);
    }

    bool Attributes(const WrittenObject& object) {
        for (size_t c = 0; c < o_.columns.size(); ++c) {
            const WrittenColumn& col = o_.columns[c];
            const uint32_t value = c < object.values.size() ? object.values[c] : 0;
            uint32_t number = value;  // what the stream carries
            const uint32_t stored = LowBits(value, col.width);
            // A value wider than its column would come back cut.
            if (stored != value) return false;
            if (col.lookup) {
                const auto it = std::find(col.lookupValues.begin(), col.lookupValues.end(), value);
                if (it != col.lookupValues.end()) {
                    number = static_cast<uint32_t>(it - col.lookupValues.begin());
                } else if (value == 0) {
                    number = static_cast<uint32_t>(col.lookupValues.size());
                } else {
                    return false;
                }
            }
            switch (col.code) {
                case kColumnBit:
                    if (number > 1) return false;
                    bits_.WriteBit(number);
                    break;
                case kColumnGamma:
                    EncodeGamma(number, bits_);
                    break;
                case kColumnDelta:
                    EncodeDelta(number, bits_);
                    break;
                case kColumnSignedDelta: {
                    const uint32_t up = number - previous_[c];
                    const bool negative = static_cast<int32_t>(up) < 0;
                    bits_.WriteBit(negative ? 1 : 0);
                    EncodeDelta(negative ? previous_[c] - number : up, bits_);
                    break;
                }
                default:
                    return false;
            }
            previous_[c] = stored;
        }
        return true;
    }

    void Geometry(const WrittenGeometry& g, const Group& group) {
        EncodeGamma(g.type, bits_);
        if (IsParts(g.type)) {
            EncodeGamma(g.parts.size(), bits_);
            for (const WrittenGeometry& p : g.parts) Geometry(p, group);
            return;
        }
        EncodeGamma(g.points.size(), bits_);
        for (const auto& [x, y] : g.points) {
            bits_.WriteBits(group.bitsX,
                            (static_cast<uint32_t>(x >> o_.coordShift) - group.originX));
            bits_.WriteBits(group.bitsY,
                            (static_cast<uint32_t>(y >> o_.coordShift) - group.originY));
        }
    }

private:
    const ObjectContainerOptions& o_;
    BitWriter& bits_;
    std::vector<uint32_t> previous_;
};

uint32_t AttributeWords(const ObjectContainerOptions& o) {
    uint32_t bits = 3;
    for (const WrittenColumn& c : o.columns) bits += c.width;
    return (bits + 31) / 32;
}

// Bounds and type mask of a block as its decoded group entries give them.
void BlockSummary(const ObjectContainerOptions& o, const std::vector<WrittenObject>& objects,
                  const std::vector<Group>& groups, Rect& bounds, uint32_t& mask) {
    bounds = Rect{};
    mask = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const int32_t ox = static_cast<int32_t>(groups[g].originX << o.coordShift);
        const int32_t oy = static_cast<int32_t>(groups[g].originY << o.coordShift);
        Rect r{ox, oy, ox, oy};
        const size_t end = std::min(objects.size(), (g + 1) * o.groupSize);
        for (size_t i = g * o.groupSize; i < end; ++i) {
            ForEachPoint(objects[i].geometry, [&](int32_t x, int32_t y) { r.Extend(x, y); });
            mask |= 1u << ((objects[i].values.empty() ? 0 : objects[i].values[0]) & 31u);
        }
        if (g == 0) {
            bounds = r;
        } else {
            bounds.Union(r);
        }
    }
}

bool EncodeBlock(const ObjectContainerOptions& o, const std::vector<WrittenObject>& objects,
                 std::vector<uint8_t>& record, Rect* blockBounds, uint32_t* blockMask,
                 size_t maxObjects = kMaxBlockObjects) {
    record.clear();
    const size_t n = objects.size();
    if (n > maxObjects || o.groupSize == 0 || o.columns.empty() || o.sizeUnit == 0 ||
        o.coordShift > 31) {
        return false;
    }
    const uint32_t groupCount = GroupCountFor(static_cast<uint32_t>(n), o.groupSize);

    // Group origins: the least shifted coordinates of the group's points.
    // Points must lie on the grid of the shift, or they would come back moved.
    std::vector<Group> groups(groupCount);
    const uint32_t offGrid = (1u << o.coordShift) - 1;
    bool onGrid = true;
    for (size_t i = 0; i < n; ++i) {
        Group& g = groups[i / o.groupSize];
        ForEachPoint(objects[i].geometry, [&](int32_t x, int32_t y) {
            if (((static_cast<uint32_t>(x) | static_cast<uint32_t>(y)) & offGrid) != 0)
                onGrid = false;
            const int32_t sx = x >> o.coordShift, sy = y >> o.coordShift;
            g.minX = g.minX ? std::min(*g.minX, sx) : sx;
            g.minY = g.minY ? std::min(*g.minY, sy) : sy;
        });
    }
    if (!onGrid) return false;
    std::optional<int32_t> baseX, baseY;
    for (const Group& g : groups) {
        if (g.minX) baseX = baseX ? std::min(*baseX, *g.minX) : *g.minX;
        if (g.minY) baseY = baseY ? std::min(*baseY, *g.minY) : *g.minY;
    }
    const uint32_t bx = static_cast<uint32_t>(baseX.value_or(0));
    const uint32_t by = static_cast<uint32_t>(baseY.value_or(0));
    for (size_t i = 0; i < n; ++i) {
        Group& g = groups[i / o.groupSize];
        g.originX = g.minX ? static_cast<uint32_t>(*g.minX) : bx;
        g.originY = g.minY ? static_cast<uint32_t>(*g.minY) : by;
        ForEachPoint(objects[i].geometry, [&](int32_t x, int32_t y) {
            const uint32_t dx = static_cast<uint32_t>(x >> o.coordShift) - g.originX;
            const uint32_t dy = static_cast<uint32_t>(y >> o.coordShift) - g.originY;
            g.bitsX = std::max<uint32_t>(g.bitsX, static_cast<uint32_t>(std::bit_width(dx)));
            g.bitsY = std::max<uint32_t>(g.bitsY, static_cast<uint32_t>(std::bit_width(dy)));
        });
    }
    for (Group& g : groups) {
        if (!g.minX) g.originX = bx;
        if (!g.minY) g.originY = by;
    }

    std::vector<uint8_t> body;
    AppendLe32(body, bx);
    AppendLe32(body, by);
    for (const Group& g : groups) {
        AppendByteVarint(body, g.originX - bx);
        AppendByteVarint(body, g.originY - by);
        AppendByteVarint(body, g.bitsX);
        AppendByteVarint(body, g.bitsY);
    }
    const size_t streamStart = body.size();

    // The stream, noting where each object starts in it and where its
    // decoded data ends.
    BitWriter bits;
    BlockEncoder encoder(o, bits);
    const size_t table = BlockTableOffset(groupCount);
    size_t cursor = BlockObjectsOffset(static_cast<uint32_t>(n), groupCount);
    const size_t attributeBytes = 4 * size_t{AttributeWords(o)};
    if (attributeBytes > 4 * kMaxAttributeWords) return false;
    // The decoder writes the block head before it reads the stream, and each
    // object no further than the stream it has read: input left unread must
    // never be overtaken.
    size_t lead = cursor > streamStart ? cursor - streamStart : 0;
    for (size_t i = 0; i < n; ++i) {
        if (cursor - (table + 2 * i) > 0xFFFF) return false;
        const size_t readBefore = streamStart + bits.BitCount() / 8;
        if (!encoder.Attributes(objects[i])) return false;
        encoder.Geometry(objects[i].geometry, groups[i / o.groupSize]);
        cursor += attributeBytes + 4 * GeometryWords(objects[i].geometry);
        if (cursor > readBefore) lead = std::max(lead, cursor - readBefore);
    }
    bits.PadToBytes(1);
    body.insert(body.end(), bits.Bytes().begin(), bits.Bytes().end());

    const size_t needed = std::max({cursor, body.size() + lead, body.size()});
    const size_t units = (needed + o.sizeUnit - 1) / o.sizeUnit;
    if (units * o.sizeUnit > kMaxDecodedBlockSize) return false;

    std::vector<uint8_t> prefix;
    AppendByteVarint(prefix, static_cast<uint32_t>(n));
    AppendByteVarint(prefix, static_cast<uint32_t>(units));
    if (prefix.size() > 4) return false;
    const size_t length = prefix.size() + body.size();
    if (length > 0xFFFF) return false;
    record.push_back(static_cast<uint8_t>(length));
    record.push_back(static_cast<uint8_t>(length >> 8));
    record.insert(record.end(), prefix.begin(), prefix.end());
    record.insert(record.end(), body.begin(), body.end());
    if (blockBounds != nullptr && blockMask != nullptr) {
        BlockSummary(o, objects, groups, *blockBounds, *blockMask);
    }
    return true;
}

}  // namespace

bool EncodeObjectBlock(const ObjectContainerOptions& options,
                       const std::vector<WrittenObject>& objects, std::vector<uint8_t>& record) {
    return EncodeBlock(options, objects, record, nullptr, nullptr);
}

bool EncodeOversizedBlockForTest(const ObjectContainerOptions& options,
                                 const std::vector<WrittenObject>& objects,
                                 std::vector<uint8_t>& record) {
    return EncodeBlock(options, objects, record, nullptr, nullptr, 0xFFF);
}

ObjectContainerWriter::ObjectContainerWriter(ObjectContainerOptions options)
    : options_(std::move(options)) {}

uint32_t ObjectContainerWriter::AddBlock(const std::vector<WrittenObject>& objects) {
    std::vector<uint8_t> record;
    Rect bounds;
    uint32_t mask = 0;
    if (!EncodeBlock(options_, objects, record, &bounds, &mask)) return 0;
    records_.push_back(std::move(record));
    blockBounds_.push_back(bounds);
    blockMasks_.push_back(mask);
    if (records_.size() == 1) {
        bounds_ = bounds;
    } else {
        bounds_.Union(bounds);
    }
    return static_cast<uint32_t>(records_.size());
}

std::vector<uint32_t> ObjectContainerWriter::AddObjects(const std::vector<WrittenObject>& objects) {
    std::vector<uint32_t> blocks;
    std::vector<uint8_t> scratch;
    size_t at = 0;
    while (at < objects.size()) {
        auto prefix = [&](size_t k) {
            return std::vector<WrittenObject>(
                objects.begin() + static_cast<std::ptrdiff_t>(at),
                objects.begin() + static_cast<std::ptrdiff_t>(at + k));
        };
        // The longest run from `at` that still forms one block.
        size_t lo = 0, hi = std::min<size_t>(kMaxBlockObjects, objects.size() - at);
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (EncodeObjectBlock(options_, prefix(mid), scratch)) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        if (lo == 0) return {};
        blocks.push_back(AddBlock(prefix(lo)));
        at += lo;
    }
    return blocks;
}

std::vector<TreeLeafEntry> ObjectContainerWriter::TreeEntries() const {
    std::vector<TreeLeafEntry> entries;
    for (uint32_t b = 1; b <= BlockCount(); ++b) {
        entries.push_back({BlockBounds(b), b, BlockTypeMask(b), 0});
    }
    return entries;
}

std::vector<uint8_t> ObjectContainerWriter::Head() const {
    std::vector<uint8_t> dir;
    AppendLe32(dir, static_cast<uint32_t>(options_.columns.size()));
    for (const WrittenColumn& c : options_.columns) AppendLe32(dir, c.width);
    AppendLe32(dir, static_cast<uint32_t>(options_.columns.size()));
    for (size_t i = 0; i < options_.columns.size(); ++i) {
        const WrittenColumn& c = options_.columns[i];
        const uint32_t count = c.lookup ? static_cast<uint32_t>(c.lookupValues.size()) : 0;
        AppendLe32(dir,
                   ColumnDescriptor::MakeWord(static_cast<uint32_t>(i), c.code, c.lookup, count));
        if (c.lookup) {
            for (uint32_t v : c.lookupValues) AppendLe32(dir, v);
        }
    }
    const size_t names = options_.columns.empty() ? 0 : options_.columns.size() - 1;
    dir.push_back(static_cast<uint8_t>(names));
    for (size_t i = 1; i <= names; ++i) {
        const std::string& name = options_.columns[i].name;
        const size_t length = std::min<size_t>(name.size(), 255);
        dir.push_back(static_cast<uint8_t>(length));
        dir.insert(dir.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
    }

    const uint32_t table = static_cast<uint32_t>(ObjectContainer::kHeaderBytes + dir.size());
    const size_t entries = std::max<size_t>(records_.size(), 1);
    const uint32_t indexEnd = static_cast<uint32_t>(table + 4 * records_.size());
    uint32_t offset = records_.empty() ? table : static_cast<uint32_t>(table + 4 * entries);
    std::vector<uint8_t> tableBytes;
    if (records_.empty())
        AppendLe32(tableBytes, table);  // no blocks: the table ends where it starts
    for (const std::vector<uint8_t>& r : records_) {
        AppendLe32(tableBytes, offset);
        offset += static_cast<uint32_t>(r.size());
    }

    ContainerHeaderWriter header(kObjectContainerHeader);
    header.PutU32(24, static_cast<uint32_t>(bounds_.x0));
    header.PutU32(28, static_cast<uint32_t>(bounds_.y0));
    header.PutU32(32, static_cast<uint32_t>(bounds_.x1));
    header.PutU32(36, static_cast<uint32_t>(bounds_.y1));
    header.PutU32(40, options_.sizeUnit);
    header.PutU32(44, options_.coordShift);
    header.PutU32(48, options_.groupSize);
    header.PutU32(52, 2);
    header.PutU32(60, records_.empty() ? table : indexEnd);
    header.PutU32(64, options_.fileIndex);
    for (size_t i = 0; i < 32; ++i) header.PutU32(68 + 4 * i, options_.kindWords[i]);

    std::vector<uint8_t> file = header.Finish();
    file.insert(file.end(), dir.begin(), dir.end());
    file.insert(file.end(), tableBytes.begin(), tableBytes.end());
    return file;
}

std::vector<uint8_t> ObjectContainerWriter::Finish() const {
    std::vector<uint8_t> file = Head();
    for (const std::vector<uint8_t>& r : records_) file.insert(file.end(), r.begin(), r.end());
    return file;
}

bool ObjectContainerWriter::WriteFile(const std::string& devicePath) const {
    if (!MakeDeviceFolders(ParentPath(devicePath))) return false;
    File file;
    if (file.Open(devicePath, File::kModeCreateAlways) != File::kOk) return false;
    const std::vector<uint8_t> head = Head();
    auto put = [&file](const std::vector<uint8_t>& bytes) {
        const int n = static_cast<int>(bytes.size());
        return n == 0 || file.Write(bytes.data(), n) == n;
    };
    if (!put(head)) return false;
    for (const std::vector<uint8_t>& r : records_) {
        if (!put(r)) return false;
    }
    return file.Close() == File::kOk;
}

size_t PointCount(const WrittenGeometry& g) {
    size_t n = g.points.size();
    for (const WrittenGeometry& p : g.parts) n += PointCount(p);
    return n;
}

void Hull(const WrittenGeometry& g, Rect& r) {
    for (const auto& [x, y] : g.points) {
        if (r.IsEmpty()) {
            r = Rect{x, y, x, y};
        } else {
            r.Extend(x, y);
        }
    }
    for (const WrittenGeometry& p : g.parts) Hull(p, r);
}
