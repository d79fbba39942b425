#include "base/MemoryProfile.h"

#include <climits>

#include "platform/memory.h"

namespace {
constexpr int kMB = 1048576;
}

MemoryProfile MemoryProfile::ForAvailableMemory(int a) {
    struct Row {
        int upTo;  // inclusive
        MemoryProfile profile;
    };
    static constexpr Row kRows[] = {
        {34 * kMB, {2 * kMB, 51200, 8 * kMB, 0}},   {36 * kMB, {3 * kMB, 102400, 10 * kMB, 0}},
        {40 * kMB, {3 * kMB, 204800, 10 * kMB, 1}}, {64 * kMB, {4 * kMB, 524288, 15 * kMB, 1}},
        {INT_MAX, {5 * kMB, 1048576, 25 * kMB, 1}},
    };
    for (const Row& row : kRows) {
        if (a <= row.upTo) return row.profile;
    }
    return kRows[4].profile;
}

MemoryProfile MemoryProfile::Compute() { return ForAvailableMemory(GetAvailablePhysicalMemory()); }

int GetAvailablePhysicalMemory() {
    // The figure is compared as a signed 32-bit value; a large host must not
    // wrap into the smallest profile.
    auto bytes = HostAvailableMemory();
    if (!bytes) return 0;
    return *bytes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(*bytes);
}
