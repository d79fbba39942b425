#include "tools/TreeContainerWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "mapdata/ContainerHeader.h"
#include "mapdata/TreeContainer.h"
#include "tools/ContainerHeaderWriter.h"

namespace {

struct NodeEntry {
    Rect bounds;
    uint32_t target = 0;  // block number or child offset
    uint32_t word = 0;    // mask, or the type in a one-type leaf
    uint32_t mask = 0;    // for the parent's union
};

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

int64_t CentreX(const Rect& r) { return (int64_t{r.x0} + r.x1) / 2; }
int64_t CentreY(const Rect& r) { return (int64_t{r.y0} + r.y1) / 2; }

// Sort-tile-recursive order: slices of whole nodes along x, each sorted by y.
void TileOrder(std::vector<NodeEntry>& entries, size_t perNode) {
    std::stable_sort(entries.begin(), entries.end(), [](const NodeEntry& a, const NodeEntry& b) {
        return CentreX(a.bounds) < CentreX(b.bounds);
    });
    const size_t nodes = (entries.size() + perNode - 1) / perNode;
    const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    const size_t perSlice = std::max<size_t>(1, (nodes + slices - 1) / slices) * perNode;
    for (size_t at = 0; at < entries.size(); at += perSlice) {
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(at);
        const auto last =
            entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), at + perSlice));
        std::stable_sort(first, last, [](const NodeEntry& a, const NodeEntry& b) {
            return CentreY(a.bounds) < CentreY(b.bounds);
        });
    }
}

}  // namespace

std::vector<uint8_t> WriteTreeContainer(const std::vector<TreeLeafEntry>& leafEntries,
                                        const TreeContainerOptions& options) {
    const uint32_t nodeSize = options.blockSize;
    const size_t perNode =
        (nodeSize - TreeContainer::kNodeHeaderBytes) / TreeContainer::kEntryBytes;
    const size_t headerSpan = options.padHeader ? nodeSize : TreeContainer::kHeaderBytes;

    std::vector<NodeEntry> level;
    for (const TreeLeafEntry& e : leafEntries) {
        NodeEntry n{e.bounds, e.block, 0, 0};
        if (options.leafKind == kTreeLeafOneType) {
            n.word = e.mask != 0 ? static_cast<uint32_t>(std::countr_zero(e.mask)) : e.type;
            n.mask = n.word < 32 ? 1u << n.word : 0;
        } else {
            n.word = n.mask = e.mask;
        }
        level.push_back(n);
    }

    std::vector<uint8_t> nodes;  // every node, in file order after the header
    uint32_t leafNodes = 0, innerNodes = 0;
    Rect bounds;
    bool leaf = true;
    uint32_t root = static_cast<uint32_t>(headerSpan);
    while (!level.empty()) {
        TileOrder(level, perNode);
        std::vector<NodeEntry> parents;
        for (size_t at = 0; at < level.size(); at += perNode) {
            const size_t count = std::min(perNode, level.size() - at);
            const uint32_t offset = static_cast<uint32_t>(headerSpan + nodes.size());
            const size_t base = nodes.size();
            nodes.resize(base + nodeSize, 0);
            nodes[base] = static_cast<uint8_t>(leaf ? options.leafKind : 0);
            nodes[base + 2] = static_cast<uint8_t>(count);
            nodes[base + 3] = static_cast<uint8_t>(count >> 8);
            NodeEntry parent{level[at].bounds, offset, 0, 0};
            for (size_t i = 0; i < count; ++i) {
                const NodeEntry& e = level[at + i];
                const size_t p =
                    base + TreeContainer::kNodeHeaderBytes + i * TreeContainer::kEntryBytes;
                PutU32(nodes, p, static_cast<uint32_t>(e.bounds.x0));
                PutU32(nodes, p + 4, static_cast<uint32_t>(e.bounds.y0));
                PutU32(nodes, p + 8, static_cast<uint32_t>(e.bounds.x1));
                PutU32(nodes, p + 12, static_cast<uint32_t>(e.bounds.y1));
                PutU32(nodes, p + 16, e.target);
                PutU32(nodes, p + 20, e.word);
                parent.bounds.Union(e.bounds);
                parent.mask |= e.mask;
            }
            parent.word = parent.mask;
            parents.push_back(parent);
            (leaf ? leafNodes : innerNodes)++;
        }
        if (parents.size() == 1) {
            root = parents[0].target;
            bounds = parents[0].bounds;
            break;
        }
        level = std::move(parents);
        leaf = false;
    }

    ContainerHeaderWriter header(kTreeContainerHeader);
    header.PutU32(24, nodeSize);
    header.PutU32(32, root);
    header.PutU32(36, leafNodes);
    header.PutU32(40, leafNodes);
    header.PutU32(44, innerNodes);
    header.PutU32(48, innerNodes);
    header.PutU32(68, static_cast<uint32_t>(bounds.x0));
    header.PutU32(72, static_cast<uint32_t>(bounds.y0));
    header.PutU32(76, static_cast<uint32_t>(bounds.x1));
    header.PutU32(80, static_cast<uint32_t>(bounds.y1));
    std::vector<uint8_t> file = header.Finish();
    file.resize(headerSpan, 0);
    file.insert(file.end(), nodes.begin(), nodes.end());
    return file;
}
