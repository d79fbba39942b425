// Paces long user-POI work (imports, exports): the milliseconds spent between
// Start and Stop, summed over the runs since Reset. Tick counts wrap after
// about 49.7 days; differences are taken in 32 bits, so a run across the
// wrap still counts right. One thread.
#pragma once

#include <cstdint>

class Stopwatch {
public:
    void Reset() { startTick = endTick = totalMs = 0; }
    // The current tick count becomes the start.
    void Start();
    // The current tick count becomes the end; end - start joins the total.
    void Stop();

    uint32_t startTick = 0;
    uint32_t endTick = 0;
    uint32_t totalMs = 0;
};
