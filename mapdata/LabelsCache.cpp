/*
 * Keeps label texts in a SlotCache that exists only between Create and Destroy; outside that span
 * Find returns null and Insert fails.
 */
#include "mapdata/LabelsCache.h"

#include <cstring>

#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/SlotCache.h"

LabelsCache::LabelsCache() = default;

// Defined here because unique_ptr needs the complete SlotCache to delete it.
LabelsCache::~LabelsCache() = default;

void LabelsCache::Create(size_t arenaBytes) {
    slots_ = std::make_unique<SlotCache>(arenaBytes, kSlotBytes);
}

void LabelsCache::Destroy() { slots_.reset(); }

const char* LabelsCache::Find(uint32_t offset, uint32_t fileKey) {
    if (!slots_) return nullptr;
    // Widening before the shift keeps the file key in the upper half: key 3 with offset 16 gives
    // 0x300000010.
    const int slot = slots_->Find(static_cast<uint64_t>(fileKey) << 32 | offset);
    if (slot < 0) return nullptr;
    return static_cast<const char*>(slots_->SlotData(slot));
}

bool LabelsCache::Insert(std::string_view text, uint32_t offset, uint32_t fileKey) {
    // The extra byte holds the NUL that ends the string Find returns, so a 16-byte text needs 17
    // bytes, more than one slot.
    void* run = slots_ ? slots_->Allocate(offset, fileKey, text.size() + 1) : nullptr;
    if (run == nullptr) {
        LogManager::Instance().GetChannel("LAYERS")->Write("Error: LabelsCache Empty");
        return false;
    }
    std::memcpy(run, text.data(), text.size());
    static_cast<char*>(run)[text.size()] = '\0';
    slots_->SetUserValue(run, 0);
    return true;
}
