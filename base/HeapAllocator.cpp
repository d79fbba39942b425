/*
 * Forwards to the global operator new and delete; exhausted memory gives null.
 */
#include "base/HeapAllocator.h"

#include <new>

void* HeapAllocator::Allocate(std::size_t size) { return ::operator new(size, std::nothrow); }

void HeapAllocator::Free(void* pointer) { ::operator delete(pointer); }
