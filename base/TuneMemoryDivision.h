// Moves free object-store memory to program memory, where the system divides
// its RAM between the two.
#pragma once

#include "platform/memory.h"

// Leaves the store what it uses plus 512 KB and gives the rest to program
// memory. Does nothing where the system has no memory division (every host
// but the handheld), or when a call fails.
void TuneMemoryDivision();
// The same through the given system calls.
void TuneMemoryDivision(const MemoryDivisionCalls& calls);
