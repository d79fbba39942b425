// Fuzz target of the data service's version reply: a version taken from any
// reply must be the one its decimal text gives back.
// fuzz-max-len: 4096
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "search/DataUpdater.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t version = 0;
    if (!ParseDataVersionReply(std::string_view(reinterpret_cast<const char*>(data), size),
                               version)) {
        return 0;
    }
    int32_t again = 0;
    if (!ParseDataVersionReply(std::to_string(version) + "\r\n", again) || again != version) {
        std::abort();
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {"42\r\n", " -7 \n# rest", "2147483647\n", "-2147483648", "<html>500</html>\n"};
}
