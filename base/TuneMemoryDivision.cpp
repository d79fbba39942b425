#include "base/TuneMemoryDivision.h"

void TuneMemoryDivision() { TuneMemoryDivision(LookupMemoryDivisionCalls()); }

void TuneMemoryDivision(const MemoryDivisionCalls& calls) {
    if (!calls.getDivision || !calls.setDivision || !calls.getStoreInformation) return;
    std::uint32_t storePages = 0, ramPages = 0, pageSize = 0;
    if (!calls.getDivision(&storePages, &ramPages, &pageSize) || pageSize == 0) return;
    std::uint32_t storeSize = 0, freeBytes = 0;
    if (!calls.getStoreInformation(&storeSize, &freeBytes)) return;
    calls.setDivision((storeSize - freeBytes + 524288u) / pageSize);
}
