/*
 * Fills and empties a target's table of row start addresses, stepping from row to row in bytes.
 */
#include "graphics/RowPointers.h"

#include <cstddef>

void BuildRowPointers(RasterTarget& target) {
    target.rows.clear();
    if (target.height < 1 || target.pixels == nullptr) return;
    target.rows.reserve(static_cast<size_t>(target.height));
    auto* base = reinterpret_cast<unsigned char*>(target.pixels);
    for (int32_t y = 0; y < target.height; ++y) {
        target.rows.push_back(reinterpret_cast<uint32_t*>(base + ptrdiff_t{y} * target.stride));
    }
}

// Swapping with an empty vector gives up the storage too; clear() would keep the capacity.
void ReleaseRowPointers(RasterTarget& target) { std::vector<uint32_t*>().swap(target.rows); }
