// How many read system calls this process has made so far, from Linux's own
// count (/proc/self/io); -1 where the count is unknown. Tests of paged
// stores compare it before and after a query to see how the store reads.
#pragma once

#include <cstdio>

inline long ReadCalls() {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (io == nullptr) return -1;
    long calls = -1;
    char line[128];
    while (std::fgets(line, sizeof line, io) != nullptr) {
        if (std::sscanf(line, "syscr: %ld", &calls) == 1) break;
    }
    std::fclose(io);
    return calls;
}
