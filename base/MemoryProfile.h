// How large the big caches may be, decided once at start-up from the memory
// the system has available.
#pragma once

#include <cstdint>

struct MemoryProfile {
    // Capacity of the map-data cache with 4096-byte slots.
    int mapSlotCacheBudget = 0;
    // Capacity of the map-data cache with 512-byte slots.
    int smallSlotCacheBudget = 0;
    // Block cache of the routing graph.
    int graphCacheBudget = 0;
    // 1 when more than 36 MB were available: double buffering and the dialog
    // swap animations are offered.
    std::uint8_t largeMemory = 0;

    // The profile for the memory available now.
    static MemoryProfile Compute();
    // The profile for `available` bytes.
    static MemoryProfile ForAvailableMemory(int available);
};

// Physical memory available to the program, in bytes; hosts with more than
// 2 GiB free answer the largest int.
int GetAvailablePhysicalMemory();
