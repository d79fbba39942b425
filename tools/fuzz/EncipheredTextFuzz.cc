// Fuzz target of the enciphered text files (the map sets' configuration and
// style texts): the input is a stored text, plain or enciphered, as the
// readers open it.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "base/StringStream.h"
#include "mapdata/EncipheredText.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryStream source(data, int32_t(size));
    StringStream sink(true);
    ReadTextStream(source, sink);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::string text = "[style]\r\nStyleName=Day\r\nStylesCount=1\r\n";
    return {text, EncipherText(text), EncipherText(""), EncipherText(std::string(3000, 'x'))};
}
