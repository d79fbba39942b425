// libFuzzer target for the routing graph files: arbitrary bytes opened as a
// graph data, hierarchy or flag file, every block read, and for graph data
// files every block also loaded through a small block cache, first part and
// in full, with every node, edge, restriction, border record and flag word
// of it decoded and an edge closed and reopened; hierarchy files go through
// the shortcut expander, flag blocks through the flag-word reader.
//
// Input: one selector byte (low two bits: the kind; bit 2: rewrite the
// magic, version and both sums so that the fuzzer spends its time past the
// header checks, which the unit tests cover), then the file.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "routing/ArcFlags.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphFile.h"
#include "routing/GraphManager.h"
#include "routing/GraphRecords.h"
#include "routing/ShortcutExpander.h"
#include "tools/GraphEncoder.h"
#include "tools/GraphFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// Blocks the harness itself will read; the cache refuses larger ones by its
// own slot sizes.
constexpr uint32_t kLargestRead = 1 << 20;

// Elements decoded per block at most, to keep each input fast.
constexpr uint32_t kMostElements = 2048;

uint32_t HeaderWord(const GraphBlockBytes& b, size_t at) {
    return b.size >= kGraphBlockHeaderBytes ? ReadLe32(b.data + at) : 0;
}

void ReadRecords(const GraphBlockBytes& b) {
    const uint64_t edges = uint64_t{HeaderWord(b, 44)} + 64;
    const uint64_t nodes = uint64_t{HeaderWord(b, 52)} + HeaderWord(b, 72);
    std::vector<GraphRestriction> restrictions;
    for (uint32_t e = 0; e <= edges && e < kMostElements; ++e) {
        GraphEdge edge;
        ReadEdge(b, e, edge);
        ReadEdgeMasks(b, e, edge.masks);
        ReadRestrictions(b, e, restrictions);
    }
    // The point index answers as the walks do.
    BlockPointIndex index;
    for (uint32_t n = 0; n <= nodes && n < kMostElements; ++n) {
        GraphNode node;
        if (ReadNode(b, n, node) != 0) continue;
        if (index.BorderNode(b, node.x, node.y) != FindBorderNode(b, node.x, node.y) ||
            index.NodeAt(b, node.x, node.y) != FindNodeAt(b, node.x, node.y))
            std::abort();
    }
    if (index.NodeAt(b, 0, 0) != FindNodeAt(b, 0, 0)) std::abort();
}

void ReadFlagWords(const std::vector<uint8_t>& block) {
    ArcFlagMasks masks;
    for (uint32_t e = 0; e < 64; ++e) ReadEdgeFlags(block.data(), block.size(), e, masks);
    AnyEdgeFlags(block.data(), block.size());
}

void ExpandShortcuts(const std::string& path) {
    auto file = std::make_unique<GraphHierarchyFile>();
    if (file->Open(path) != 0) return;
    const uint32_t graph = (file->GraphId() & 0x1FF) << 22;
    std::vector<uint32_t> firsts;
    for (int i = 0; i < file->BlockCount(); ++i) firsts.push_back(file->Entry(i).number);
    GraphManager manager(nullptr, 0);
    manager.AddHierarchyFile(std::move(file));
    ShortcutExpander expander(manager);
    std::vector<uint32_t> found;
    for (uint32_t f : firsts) {
        for (uint32_t k = 0; k < 64; ++k) {
            if (expander.Expand(graph | ((f + k + 1) & 0xFFFF)) != 0) continue;
            for (int i = 0; i < expander.Count() && i < 4096; ++i) expander.EdgeAt(i);
            expander.EdgeAt(0);
        }
    }
    expander.FindShortcutsContaining(graph | 1 << 16 | 1, found);
}

void ReadEveryBlock(GraphFile& file) {
    for (int i = 0; i < file.BlockCount(); ++i) {
        const GraphBlockEntry& e = file.Entry(i);
        if (e.unpackedTotal > kLargestRead) continue;
        std::vector<uint8_t> buffer(e.unpackedTotal);
        switch (file.Kind()) {
            case GraphFileKind::kData: {
                auto& data = static_cast<GraphDataFile&>(file);
                data.ReadBlock(i, buffer.data(), 3);
                data.ReadBlock(i, buffer.data(), 1);
                data.ReadBlock(i, buffer.data(), 2);
                break;
            }
            case GraphFileKind::kHierarchy:
                static_cast<GraphHierarchyFile&>(file).ReadBlock(i, buffer.data());
                break;
            case GraphFileKind::kFlags:
                if (static_cast<GraphFlagFile&>(file).ReadBlock(i, buffer.data()) == 0) {
                    ReadFlagWords(buffer);
                }
                break;
        }
    }
}

void LoadThroughTheCache(const std::string& path) {
    auto file = std::make_unique<GraphDataFile>();
    if (file->Open(path) != 0) return;
    std::vector<uint32_t> keys;
    for (int i = 0; i < file->BlockCount(); ++i) {
        keys.push_back((file->GraphId() & 0x1FF) << 22 | (file->Entry(i).number & 0x3F) << 16);
    }
    GraphBlockCache cache(256 * 1024);
    GraphBlockCache::GraphFiles files;
    files.emplace(file->GraphId(), std::move(file));
    cache.SetGraphFiles(files);
    const uint32_t none = 0;
    cache.SetFullDetailBlocks(&none, 1);
    for (uint32_t key : keys) {
        cache.BlockEdge(key | 1, 0);
        ReadRecords(GraphBlockBytes::Of(cache.GetBlock(key)));
    }
    cache.SetFullDetailBlocks(nullptr, 0);
    for (uint32_t key : keys) {
        ReadRecords(GraphBlockBytes::Of(cache.GetBlock(key)));
        cache.UnblockEdge(key | 1, 0);
    }
    cache.ReleaseMemory(1 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto kind = static_cast<GraphFileKind>((data[0] & 3) % 3);
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 4) != 0 && bytes.size() >= GraphLayout(kind).headerBytes) {
        WriteContainerHeader(bytes.data(), GraphLayout(kind).magic, 0x30000);
        ResealGraphFile(bytes, kind);
    }
    const std::string path = WriteFuzzFile("fuzz.g", bytes.data(), bytes.size());
    std::unique_ptr<GraphFile> file = MakeGraphFile(kind);
    if (file->Open(path) == 0) ReadEveryBlock(*file);
    if (kind == GraphFileKind::kData) LoadThroughTheCache(path);
    if (kind == GraphFileKind::kHierarchy) ExpandShortcuts(path);
    return 0;
}

namespace {

std::vector<uint8_t> Bytes(std::mt19937& rng, size_t n, bool repetitive) {
    std::vector<uint8_t> out(n, 0);
    for (size_t i = 4; i < n; ++i) out[i] = static_cast<uint8_t>(repetitive ? i % 7 : rng());
    return out;
}

}  // namespace

// Files of each kind, stored and zlib, each as written and resealed.
std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    std::mt19937 rng(5);
    for (int kind = 0; kind < 3; ++kind) {
        for (uint8_t method : {kGraphMethodStored, kGraphMethodZlib}) {
            GraphFileOptions options;
            options.kind = static_cast<GraphFileKind>(kind);
            options.graphId = 3;
            options.method = method;
            if (kind == 2) options.chunkOrder = {"CP", "SI"};
            const bool data = kind == 0;
            std::vector<GraphWriterBlock> blocks = {
                {0,
                 Bytes(rng, 300, true),
                 data ? Bytes(rng, 100, true) : std::vector<uint8_t>{},
                 {}},
                {kind == 1 ? 512u : 5u,
                 Bytes(rng, 5000, false),
                 data ? Bytes(rng, 200, false) : std::vector<uint8_t>{},
                 {}},
            };
            const std::vector<uint8_t> file = WriteGraphFile(options, blocks);
            seeds.push_back(std::string(1, char(kind)) + FuzzBytes(file));
            seeds.push_back(std::string(1, char(kind | 4)) + FuzzBytes(file));
        }
    }
    // The files of a small encoded graph with twins, restrictions, shortcuts
    // and a flag set.
    GraphInput in;
    in.gridCells = 2;
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) in.nodes.push_back({col * 100 - 300, row * 100 - 300, 0});
    }
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) {
            const int i = row * 6 + col;
            if (col < 5) {
                in.edges.push_back(
                    {i, i + 1, 100 + 900u * static_cast<uint32_t>(col), 30, 2, col == 2});
            }
            if (row < 5) in.edges.push_back({i, i + 6, 5000, 50, 1, false, 0x8, 0, row != 3});
        }
    }
    in.restrictions.push_back({0, -1, 2});
    in.restrictions.push_back({0, 2, 4});
    in.shortcuts = {{0, 2}, {4}};
    in.flagSets.resize(1);
    const EncodedGraph graph = EncodeGraph(in);
    seeds.push_back(std::string(1, char(4)) + FuzzBytes(graph.graphFile));
    seeds.push_back(std::string(1, char(5)) + FuzzBytes(graph.hierarchyFile));
    seeds.push_back(std::string(1, char(6)) + FuzzBytes(graph.flagFiles[0]));
    return seeds;
}
