// Runs a fuzz target without libFuzzer: its seeds, then mutations of them made
// by a fixed pseudo-random sequence (bit flips, boundary values in bytes and
// little-endian words, cuts, repeats and insertions), so that every run
// tries the same inputs. Files named on the command line are run first (to
// replay what a fuzzing run found).
//
//   fuzz_<name> [input-file ...]     TROVIKA_FUZZ_SMOKE_RUNS: mutations (300)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fuzz/FuzzTarget.h"

namespace {

struct Sequence {
    uint64_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : Next() % n; }
};

std::string Mutate(std::string input, Sequence& seq) {
    static const uint32_t kWords[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                      0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000, 512, 4096};
    const int steps = 1 + int(seq.Below(4));
    for (int s = 0; s < steps; ++s) {
        const size_t at = seq.Below(input.size() + 1);
        switch (seq.Below(6)) {
            case 0:  // one bit
                if (!input.empty()) input[at % input.size()] ^= char(1u << seq.Below(8));
                break;
            case 1:  // a boundary value in a byte
                if (!input.empty()) input[at % input.size()] = char(kWords[seq.Below(15)]);
                break;
            case 2:  // a boundary value in a little-endian word
                if (input.size() >= 4) {
                    const size_t p = at % (input.size() - 3);
                    const uint32_t w = kWords[seq.Below(15)];
                    for (int b = 0; b < 4; ++b) input[p + size_t(b)] = char(w >> (8 * b));
                }
                break;
            case 3:  // cut the end off
                input.resize(at);
                break;
            case 4: {  // repeat a piece
                const size_t from = seq.Below(input.size() + 1);
                const size_t len = seq.Below(64);
                input.insert(at, input.substr(from, len));
                break;
            }
            default: {  // insert bytes
                std::string bytes(seq.Below(16) + 1, '\0');
                for (char& c : bytes) c = char(seq.Next());
                input.insert(at, bytes);
                break;
            }
        }
    }
    return input;
}

void Run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        Run(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    const std::vector<std::string> seeds = FuzzSeeds();
    if (seeds.empty()) {
        std::fprintf(stderr, "the target has no seeds\n");
        return 1;
    }
    for (const std::string& seed : seeds) Run(seed);
    long runs = 300;
    if (const char* n = std::getenv("TROVIKA_FUZZ_SMOKE_RUNS")) runs = std::strtol(n, nullptr, 10);
    Sequence seq{0x9E3779B97F4A7C15ull};
    for (long r = 0; r < runs; ++r) Run(Mutate(seeds[seq.Below(seeds.size())], seq));
    std::printf("%zu seeds and %ld mutations ran clean\n", seeds.size(), runs);
    return 0;
}
