/*
 * Finds three system calls by name at run time, reads the page size and the store's usage, then
 * sets a new store size. The division is left alone unless all the earlier steps succeed.
 */
#include "base/TuneMemoryDivision.h"

#include <cstdint>

#include "base/DynLib.h"

namespace {

struct StoreInformation {
    std::uint32_t storeSize;
    std::uint32_t freeSize;
};

using GetDivisionFn = int (*)(std::uint32_t* storePages, std::uint32_t* ramPages,
                              std::uint32_t* pageSize);
using SetDivisionFn = std::uint32_t (*)(std::uint32_t storePages);
using GetStoreInformationFn = int (*)(StoreInformation* info);

}  // namespace

void TuneMemoryDivision() {
    DynLib core("coredll.dll");
    auto getDivision = core.GetProcAs<GetDivisionFn>("GetSystemMemoryDivision");
    auto setDivision = core.GetProcAs<SetDivisionFn>("SetSystemMemoryDivision");
    auto getStore = core.GetProcAs<GetStoreInformationFn>("GetStoreInformation");
    if (getDivision == nullptr || setDivision == nullptr || getStore == nullptr) return;

    std::uint32_t storePages = 0, ramPages = 0, pageSize = 0;
    if (!getDivision(&storePages, &ramPages, &pageSize) || pageSize == 0) return;
    StoreInformation store{0, 0};
    if (!getStore(&store)) return;
    // The new size is in pages, rounded down: a 32 MB store with 20 MB free and 4096-byte pages
    // gives 12.5 MB / 4096 = 3200.
    setDivision((store.storeSize - store.freeSize + 524288u) / pageSize);
}
