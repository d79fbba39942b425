#include "tools/OggEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

bool OggEncoderAvailable() {
    static const bool available = std::system("oggenc --version >/dev/null 2>&1") == 0;
    return available;
}

std::string EncodeOgg(const std::string& wav, int quality) {
    if (!OggEncoderAvailable()) return {};
    char pattern[] = "/tmp/trovika-oggenc-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return {};
    const fs::path folder = pattern;
    const fs::path in = folder / "in.wav";
    const fs::path out = folder / "out.ogg";
    std::string ogg;
    {
        std::ofstream file(in, std::ios::binary);
        file.write(wav.data(), std::streamsize(wav.size()));
    }
    // Both paths are our own temporary names: nothing outside reaches the
    // command line.
    const std::string command = "oggenc -Q -q " + std::to_string(quality) + " -o '" + out.string() +
                                "' '" + in.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(out, std::ios::binary);
        ogg.assign(std::istreambuf_iterator<char>(file), {});
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ogg;
}
