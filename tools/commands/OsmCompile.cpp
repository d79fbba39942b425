// trovika_osm_compile INPUT TARGET [PRODUCT]: compiles the OpenStreetMap
// extract INPUT (".osm.pbf" or ".osm") into the map-set folder TARGET,
// replacing what is there only when the whole set was written. Prints what
// was written, the time taken and the peak memory (resident set).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tools/CommandArguments.h"
#include "tools/OsmMapCompiler.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        return RefuseArguments(argv[0],
                               argc < 3 ? "INPUT and TARGET are needed" : "too many arguments",
                               "usage: trovika_osm_compile INPUT TARGET [PRODUCT]\n");
    }
    OsmCompileOptions options;
    options.input = argv[1];
    options.target = argv[2];
    if (argc == 4) options.productName = argv[3];
    options.listObjects = false;
    const auto start = std::chrono::steady_clock::now();
    OsmCompileResult result;
    std::string error;
    if (!CompileOsmMap(options, &result, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    std::printf("%zu objects written to %s\n", result.objectCount, options.target.c_str());
    std::printf("%s\n", DescribeOsmGraph(result.graph).c_str());
    if (result.areasLeftOut != 0) {
        std::printf("%zu areas left out: more points than a block takes\n", result.areasLeftOut);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f s, peak memory %ld MiB\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                usage.ru_maxrss / 1024);
    return 0;
}
