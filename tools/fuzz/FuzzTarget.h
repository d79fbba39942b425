// What every fuzz target of tools/fuzz provides. A target is one file named
// <Reader>Fuzz.cc with
//   - LLVMFuzzerTestOneInput, which hands the input to one reader and uses
//     whatever it returns the way the program would, and
//   - FuzzSeeds, the inputs it starts from, made by the writers in tools/.
// A line "// fuzz-max-len: N" in the file sets the largest input that
// tools/fuzz/run.sh lets libFuzzer try (default 65536).
//
// The normal build links each target with a small driver that runs the seeds
// and a few hundred mutations of them (a test of ctest); the fuzz build
// (TROVIKA_FUZZ=ON, clang) links libFuzzer instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::string> FuzzSeeds();

inline std::string FuzzBytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The parts one after the other, a zero byte between two: a seed for the
// targets that split their input at zero bytes.
inline std::string FuzzJoined(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '\0';
        out += parts[i];
    }
    return out;
}

// A folder of the target's own under the system's temporary folder, for the
// targets whose reader takes a file: made at the first call, removed with
// what it holds when the target ends.
inline const std::filesystem::path& FuzzFolder() {
    struct Temp {
        std::filesystem::path path;
        Temp() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "trovika-fuzz-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) std::abort();
            path = pattern;
        }
        ~Temp() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Temp temp;
    return temp.path;
}

// Writes `size` bytes from `data` into the file `name` of FuzzFolder and
// returns its path: for the targets whose reader takes a file by its path.
inline std::filesystem::path FuzzFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path path = FuzzFolder() / name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// Aborts once the process holds more file descriptors than at its first
// call, give or take a few: for the targets whose reader opens files, so
// that a reader that keeps one per input is a finding, not a fuzzer stopped
// some thousand runs later for want of descriptors.
inline void FuzzCheckDescriptors() {
    const auto held = [] {
        std::error_code ec;
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd", ec),
                             std::filesystem::directory_iterator());
    };
    static const auto first = held();
    if (held() > first + 16) std::abort();
}
