// Writes seed inputs for the archive fuzz targets with the project's writers:
// seed-archives <pack corpus folder> <txtp corpus folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/PackArchiveWriter.h"
#include "tools/TextPackageWriter.h"

namespace {

bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <pack corpus> <txtp corpus>\n", argv[0]);
        return 2;
    }
    PackArchiveWriter pack;
    pack.Add("skin.ini", "[skin]\nname=Day\n");
    pack.Add("Layout\\240", "layout");
    pack.Add("empty", "");
    TextPackageWriter text("en_GB", "English");
    text.Add(7, "Options");
    text.Add(24, "OK");
    text.Add(1100, "");
    const bool ok = Put(std::string(argv[1]) + "/seed.pak", pack.Build()) &&
                    Put(std::string(argv[2]) + "/seed.txp", text.Build());
    return ok ? 0 : 1;
}
