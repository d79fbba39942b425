// Recently read label texts under their key (offset in the file, file key),
// kept zero-terminated in 16-byte slots of a fixed arena; the least recently
// used texts make room for new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class SlotCache;

class LabelsCache {
public:
    static constexpr size_t kSlotBytes = 16;

    LabelsCache();
    ~LabelsCache();
    LabelsCache(const LabelsCache&) = delete;
    LabelsCache& operator=(const LabelsCache&) = delete;

    // Takes an arena of the given size, dropping any earlier one.
    void Create(size_t arenaBytes);
    void Destroy();

    // The text stored under the key, or null; copy it at once, since the next
    // Insert may evict it.
    const char* Find(uint32_t offset, uint32_t fileKey);
    // Stores a copy of the text; false (reported on "LAYERS") when no room can
    // be made for it.
    bool Insert(std::string_view text, uint32_t offset, uint32_t fileKey);

private:
    std::unique_ptr<SlotCache> slots_;
};
