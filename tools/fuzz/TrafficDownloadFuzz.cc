// Fuzz target of what the road-closure service sends: the first byte picks a
// version reply (a version read from it must be the one its decimal text
// gives back) or a downloaded road event file, checked as it is before it
// may replace "tj.1"; the check must never change the file.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/File.h"
#include "routing/TrafficDownload.h"
#include "tools/TrafficFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr uint32_t kMapId = 0x5A5A5A00;

std::string ReadBack(const std::string& path) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) std::abort();
    std::string bytes(file.GetSize(), '\0');
    if (!bytes.empty() && file.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) {
        std::abort();
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0) {
        const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
        const int32_t version = TrafficHttpDownloader::ParseVersionReply(reply);
        if (TrafficHttpDownloader::ParseVersionReply(std::to_string(version)) != version) {
            std::abort();
        }
        return 0;
    }
    const std::string path = WriteFuzzFile("tj.1.new", data + 1, size - 1, "pol");
    CheckNewEventFile(path, kMapId, 1);
    if (ReadBack(path) != std::string(data + 1, data + size)) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds = {std::string("\0008\n", 3), std::string("\0  -3", 5),
                                      std::string("\0002147483648", 12)};
    for (int n : {0, 3, 40}) {
        EventFileContents events;
        events.mapId = kMapId;
        for (int i = 0; i < n; ++i) {
            TrafficEvent e;
            e.record.x = (i * 7919) % 5000;
            e.record.y = (i * 104729) % 5000;
            e.record.type = uint8_t(i % 2 ? 1 : 9);
            e.road = RoadStateEntry{uint32_t(i + 1), uint32_t(i % 3)};
            events.events.push_back(e);
        }
        events.indexOptions.pageSize = n > 12 ? 128 : 512;
        seeds.push_back('\1' + FuzzBytes(WriteEventFile(events)));
    }
    return seeds;
}
