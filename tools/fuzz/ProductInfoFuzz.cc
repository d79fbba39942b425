// Fuzz target of the product information ("pr.inf") of a map set.
// fuzz-max-len: 8192
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/ProductInfo.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/ProductInfoWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

// Stores the input as pr.inf in the maps folder and has ReadProductInfo parse it from there; what
// it returns is ignored, since only the reading is exercised.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("pr.inf", data, size, "maps");
    ProductInfo info;
    ReadProductInfo("\\maps", info);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    ProductInfo info;
    info.countries = {616, 276, 492};
    info.map = "Monaco";
    const std::string text = WriteProductInfoText(info);
    // The same text goes in plain and enciphered, so mutation starts from both forms.
    return {text, EncipherText(text)};
}
