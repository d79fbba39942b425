// libFuzzer target for the routing graph files: arbitrary bytes opened as a
// graph data, hierarchy or flag file, every block read, and for graph data
// files every block also loaded through a small block cache, first part and
// in full.
//
// Input: one selector byte (low two bits: the kind; bit 2: rewrite the
// magic, version and both sums so that the fuzzer spends its time past the
// header checks, which the unit tests cover), then the file.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mapdata/ContainerHeader.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphFile.h"
#include "tools/GraphFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// Blocks the harness itself will read; the cache refuses larger ones by its
// own slot sizes.
constexpr uint32_t kLargestRead = 1 << 20;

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
                static_cast<GraphFlagFile&>(file).ReadBlock(i, buffer.data());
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
    for (uint32_t key : keys) cache.GetBlock(key);
    cache.SetFullDetailBlocks(nullptr, 0);
    for (uint32_t key : keys) cache.GetBlock(key);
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
    std::unique_ptr<GraphFile> file;
    switch (kind) {
        case GraphFileKind::kData:
            file = std::make_unique<GraphDataFile>();
            break;
        case GraphFileKind::kHierarchy:
            file = std::make_unique<GraphHierarchyFile>();
            break;
        case GraphFileKind::kFlags:
            file = std::make_unique<GraphFlagFile>();
            break;
    }
    if (file->Open(path) == 0) ReadEveryBlock(*file);
    if (kind == GraphFileKind::kData) LoadThroughTheCache(path);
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
    return seeds;
}
