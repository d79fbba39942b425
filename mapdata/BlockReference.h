// A counted hold on a decoded block in a slot cache: while any reference to
// the block's run exists, the cache neither evicts nor reuses it.
#pragma once

#include <cstdint>

class SlotCache;

class BlockReference {
public:
    BlockReference() = default;
    // Takes a reference on the run holding data; empty when the cache refuses
    // (an address outside it, a free slot).
    BlockReference(SlotCache* cache, const uint8_t* data);
    BlockReference(const BlockReference& other);
    BlockReference(BlockReference&& other) noexcept;
    BlockReference& operator=(BlockReference other) noexcept;
    ~BlockReference();

    const uint8_t* Data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    void Reset();

private:
    SlotCache* cache_ = nullptr;
    const uint8_t* data_ = nullptr;
};
