// Fuzz target of the header check that every container format runs first:
// the input is a header of any length, checked against each format.
// fuzz-max-len: 512
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapdata/ContainerHeader.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const HeaderFormat& format :
         {kLaneDataHeader, kObjectContainerHeader, kTreeContainerHeader,
          RTreeIndexHeader(kGpsLogIndexMagic), RTreeIndexHeader(kUserPoiIndexMagic)}) {
        CheckContainerHeader(data, size, format);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (const HeaderFormat& format :
         {kLaneDataHeader, kObjectContainerHeader, kTreeContainerHeader,
          RTreeIndexHeader(kGpsLogIndexMagic)}) {
        std::vector<uint8_t> header(format.headerBytes);
        WriteContainerHeader(header.data(), format.magic, uint32_t(format.version) << 16);
        if (format.hasTailSum) WriteTailSum(header.data(), header.size());
        seeds.push_back(FuzzBytes(header));
    }
    return seeds;
}
