// Graph files for the routing tests, written by the graph file writer into
// the current device root. Block contents are a pattern that names the
// graph, the block and the byte, so a reader of the wrong block or of freed
// memory shows: byte i of block (graph g, number b) is (31 g + 7 b + i) & 0xFF,
// except the four bytes of the state word, which are 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/GraphFileWriter.h"

// The whole unpacked block (both parts) of `bytes` bytes.
inline std::vector<uint8_t> PatternBlock(uint32_t graph, uint32_t number, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    for (size_t i = 4; i < bytes; ++i) out[i] = static_cast<uint8_t>(31 * graph + 7 * number + i);
    return out;
}

// Whether `n` bytes at `block` are the start of that block's pattern.
inline bool HoldsPattern(const uint8_t* block, size_t n, uint32_t graph, uint32_t number) {
    for (size_t i = 4; i < n; ++i) {
        if (block[i] != static_cast<uint8_t>(31 * graph + 7 * number + i)) return false;
    }
    return true;
}

struct PatternBlockSize {
    uint32_t number;
    size_t first;   // unpacked bytes of the first part (at least 4)
    size_t second;  // unpacked bytes of the second part
};

// Blocks of the pattern, cut into their two parts.
inline std::vector<GraphWriterBlock> PatternBlocks(uint32_t graph,
                                                   const std::vector<PatternBlockSize>& sizes) {
    std::vector<GraphWriterBlock> blocks;
    for (const PatternBlockSize& s : sizes) {
        const std::vector<uint8_t> whole = PatternBlock(graph, s.number, s.first + s.second);
        GraphWriterBlock b;
        b.number = s.number;
        b.first.assign(whole.begin(), whole.begin() + static_cast<long>(s.first));
        b.second.assign(whole.begin() + static_cast<long>(s.first), whole.end());
        blocks.push_back(b);
    }
    return blocks;
}

// A graph data file of pattern blocks at a device path; false when it could
// not be written.
inline bool SavePatternGraph(const std::string& path, uint32_t graph,
                             const std::vector<PatternBlockSize>& sizes,
                             uint8_t method = kGraphMethodStored, uint32_t formatCode = 0x80000) {
    GraphFileOptions options;
    options.graphId = graph;
    options.method = method;
    options.formatCode = formatCode;
    return SaveGraphFile(path, options, PatternBlocks(graph, sizes));
}

// A flag file of pattern blocks (one part each) of graph `graph`.
inline bool SavePatternFlags(const std::string& path, uint32_t graph,
                             const std::vector<PatternBlockSize>& sizes) {
    GraphFileOptions options;
    options.kind = GraphFileKind::kFlags;
    options.graphId = graph;
    std::vector<GraphWriterBlock> blocks = PatternBlocks(graph + 100, sizes);
    for (GraphWriterBlock& b : blocks) {
        b.first.insert(b.first.end(), b.second.begin(), b.second.end());
        b.second.clear();
    }
    return SaveGraphFile(path, options, blocks);
}

// The key of block `number` of graph `graph`.
constexpr uint32_t BlockKey(uint32_t graph, uint32_t number) { return graph << 22 | number << 16; }
