#pragma once

#include <cstddef>
#include <cstdint>

// Allocator through which a map-object source creates its objects and their
// point arrays, so that a source can decode into a pool and drop everything at
// once. Operations in slot order.
class BufferAllocator {
public:
    virtual ~BufferAllocator() = default;
    // n 32-bit words; null when n * 4 does not fit or memory is exhausted.
    virtual int32_t* AllocateWords(size_t n) = 0;
    virtual void* AllocateBytes(size_t n) = 0;
    virtual void FreeWords(int32_t* words) = 0;
    virtual void FreeBytes(void* bytes) = 0;
    // Lets a pool resize its last allocation; the heap hands the block back.
    virtual int32_t* ResizeWords(int32_t* words, size_t n) = 0;
    virtual void* ResizeBytes(void* bytes, size_t n) = 0;
    // Storage for one object of n bytes, and its release.
    virtual void* Allocate(size_t n) = 0;
    virtual void Free(void* object, size_t n) = 0;
    virtual void Reset() {}
};

// The default object allocator of a source: the plain heap.
class HeapBufferAllocator : public BufferAllocator {
public:
    int32_t* AllocateWords(size_t n) override;
    void* AllocateBytes(size_t n) override;
    void FreeWords(int32_t* words) override;
    void FreeBytes(void* bytes) override;
    int32_t* ResizeWords(int32_t* words, size_t n) override;
    void* ResizeBytes(void* bytes, size_t n) override;
    void* Allocate(size_t n) override;
    void Free(void* object, size_t n) override;
};

// A source's allocator slot: the allocator and whether the slot owns it.
struct BufferAllocatorSlot {
    BufferAllocator* allocator = nullptr;
    bool owned = false;

    BufferAllocatorSlot() = default;
    BufferAllocatorSlot(const BufferAllocatorSlot&) = delete;
    BufferAllocatorSlot& operator=(const BufferAllocatorSlot&) = delete;
    ~BufferAllocatorSlot() {
        if (owned) delete allocator;
    }
};

// With an allocator: an owned previous one is deleted and the given one is
// stored, not owned. Without one: a slot that owns no allocator gets a new
// owned HeapBufferAllocator.
void SelectBufferAllocator(BufferAllocatorSlot& slot, BufferAllocator* allocator);
