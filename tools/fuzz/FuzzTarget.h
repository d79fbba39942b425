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
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::string> FuzzSeeds();

inline std::string FuzzBytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
