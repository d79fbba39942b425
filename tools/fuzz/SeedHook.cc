// Fuzz builds only: with TROVIKA_FUZZ_SEEDS=<folder> a target writes its
// seeds there and exits, so that tools/fuzz/run.sh can start each corpus from
// what the writers make.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("TROVIKA_FUZZ_SEEDS");
    if (folder == nullptr || *folder == '\0') return 0;
    int n = 0;
    for (const std::string& seed : FuzzSeeds()) {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size()) std::exit(1);
        std::fclose(f);
    }
    std::exit(0);
}
