// Writes the routing graph's block files (graph data, hierarchy and arc-flag
// files) exactly as routing/GraphFile.h reads them: the header of the kind
// with both sums, the directory and the blocks from the caller's bytes,
// stored or as zlib streams (each part its own stream). What a block holds
// is the caller's business, so any graph can be written, not only a grid.
// For refusal tests the directory can be written in any chunk order, with
// chunks left out or added, and a patched file can be resealed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/Rect.h"
#include "routing/GraphFile.h"

struct GraphWriterBlock {
    uint32_t number = 0;          // block number 0..63, or a hierarchy block's first index
    std::vector<uint8_t> first;   // the first part; the whole block in other kinds
    std::vector<uint8_t> second;  // data files only: read when full detail is wanted
    Rect bounds;                  // data files only
};

struct GraphChunk {
    std::string tag;  // two characters
    std::vector<uint8_t> data;
};

struct GraphFileOptions {
    GraphFileKind kind = GraphFileKind::kData;
    uint32_t graphId = 0;
    uint32_t formatCode = 0x80000;  // data files only
    Rect bounds;                    // data files only
    uint16_t minor = 0;             // the unchecked u16 at 16
    uint8_t method = kGraphMethodStored;
    int zlibLevel = -1;  // zlib's default; 0 writes deflate's stored blocks
    // The directory's chunks in order: "SI" and "CP" are made from the blocks,
    // any other tag is taken from `extraChunks`. A tag left out is missing.
    std::vector<std::string> chunkOrder = {"SI", "CP"};
    std::vector<GraphChunk> extraChunks;
};

// The whole file; blocks follow the directory in the order given. Throws
// std::invalid_argument for a second part outside a data file, a chunk tag
// that is not two characters or a directory chunk longer than 32767 bytes.
std::vector<uint8_t> WriteGraphFile(const GraphFileOptions& options,
                                    const std::vector<GraphWriterBlock>& blocks);

// WriteGraphFile saved at a device path; false when the file cannot be written.
bool SaveGraphFile(const std::string& devicePath, const GraphFileOptions& options,
                   const std::vector<GraphWriterBlock>& blocks);

// Recomputes the header sum and the directory sum of a file of this kind
// after a test changed its fields, so that it fails only the check aimed at.
// The directory length is taken from the header as it now stands (cut to
// the file).
void ResealGraphFile(std::vector<uint8_t>& bytes, GraphFileKind kind);
