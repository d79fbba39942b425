/*
 * Builds the two byte parts of a graph block by appending to a single growing buffer and filling
 * in header offsets and counts as each section's position becomes known. EncodeGraphBlock drives
 * the work: AppendEdges turns edges into 8-byte records through EncodeLengthCode, and AppendNodes
 * writes group tables followed by node records. Both edge lists share one length table, so they
 * are encoded before it is written. Offsets count from the start of the first part, even for
 * second-part sections, because the buffer is split only at the end.
 */
#include "tools/GraphBlockEncoder.h"

#include <algorithm>
#include <stdexcept>

#include "base/ByteOrder.h"

namespace {

void Append24(std::vector<uint8_t>& out, int32_t v) {
    // Converting to unsigned keeps the two's-complement bits, so -1 becomes FF FF FF; bits above
    // 23 are dropped.
    const auto u = static_cast<uint32_t>(v);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u >> 16));
}

void AppendBe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Align(std::vector<uint8_t>& out, size_t to) {
    while (out.size() % to != 0) out.push_back(0);
}

// Appends the edge records; lengths without a code go to `table`.
void AppendEdges(std::vector<uint8_t>& out, const std::vector<EncoderEdge>& edges, bool overview,
                 std::vector<uint32_t>& table) {
    for (const EncoderEdge& e : edges) {
        RawEdgeRecord raw;
        raw.first = e.first;
        raw.second = e.second;
        if (!EncodeLengthCode(e.length, overview, raw.lengthCode)) {
            // Equal lengths share one table entry, across both edge lists since the caller passes
            // the same table.
            auto it = std::find(table.begin(), table.end(), e.length);
            if (it == table.end()) it = table.insert(table.end(), e.length);
            // Codes from EncodeLengthCode stay at or below 0x7FF, so bit 0x800 marks the rest as a
            // table index.
            raw.lengthCode = static_cast<uint16_t>(0x800 | (it - table.begin()));
        }
        raw.flags = e.flags & 0x3F;
        raw.classCode = e.classCode & 0x1F;
        raw.speed = e.speed;
        raw.kind = e.kind;
        uint8_t bytes[8];
        EncodeEdgeRecord(raw, overview, bytes);
        out.insert(out.end(), bytes, bytes + 8);
    }
}

// Appends the node groups and then the records; returns {groups, base}.
std::pair<uint32_t, uint32_t> AppendNodes(std::vector<uint8_t>& out,
                                          const std::vector<EncoderNode>& nodes,
                                          bool oldCoordinates) {
    Align(out, 4);
    const auto groupsAt = static_cast<uint32_t>(out.size());
    // Rounds up to 13 nodes per group: 14 nodes need 2 groups, no nodes need none.
    const size_t groups = (nodes.size() + 12) / 13;
    out.resize(out.size() + 16 * groups, 0);
    const auto base = static_cast<uint32_t>(out.size());
    uint32_t unit = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const EncoderNode& n = nodes[i];
        if (n.edges.empty() || n.edges.size() > kGraphMaxNodeEdges) {
            throw std::invalid_argument("a node has 1 to 16 edges");
        }
        // Looked up afresh for each node, because the appends below may reallocate the buffer.
        uint8_t* group = out.data() + groupsAt + 16 * (i / 13);
        if (i % 13 == 0) {
            group[0] = static_cast<uint8_t>(unit);
            group[1] = static_cast<uint8_t>(unit >> 8);
            group[2] = static_cast<uint8_t>(unit >> 16);
        }
        const uint32_t groupBase = group[0] | group[1] << 8 | group[2] << 16;
        // A unit is 2 bytes, as a record takes 8 + 2 * edges bytes. One byte is enough for the
        // distance: twelve earlier nodes of 16 edges give 12 * 20 = 240.
        group[3 + i % 13] = static_cast<uint8_t>(unit - groupBase);
        // The edge count is stored less one so that 16 fits in four bits; flags 2 with 3 edges
        // gives 0x22.
        out.push_back(static_cast<uint8_t>((n.flags & 0xF) << 4 | (n.edges.size() - 1)));
        Append24(out, n.x);
        Append24(out, n.y);
        uint8_t byte7 = n.detailBlock & 0x3F;
        // Bits 6 and 7 carry the signs of x and y, extending each 24-bit coordinate by one bit. In
        // the old form bit 23 is itself the sign.
        if (!oldCoordinates) {
            if (n.x < 0) byte7 |= 0x40;
            if (n.y < 0) byte7 |= 0x80;
        }
        out.push_back(byte7);
        for (uint16_t e : n.edges) AppendLe16(out, e);
        unit += static_cast<uint32_t>(4 + n.edges.size());
    }
    return {groupsAt, base};
}

}  // namespace

bool EncodeLengthCode(uint32_t metres, bool overview, uint16_t& code) {
    if (overview) {
        // Tries units of 1, 4, 16 and 64 metres and takes the finest that is exact and fits nine
        // bits. For 1000, unit 1 is too small, unit 4 gives 250, and the code is 1 << 9 | 250 =
        // 762.
        for (uint32_t shift = 0; shift < 4; ++shift) {
            const uint32_t unit = 1u << (2 * shift);
            if (metres % unit == 0 && metres / unit <= 0x1FF) {
                code = static_cast<uint16_t>(shift << 9 | metres / unit);
                return true;
            }
        }
        return false;
    }
    if (metres <= 0x3FF) {
        code = static_cast<uint16_t>(metres);
        return true;
    }
    // Lengths above 1023 need a multiple of 4, up to 4092: 2000 becomes 0x400 | 500 = 1524.
    if (metres % 4 == 0 && metres / 4 <= 0x3FF) {
        code = static_cast<uint16_t>(0x400 | metres / 4);
        return true;
    }
    return false;
}

std::pair<std::vector<uint8_t>, std::vector<uint8_t>> EncodeGraphBlock(const EncoderBlock& block) {
    std::vector<uint8_t> out(kGraphBlockHeaderBytes, 0);
    // Goes through out.data() on every call, so header writes stay valid after the buffer has
    // grown.
    auto set = [&out](size_t at, size_t value) {
        StoreLe32(out.data() + at, static_cast<uint32_t>(value));
    };
    set(0, block.stateBit0 & 1);

    set(4, block.borders.size());
    set(8, out.size());
    for (const EncoderBorder& b : block.borders) {
        Append24(out, b.x);
        Append24(out, b.y);
        AppendLe16(out, b.node);
    }
    set(16, out.size());
    // Writes exactly 32 masks: missing ones become 0 and extra ones are ignored.
    for (size_t i = 0; i < 32; ++i) {
        AppendLe32(out, i < block.classMasks.size() ? block.classMasks[i] : 0);
    }

    std::vector<std::vector<uint16_t>> sorted = block.restrictions;
    // Orders by the third number; ties keep their input order, and both lists written below
    // inherit this order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a[2] < b[2]; });
    for (const auto& r : sorted) {
        if (r.size() != 3 && r.size() != 4) throw std::invalid_argument("restriction size");
    }
    for (size_t numbers : {size_t{3}, size_t{4}}) {
        const size_t countAt = numbers == 3 ? 20 : 28;
        size_t count = 0;
        set(countAt + 4, out.size());
        for (const auto& r : sorted) {
            if (r.size() != numbers) continue;
            // Restriction numbers are big-endian, unlike the little-endian header fields and node
            // edge numbers.
            for (uint16_t n : r) AppendBe16(out, n);
            ++count;
        }
        set(countAt, count);
    }

    // The length table is filled while the edges are encoded, so the edges
    // go into scratch vectors first and the table is placed before them.
    std::vector<uint32_t> table;
    std::vector<uint8_t> firstEdges;
    std::vector<uint8_t> secondEdges;
    AppendEdges(firstEdges, block.firstEdges, block.overview, table);
    AppendEdges(secondEdges, block.secondEdges, block.overview, table);
    Align(out, 4);
    set(40, out.size());
    for (uint32_t w : table) AppendLe32(out, w);

    set(44, block.firstEdges.size());
    set(48, out.size());
    out.insert(out.end(), firstEdges.begin(), firstEdges.end());
    set(52, block.firstNodes.size());
    const auto [groups1, base1] = AppendNodes(out, block.firstNodes, block.oldCoordinates);
    set(56, groups1);
    set(60, base1);
    // Padding belongs to the first part, so the second starts at a multiple of 4 in the joint
    // offsets.
    Align(out, 4);
    const size_t firstBytes = out.size();

    set(68, out.size());
    out.insert(out.end(), secondEdges.begin(), secondEdges.end());
    set(72, block.secondNodes.size());
    const auto [groups2, base2] = AppendNodes(out, block.secondNodes, block.oldCoordinates);
    set(76, groups2);
    set(80, base2);
    Align(out, 4);

    // The tail must be copied before the resize discards it.
    std::vector<uint8_t> second(out.begin() + static_cast<long>(firstBytes), out.end());
    out.resize(firstBytes);
    return {std::move(out), std::move(second)};
}
