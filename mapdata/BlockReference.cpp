/*
 * Holds one counted reference to a cache's data, or two nulls when AddRef refuses it, so Reset
 * releases only what was obtained.
 */
#include "mapdata/BlockReference.h"

#include <utility>

#include "base/SlotCache.h"

BlockReference::BlockReference(SlotCache* cache, const uint8_t* data) {
    if (cache != nullptr && data != nullptr && cache->AddRef(data)) {
        cache_ = cache;
        data_ = data;
    }
}

BlockReference::BlockReference(const BlockReference& other)
    : BlockReference(other.cache_, other.data_) {}

BlockReference::BlockReference(BlockReference&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr)), data_(std::exchange(other.data_, nullptr)) {}

// The by-value parameter already owns its reference; after the swap its destructor releases the
// old one, which also makes self-assignment work.
BlockReference& BlockReference::operator=(BlockReference other) noexcept {
    std::swap(cache_, other.cache_);
    std::swap(data_, other.data_);
    return *this;
}

BlockReference::~BlockReference() { Reset(); }

void BlockReference::Reset() {
    if (cache_ != nullptr) cache_->Release(data_);
    cache_ = nullptr;
    data_ = nullptr;
}
