// Writes a seed corpus for graph_files_fuzz with the graph file writer:
// files of each kind, stored and zlib, each behind its selector byte, and
// the files of a small encoded graph with twins, restrictions, shortcuts
// and a flag set.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/GraphEncoder.h"
#include "tools/GraphFileWriter.h"

namespace {

void Save(const std::string& dir, const std::string& name, uint8_t selector,
          const std::vector<uint8_t>& file) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
}

// The first four bytes stay zero. From there a repetitive block counts i % 7 (4, 5, 6, 0, 1 and so
// on) and draws nothing from rng, while the other kind is random throughout.
std::vector<uint8_t> Bytes(std::mt19937& rng, size_t n, bool repetitive) {
    std::vector<uint8_t> out(n, 0);
    for (size_t i = 4; i < n; ++i) out[i] = static_cast<uint8_t>(repetitive ? i % 7 : rng());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::mt19937 rng(5);
    const char* kinds[] = {"data", "hierarchy", "flags"};
    // The index serves as the name's position, the GraphFileKind value and the selector, so the
    // order of the names has to follow the enum.
    for (int kind = 0; kind < 3; ++kind) {
        for (uint8_t method : {kGraphMethodStored, kGraphMethodZlib}) {
            GraphFileOptions options;
            options.kind = static_cast<GraphFileKind>(kind);
            options.graphId = 3;
            options.method = method;
            if (kind == 2) options.chunkOrder = {"CP", "SI"};
            const bool data = kind == 0;
            // One small block that compresses well and a longer random one that zlib can hardly
            // shrink. Only the data kind fills the second byte array. The second block's number is
            // 512 for the hierarchy and 5 otherwise.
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
            // Any nonzero method is named "-zlib", so the stored and packed files keep separate
            // names only while kGraphMethodStored is 0.
            const std::string name = std::string(kinds[kind]) + (method ? "-zlib" : "-stored");
            const std::vector<uint8_t> file = WriteGraphFile(options, blocks);
            Save(argv[1], name, static_cast<uint8_t>(kind), file);
            // The same bytes again; just bit 4 of the selector differs, so kind 1 is saved under 1
            // and 5.
            Save(argv[1], name + "-resealed", static_cast<uint8_t>(kind | 4), file);
        }
    }
    GraphInput in;
    in.gridCells = 2;
    // A 6 by 6 grid around the origin: node row * 6 + col, from node 0 at (-300, -300) to node 35
    // at (200, 200).
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) in.nodes.push_back({col * 100 - 300, row * 100 - 300, 0});
    }
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) {
            const int i = row * 6 + col;
            // Each node links to its right and next-row neighbours, where they exist. In push
            // order edge 0 joins nodes 0 and 1, edge 2 joins 1 and 2, and edge 4 joins 2 and 3.
            if (col < 5) in.edges.push_back({i, i + 1, 100 + 900u * static_cast<uint32_t>(col), 30, 2, col == 2});
            if (row < 5) in.edges.push_back({i, i + 6, 5000, 50, 1, false, 0x8, 0, row != 3});
        }
    }
    // The numbers 0, 2 and 4 here and in the shortcuts match the edges of that chain along the
    // first row, so reordering the pushes above would alter what they pick.
    in.restrictions.push_back({0, -1, 2});
    in.restrictions.push_back({0, 2, 4});
    in.shortcuts = {{0, 2}, {4}};
    // One flag set is requested, and its file is read back as flagFiles[0].
    in.flagSets.resize(1);
    const EncodedGraph graph = EncodeGraph(in);
    Save(argv[1], "encoded-data", 4, graph.graphFile);
    Save(argv[1], "encoded-hierarchy", 5, graph.hierarchyFile);
    Save(argv[1], "encoded-flags", 6, graph.flagFiles[0]);
    return 0;
}
