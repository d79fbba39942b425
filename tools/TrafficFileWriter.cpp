/*
 * Builds traffic files as byte vectors: patterns, details, events and user events, along with the
 * spatial index and the payloads that go inside them. The pattern and event writers embed the
 * spatial index, while the detail writer uses a key index. Positions stored in the files are
 * offsets from the start of the file, so an embedded index must be told where it will stand and be
 * appended exactly there. Sections are laid down in order, and offsets and checksums known only
 * later are written back into space reserved earlier. Input that breaks a checked limit throws
 * std::invalid_argument.
 */
#include "tools/TrafficFileWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "routing/TrafficSpatialIndex.h"
#include "routing/UserTrafficStore.h"
#include "tools/KeyIndexWriter.h"

namespace {

using Index = TrafficSpatialIndex;

// Gives the bits a leaf entry adds to its parent's value. With leaf kind 2 the value is already a
// mask; otherwise its low byte is a bit number, so 5 gives 0x20. A number of 32 or more gives 0,
// as the mask has no bit for it and the shift would be undefined.
uint32_t LeafMask(const TrafficIndexEntry& e, uint16_t leafKind) {
    if (leafKind == 2) return e.value;
    const uint32_t kind = e.value & 0xFF;
    return kind < 32 ? 1u << kind : 0;
}

void PutRect(uint8_t* p, const Rect& r) {
    StoreLe32(p, static_cast<uint32_t>(r.x0));
    StoreLe32(p + 4, static_cast<uint32_t>(r.y0));
    StoreLe32(p + 8, static_cast<uint32_t>(r.x1));
    StoreLe32(p + 12, static_cast<uint32_t>(r.y1));
}

// Sort-tile-recursive order: strips by x, each sorted by y, so that each
// page covers a compact area.
std::vector<TrafficIndexEntry> StripOrder(std::vector<TrafficIndexEntry> entries, uint32_t fanout) {
    // The sum of both edges is twice the centre, which sorts the same without halving; 64 bits
    // keep the sum from overflowing.
    auto cx = [](const TrafficIndexEntry& e) { return int64_t(e.rect.x0) + e.rect.x1; };
    auto cy = [](const TrafficIndexEntry& e) { return int64_t(e.rect.y0) + e.rect.y1; };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return cx(a) < cx(b); });
    const size_t pages = (entries.size() + fanout - 1) / fanout;
    const size_t strips = std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(pages)))));
    // A strip holds a whole number of pages, so no page but the last is left part filled. With 100
    // entries and a fanout of 10 there are 10 pages, hence 4 strips of up to 40 entries: 40, 40
    // and 20.
    const size_t perStrip = strips * fanout;
    for (size_t i = 0; i < entries.size(); i += perStrip) {
        auto end = entries.begin() + std::min(entries.size(), i + perStrip);
        std::stable_sort(entries.begin() + i, end,
                         [&](const auto& a, const auto& b) { return cy(a) < cy(b); });
    }
    return entries;
}

// Grows only; a vector that is already longer keeps its bytes.
void Pad(std::vector<uint8_t>& out, size_t size) {
    if (out.size() < size) out.resize(size, 0);
}

// Puts the checksum of the block beginning at tableStart into the 4 bytes just before it. The
// padding comes first because a small file may end inside the block. Call it when the table is
// complete, as a later change there would make the sum stale.
void StoreBlockSum(std::vector<uint8_t>& out, uint32_t tableStart) {
    Pad(out, tableStart + kTrafficBlockBytes);
    StoreLe32(out.data() + tableStart - 4,
              HeaderChecksum(out.data() + tableStart, 0, kTrafficBlockBytes));
}

std::vector<uint8_t> TrafficHeader(size_t size) {
    std::vector<uint8_t> header(size, 0);
    WriteContainerHeader(header.data(), kTrafficMagic, kTrafficVersionWord);
    return header;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// Returns the bytes of a page tree meant to stand at file offset `start`. The tree is built from
// the leaves up, then pages are numbered from the root down, and last the pages are filled using
// those offsets. With keepOrder the caller's order decides which entries share a leaf.
std::vector<uint8_t> WriteTrafficIndex(const std::vector<TrafficIndexEntry>& entries,
                                       uint32_t start, const TrafficIndexOptions& options) {
    const uint32_t p = options.pageSize;
    if (p < Index::kMinPageSize || p > Index::kMaxPageSize) {
        throw std::invalid_argument("traffic index page size");
    }
    const uint32_t fits = (p - Index::kPageHeaderBytes) / Index::kEntryBytes;
    const uint32_t fanout = options.fanout == 0 ? fits : options.fanout;
    // A fanout of 1 would give each level as many nodes as the one below, and the loop that builds
    // the levels would never end.
    if (fanout < 2 || fanout > fits || (options.leafKind != 1 && options.leafKind != 2)) {
        throw std::invalid_argument("traffic index fanout or leaf kind");
    }
    struct Node {
        std::vector<TrafficIndexEntry> entries;
        std::vector<size_t> children;  // indexes into the level below
    };
    // levels[0] are the leaves; each level's entries point into the one below.
    std::vector<std::vector<Node>> levels(1);
    const auto leaves = options.keepOrder ? entries : StripOrder(entries, fanout);
    for (size_t i = 0; i < leaves.size(); i += fanout) {
        Node node;
        node.entries.assign(leaves.begin() + i,
                            leaves.begin() + std::min(leaves.size(), size_t(i) + fanout));
        levels[0].push_back(std::move(node));
    }
    // An empty index still gets one leaf without entries, so there is a root page to point to.
    if (levels[0].empty()) levels[0].push_back(Node{});
    Rect bounds;
    bool any = false;
    for (const auto& e : entries) {
        // Starts from the first rectangle, so that the default one does not stretch the bounds;
        // without entries the default is what gets written.
        if (!any) bounds = e.rect;
        bounds.Union(e.rect);
        any = true;
    }
    // Groups nodes by fanout until one is left as the root: 45 leaves with a fanout of 10 give 5
    // nodes, then 1. `below` refers into `levels`, so the new level is pushed only after its last
    // use, since the push may move the storage.
    while (levels.back().size() > 1) {
        const auto& below = levels.back();
        std::vector<Node> up;
        for (size_t i = 0; i < below.size(); i += fanout) {
            Node node;
            for (size_t c = i; c < std::min(below.size(), i + fanout); ++c) {
                TrafficIndexEntry parent;
                bool first = true;
                for (const auto& e : below[c].entries) {
                    if (first) parent.rect = e.rect;
                    parent.rect.Union(e.rect);
                    first = false;
                    // A parent's value is the OR of what lies beneath it. Just above the leaves
                    // the values go through LeafMask; higher up they are masks already.
                    parent.value |= levels.size() == 1 ? LeafMask(e, options.leafKind) : e.value;
                }
                node.entries.push_back(parent);
                node.children.push_back(c);
            }
            up.push_back(std::move(node));
        }
        levels.push_back(std::move(up));
    }
    // Offsets, root first.
    const uint32_t firstPage = (start + Index::kHeaderBytes + p - 1) / p * p;
    std::vector<std::vector<uint32_t>> offsets(levels.size());
    uint32_t next = firstPage;
    // Counts down from the root level to the leaves; testing before the decrement keeps the
    // unsigned index from wrapping.
    for (size_t l = levels.size(); l-- > 0;) {
        for (size_t i = 0; i < levels[l].size(); ++i, next += p) offsets[l].push_back(next);
    }
    // `next` is now the file offset just past the last page. The gap between header and first page
    // stays zero.
    std::vector<uint8_t> out(next - start, 0);
    StoreLe32(out.data(), p);
    StoreLe32(out.data() + 8, offsets.back()[0]);
    PutRect(out.data() + 44, bounds);
    for (size_t l = 0; l < levels.size(); ++l) {
        for (size_t i = 0; i < levels[l].size(); ++i) {
            const Node& node = levels[l][i];
            // Stored offsets are relative to the file, the buffer to `start`, hence the
            // subtraction.
            uint8_t* page = out.data() + (offsets[l][i] - start);
            // Kind 0 marks an inner page; leaves carry the kind from the options.
            StoreLe16(page, l == 0 ? options.leafKind : 0);
            StoreLe16(page + 2, static_cast<uint16_t>(node.entries.size()));
            StoreLe32(page + 4, offsets[l][i]);
            for (size_t k = 0; k < node.entries.size(); ++k) {
                uint8_t* e = page + Index::kPageHeaderBytes + k * Index::kEntryBytes;
                PutRect(e, node.entries[k].rect);
                // A leaf entry keeps the caller's reference, while an inner entry holds the file
                // offset of its child page. children[k] belongs to entries[k], as both were pushed
                // together.
                StoreLe32(e + 16,
                          l == 0 ? node.entries[k].reference : offsets[l - 1][node.children[k]]);
                StoreLe32(e + 20, node.entries[k].value);
            }
        }
    }
    return out;
}

// Lays out the header, classes, windows, checksum, offset table and then the indexes, one after
// another. The table has one slot for each pair of class and level.
std::vector<uint8_t> WritePatternFile(const PatternFileContents& contents) {
    const uint32_t c = static_cast<uint32_t>(contents.classes.size());
    const uint32_t w = static_cast<uint32_t>(contents.windows.size());
    if (c > 255 || w > 255) throw std::invalid_argument("pattern classes or windows");
    std::vector<uint8_t> out = TrafficHeader(PatternHeader::kSize);
    // Each window takes 9 bytes, its two slots and its levels, and the last 4 bytes are the
    // checksum. With 2 classes and 1 window the table starts 15 bytes after the header.
    const uint32_t table = PatternHeader::kSize + c + 9 * w + 4;
    out[24] = contents.levels;
    out[25] = static_cast<uint8_t>(w);
    out[26] = contents.slotMinutes;
    out[27] = static_cast<uint8_t>(c);
    StoreLe32(out.data() + 28, table);
    StoreLe32(out.data() + 32, contents.area);
    StoreLe32(out.data() + 36, contents.mapId);
    Append(out, contents.classes);
    for (const auto& window : contents.windows) {
        out.push_back(window.firstSlot);
        out.push_back(window.endSlot);
        out.insert(out.end(), window.levels.begin(), window.levels.end());
    }
    // Reserves the checksum and the table as zeros; a pair without an index keeps offset 0.
    out.resize(table + 4 * c * contents.levels, 0);
    for (const auto& [qv, entries] : contents.indexes) {
        const auto [q, v] = qv;
        if (q < 0 || uint32_t(q) >= c || v < 1 || v > contents.levels) {
            throw std::invalid_argument("pattern index position");
        }
        const uint32_t at = static_cast<uint32_t>(out.size());
        // q counts from 0 and v from 1: with 3 levels, q = 1 and v = 2 is slot 4, at byte 16 of
        // the table. The address is taken afresh from out.data() each time, as appending may move
        // the buffer.
        StoreLe32(out.data() + table + (q * contents.levels + v - 1) * 4, at);
        Append(out, WriteTrafficIndex(entries, at, contents.indexOptions));
    }
    StoreBlockSum(out, table);
    return out;
}

// Has the same head as a pattern file but without windows. For each pair of class and level the
// payloads come first and their key index after them, and the table slot points to the index.
std::vector<uint8_t> WriteDetailFile(const DetailFileContents& contents) {
    const uint32_t c = static_cast<uint32_t>(contents.classes.size());
    if (c > 255) throw std::invalid_argument("detail classes");
    std::vector<uint8_t> out = TrafficHeader(DetailHeader::kSize);
    out[24] = contents.levels;
    out[25] = static_cast<uint8_t>(c);
    StoreLe32(out.data() + 26, contents.area);
    StoreLe32(out.data() + 30, contents.mapId);
    Append(out, contents.classes);
    const uint32_t table = DetailHeader::kSize + c + 4;
    out.resize(table + 4 * c * contents.levels, 0);
    for (const auto& [qv, payloads] : contents.payloads) {
        const auto [q, v] = qv;
        if (q < 0 || uint32_t(q) >= c || v < 1 || v > contents.levels) {
            throw std::invalid_argument("detail index position");
        }
        std::vector<KeyIndexEntry> keys;
        for (const auto& [key, bytes] : payloads) {
            if (bytes.empty() || bytes.size() > 0xFFFF) throw std::invalid_argument("payload");
            // The position is taken before the length is appended, so a key leads to the 16-bit
            // length in front of its payload.
            keys.push_back({key, out.size()});
            AppendLe16(out, static_cast<uint16_t>(bytes.size()));
            Append(out, bytes);
        }
        KeyIndexOptions options;
        // The index starts where the payloads end, so this must be read after the last one is
        // appended.
        options.start = static_cast<uint32_t>(out.size());
        StoreLe32(out.data() + table + (q * contents.levels + v - 1) * 4, options.start);
        Append(out, WriteKeyIndex(keys, options));
    }
    StoreBlockSum(out, table);
    return out;
}

// Writes the number of sub-keys, the sub-keys, one 16-bit offset more than there are sub-keys,
// then the 3-byte items. Two items under 4 and one under 9 give 2, 4, 9, the offsets 0, 6, 9 and 9
// bytes of items.
std::vector<uint8_t> EncodeTrafficPayload(
    const std::map<uint8_t, std::vector<std::array<uint8_t, 3>>>& items) {
    if (items.size() > 255) throw std::invalid_argument("payload sub-keys");
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(items.size()));
    for (const auto& entry : items) out.push_back(entry.first);
    uint32_t offset = 0;
    for (const auto& entry : items) {
        AppendLe16(out, static_cast<uint16_t>(offset));
        offset += static_cast<uint32_t>(entry.second.size() * 3);
    }
    // The closing offset marks the end of the last group, so a group's size is the difference of
    // two neighbouring offsets.
    AppendLe16(out, static_cast<uint16_t>(offset));
    for (const auto& entry : items) {
        for (const auto& item : entry.second) out.insert(out.end(), item.begin(), item.end());
    }
    return out;
}

// Lays out the event records, the spatial index over them and then the road states. The header
// offsets are filled in at the end, because the size of the index is known only once it is built.
std::vector<uint8_t> WriteEventFile(const EventFileContents& contents) {
    std::vector<uint8_t> out = TrafficHeader(EventHeader::kSize);
    const uint32_t n = static_cast<uint32_t>(contents.events.size());
    const uint32_t end = EventHeader::kSize + n * kTrafficEventBytes;
    std::vector<TrafficIndexEntry> entries;
    out.resize(end, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = EventHeader::kSize + i * kTrafficEventBytes;
        const TrafficEventRecord& r = contents.events[i].record;
        r.Store(out.data() + at);
        // An event is a point, so its rectangle has no extent; the reference is the file offset of
        // its record.
        entries.push_back({Rect{r.x, r.y, r.x, r.y}, at, r.type});
    }
    Append(out, WriteTrafficIndex(entries, end, contents.indexOptions));
    const uint32_t roads = static_cast<uint32_t>(out.size());
    out.resize(roads + n * kRoadStateBytes, 0);
    for (uint32_t i = 0; i < n; ++i) {
        // Road states follow the order of the events, not that of the index, so entry i belongs to
        // record i.
        contents.events[i].road.Store(out.data() + roads + i * kRoadStateBytes);
    }
    StoreLe32(out.data() + 24, contents.area);
    StoreLe32(out.data() + 28, contents.mapId);
    StoreLe32(out.data() + 32, end);
    StoreLe32(out.data() + 36, roads);
    StoreLe32(out.data() + 40, contents.dataVersion);
    return out;
}

// Writes a file of fixed size with room for `capacity` events: all the slots, then one road state
// for each. Used slots come first and the rest form a linked list of free ones.
std::vector<uint8_t> WriteUserEventFile(uint32_t capacity, const std::vector<UserEvent>& events) {
    using Store = UserTrafficStore;
    if (events.size() > capacity) throw std::invalid_argument("user events over capacity");
    const uint32_t table = Store::kFirstSlot + capacity * Store::kSlotBytes;
    std::vector<uint8_t> out(Store::kFirstSlot + capacity * (Store::kSlotBytes + kRoadStateBytes),
                             0);
    const uint32_t used = static_cast<uint32_t>(events.size());
    for (uint32_t i = 0; i < capacity; ++i) {
        uint8_t* slot = out.data() + Store::kFirstSlot + i * Store::kSlotBytes;
        if (i < used) {
            events[i].record.Store(slot);
            StoreLe32(slot + 48, events[i].mapId);
            StoreLe32(slot + 52, events[i].area);
            events[i].road.Store(out.data() + table + i * kRoadStateBytes);
        } else {
            // A free slot's first word holds the offset of the next free one. With a capacity of 4
            // and 2 events, slot 2 points to slot 3 and slot 3 holds kNoSlot.
            StoreLe32(slot, i + 1 < capacity ? Store::kFirstSlot + (i + 1) * Store::kSlotBytes
                                             : Store::kNoSlot);
        }
    }
    WriteContainerHeader(out.data(), kTrafficJamIndexMagic, Store::kVersionWord);
    // Head of the free list: the first slot after the used ones, or kNoSlot when the file is full.
    StoreLe32(out.data() + 24,
              used < capacity ? Store::kFirstSlot + used * Store::kSlotBytes : Store::kNoSlot);
    StoreLe32(out.data() + 28, Store::kFirstSlot);
    StoreLe32(out.data() + 32, table);
    StoreLe32(out.data() + 36, used);
    StoreLe32(out.data() + 40, capacity);
    // Comes last, since the sum has to take in the header fields stored above.
    WriteTailSum(out.data(), Store::kHeaderBytes);
    return out;
}

// Makes an event file with a single closure at the point (100, 100) on the given road; its index
// is one leaf, which is also the root.
std::vector<uint8_t> WriteClosureEventFile(uint32_t area, uint32_t mapId, uint32_t version,
                                           uint32_t road) {
    EventFileContents c;
    c.area = area;
    c.mapId = mapId;
    c.dataVersion = version;
    TrafficEventRecord r;
    r.x = 100;
    r.y = 100;
    r.type = TrafficEventRecord::kTypeClosed;
    r.start = {26, 1, 1, 0};
    r.end = {30, 1, 1, 0};
    c.events = {{r, {road, 1}}};
    return WriteEventFile(c);
}
