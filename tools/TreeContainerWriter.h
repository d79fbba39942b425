// Writes the tree container that indexes an object container's blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/Rect.h"

struct TreeLeafEntry {
    Rect bounds;
    uint32_t block = 0;
    // The types below the entry; a leaf of one type per entry stores the
    // lowest set bit's type (or `type` when mask is 0).
    uint32_t mask = 0;
    uint32_t type = 0;
};

struct TreeContainerOptions {
    uint32_t blockSize = 512;
    // 1: one type per leaf entry; 2: a type mask per leaf entry.
    uint32_t leafKind = 2;
    // Whether the header is padded to a whole node (both sizes are valid).
    bool padHeader = true;
};

// Builds a packed R-tree bottom-up: entries sorted into slices along x, then
// along y within a slice, filled into leaves, leaves into inner nodes, the
// root written last.
std::vector<uint8_t> WriteTreeContainer(const std::vector<TreeLeafEntry>& entries,
                                        const TreeContainerOptions& options = {});
