/*
 * Serves object and array storage straight from the C++ heap and switches a slot between a
 * borrowed allocator and an owned heap one. Exhausted memory comes back as null, because each
 * allocation in the heap allocator uses nothrow new.
 */
#include "mapdata/BufferAllocator.h"

#include <new>

namespace {
// Word requests at or above this size are refused: their byte size would not
// fit the 32-bit sizes the pools work with.
constexpr size_t kMaxWords = size_t{1} << 30;
}  // namespace

int32_t* HeapBufferAllocator::AllocateWords(size_t n) {
    if (n >= kMaxWords) return nullptr;
    return new (std::nothrow) int32_t[n];
}

void* HeapBufferAllocator::AllocateBytes(size_t n) { return new (std::nothrow) uint8_t[n]; }

void HeapBufferAllocator::FreeWords(int32_t* words) { delete[] words; }

void HeapBufferAllocator::FreeBytes(void* bytes) { delete[] static_cast<uint8_t*>(bytes); }

int32_t* HeapBufferAllocator::ResizeWords(int32_t* words, size_t) { return words; }

void* HeapBufferAllocator::ResizeBytes(void* bytes, size_t) { return bytes; }

void* HeapBufferAllocator::Allocate(size_t n) { return ::operator new(n, std::nothrow); }

void HeapBufferAllocator::Free(void* object, size_t) { ::operator delete(object); }

void SelectBufferAllocator(BufferAllocatorSlot& slot, BufferAllocator* allocator) {
    if (allocator != nullptr) {
        // Giving the slot its own allocator again must stop here, or an owned one would be deleted
        // and then stored.
        if (allocator == slot.allocator) return;
        if (slot.owned) delete slot.allocator;
        slot.allocator = allocator;
        slot.owned = false;
    } else if (!slot.owned) {
        // A borrowed allocator is replaced without being deleted.
        slot.allocator = new HeapBufferAllocator();
        slot.owned = true;
    }
}
