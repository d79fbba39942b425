// The last resort when an allocation fails.
#pragma once

#include <cstddef>

// The exit code of a process that ran out of memory.
inline constexpr int kOutOfMemoryExitCode = 666;

// Grows program memory, then asks the low-memory clients for `bytes`. When
// they free too little the process ends at once with kOutOfMemoryExitCode
// (no settings are saved, nothing is shown); otherwise returns 1 so that the
// allocation is tried again. Runs on the thread that failed to allocate.
int OutOfMemoryHandler(std::size_t bytes);

// Makes OutOfMemoryHandler the handler of failed `new` and of failed
// AllocateHeapBlock. The size of a failed `new` is not known there; the
// clients are asked for 1 MiB.
void InstallOutOfMemoryHandler();

// A plain heap block of `bytes` (malloc), released by the caller with
// std::free. When the heap refuses and the handler is installed, the handler
// runs and the request is tried again, so that the answer is a block or the
// end of the process; without the handler, null.
void* AllocateHeapBlock(std::size_t bytes);

// Test hook: the next `count` heap requests of AllocateHeapBlock fail as if
// the heap were exhausted. Thread-safe.
void FailNextHeapBlocksForTest(int count);
