// Fuzz target of the R-tree index files (user POIs, traffic locations and GPS
// logs share the layout): the input is the file; it is opened, searched
// over everything and over a quarter, then changed (an insert and a removal)
// as the program changes it, first with its pages kept decoded and then
// opened anew without.
// fuzz-max-len: 32768
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/RTreeIndex.h"
#include "platform/files.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "idx";
constexpr int kCacheBytes = 32768;
constexpr int kSmallCacheBytes = 1024;

void Count(int64_t, uint32_t, int32_t, int32_t, int32_t, int32_t, void* user) {
    ++*static_cast<int*>(user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("poi.usr1", data, size, kFolder);
    RTreeIndex index("poi", ".usr1", kUserPoiIndexMagic, 0x60000, 0x60400);
    index.SetFolder(std::string("\\") + kFolder);
    if (index.Open(false, "poi", kCacheBytes) != 0) return 0;
    int hits = 0;
    index.Search({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0xFFFFFFFFu, Count, &hits);
    index.Search({0, 0, 5000, 5000}, 0x3u, Count, &hits);
    index.Insert(900001, 1, {10, 10, 20, 20});
    index.RemoveAt(900001, 10, 10);
    index.Remove(1, {100, 100, 110, 110});
    index.CloseFile();
    // Again with a cache of two pages, so that nothing is kept decoded: an
    // insertion reads every page on its way down into its own memory.
    if (index.Open(false, "poi", kSmallCacheBytes) != 0) return 0;
    index.Insert(900002, 2, {4000, 4000, 4010, 4010});
    index.Remove(900002, {4000, 4000, 4010, 4010});
    index.CloseFile();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (int count : {1, 20, 200}) {
        const std::string path = WriteFuzzFile("poi.usr1", nullptr, 0, kFolder);
        platform::DeleteFile(path);
        {
            RTreeIndex index("poi", ".usr1", kUserPoiIndexMagic, 0x60000, 0x60400);
            index.SetFolder(std::string("\\") + kFolder);
            if (index.Open(true, "poi", kCacheBytes) != 0) continue;
            for (int i = 1; i <= count; ++i) {
                const int32_t x = (i * 7919) % 10000, y = (i * 104729) % 10000;
                index.Insert(uint32_t(i), uint32_t(i % 3), {x, y, x + 10 * (i % 4), y + 10});
            }
            index.CloseFile();
        }
        File file;
        if (file.Open(path, File::kModeRead) != File::kOk) continue;
        std::string bytes(file.GetSize(), '\0');
        if (file.Read(bytes.data(), int(bytes.size())) == int(bytes.size())) seeds.push_back(bytes);
    }
    return seeds;
}
