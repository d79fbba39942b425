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

// Makes OutOfMemoryHandler the handler of failed `new`. The size of the
// failed request is not known there; the clients are asked for 1 MiB.
void InstallOutOfMemoryHandler();
