// Fuzz target of the label file reader: the input is taken as a whole
// "labels.mdf" in one area folder, and every offset of it is asked for as a
// label, a group and a primary label. A damaged file may give empty texts and
// errors, never a crash, a read outside its buffers or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mapdata/LabelDatabase.h"
#include "platform/files.h"

namespace {

std::string HostFolder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/trovika-fuzz-labels-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        const std::string root = pattern;
        platform::SetDeviceRoot(root);
        const std::string area = root + "/area";
        if (std::system(("mkdir -p '" + area + "'").c_str()) != 0) std::abort();
        return area;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = HostFolder() + "/labels.mdf";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    LabelDatabase db("\\", {"area"});
    const uint32_t key = size >= 12 ? data[8] : 0;
    // Offsets of the whole file and a little beyond, and the offsets the
    // file names itself (range bounds, group members).
    std::vector<uint32_t> offsets;
    const uint32_t span = static_cast<uint32_t>(size < 4096 ? size : 4096) + 8;
    for (uint32_t o = 0; o < span; ++o) offsets.push_back(o);
    for (size_t i = 0; i + 4 <= size && i < 4096; i += 4) {
        offsets.push_back(static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
                          static_cast<uint32_t>(data[i + 2]) << 16 |
                          static_cast<uint32_t>(data[i + 3]) << 24);
    }
    std::string text;
    std::vector<std::string> texts;
    for (uint32_t offset : offsets) {
        uint32_t low = 0;
        uint32_t high = 0;
        LabelDatabase::MakeOid(key, offset, low, high);
        db.ReadLabel(low, high, text);
        db.GetLabels(low, high, texts);
        db.GetPrimaryLabel(low, high, text);
        db.IsSingleLabel(low, high);
    }
    return 0;
}
