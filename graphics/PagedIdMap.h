// A map from 16-bit counter values to 32-bit entries (the face colour that
// raised a pixel's counter to that value), held in pages of 256 entries that
// are appended as higher values arrive and never freed before the map is.
// Used by the 3D rasteriser's counting span routines on its drawing thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PagedIdMap {
public:
    static constexpr uint32_t kPageEntries = 256;

    // Entry index := value, after appending zeroed pages until the page of
    // index exists. False, with the map unchanged, when a page cannot be
    // allocated.
    bool Set(uint32_t index, uint32_t value);
    // The entry, or 0 when its page does not exist.
    uint32_t Get(uint32_t index) const;
    size_t PageCount() const { return pages_.size(); }

private:
    std::vector<std::unique_ptr<uint32_t[]>> pages_;
};
