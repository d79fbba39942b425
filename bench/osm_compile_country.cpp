// Compiling a country-size extract: 10 x 10 tiled copies of Monaco
// (tools/OsmTiledExtract.h, about 150 MB of PBF, 18 million nodes; another
// number of tiles a side when TROVIKA_BENCH_TILES says so, 20 x 20 being
// 600 MB and 72 million nodes), made in the build folder when missing. Side by side with `osmium cat` of the same
// file (Debian osmium-tool), the cost of reading and writing it once, and,
// where Debian's routino is installed, with its planetsplitter building its
// routing database from the same file (a packaged converter of a whole
// extract). Each run is a child process of its own, so that its peak memory
// (resident set, the counter peak_MiB) and processor time (cpu_s) are its
// own and not the benchmark's.
// Run alone on a quiet machine: one compile takes minutes and some 2 GB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RatioReporter.h"
#include "tests/support/SharedData.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmTiledExtract.h"

namespace fs = std::filesystem;

namespace {

int Tiles() {
    const char* v = std::getenv("TROVIKA_BENCH_TILES");
    const int n = v != nullptr ? std::atoi(v) : 10;
    return n >= 1 && n <= 26 ? n : 10;
}

const fs::path& Folder() {
    static const fs::path folder = fs::path(BinaryDir()) / "bench-country";
    return folder;
}

// Runs `work` in a child process; false when it failed. `peakKiB` gets the
// child's peak resident set, `cpuSeconds` its processor time.
template <typename Work>
bool InChild(Work work, long& peakKiB, double* cpuSeconds = nullptr) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    peakKiB = usage.ru_maxrss;
    if (cpuSeconds != nullptr) {
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tiled extract, written when missing (in a child process: libosmium's
// thread pool, once started, does not survive the forks of the runs);
// empty when it cannot be.
const std::string& Country() {
    static const std::string path = [] {
        const fs::path file = Folder() / ("monaco-" + std::to_string(Tiles()) + "x" +
                                          std::to_string(Tiles()) + ".osm.pbf");
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) return file.string();
        if (MonacoExtract().empty()) return std::string();
        fs::create_directories(Folder(), ec);
        const auto start = std::chrono::steady_clock::now();
        long peakKiB = 0;
        const auto write = [&file] {
            std::string error;
            const bool ok = WriteTiledExtract(MonacoExtract(), file.string(), Tiles(), nullptr, error);
            if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
            return ok;
        };
        if (!InChild(write, peakKiB)) return std::string();
        std::printf("wrote %s in %.1f s\n", file.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return file.string();
    }();
    return path;
}

void Run(benchmark::State& state, bool (*work)()) {
    if (Country().empty()) {
        state.SkipWithError("no tiled extract (data/monaco.osm.pbf missing?)");
        return;
    }
    long peakKiB = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (!InChild(work, peakKiB, &cpuSeconds)) state.SkipWithError("the run failed");
    }
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
    state.counters["cpu_s"] = cpuSeconds;
}

bool Compile() {
    OsmCompileOptions options;
    options.input = Country();
    options.target = (Folder() / "Country").string();
    options.listObjects = false;
    OsmCompileResult result;
    std::string error;
    if (!CompileOsmMap(options, &result, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

bool OsmiumCat() {
    const std::string command = "osmium cat -O -o '" + (Folder() / "copy.osm.pbf").string() +
                                "' '" + Country() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

bool HasPlanetsplitter() {
    return std::system("command -v planetsplitter >/dev/null 2>&1") == 0;
}

bool Planetsplitter() {
    const fs::path folder = Folder() / "routino";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    const std::string command = "planetsplitter --dir='" + folder.string() +
                                "' --tagging=/usr/share/routino/tagging.xml '" + Country() +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void BM_CompileCountry(benchmark::State& state) { Run(state, &Compile); }
BENCHMARK(BM_CompileCountry)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_OsmiumCat(benchmark::State& state) { Run(state, &OsmiumCat); }
BENCHMARK(BM_OsmiumCat)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (HasPlanetsplitter()) {
        benchmark::RegisterBenchmark("BM_Planetsplitter",
                                     [](benchmark::State& state) { Run(state, &Planetsplitter); })
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_CompileCountry/iterations:1/real_time",
                        "BM_OsmiumCat/iterations:1/real_time");
    reporter.PrintRatio("BM_CompileCountry/iterations:1/real_time",
                        "BM_Planetsplitter/iterations:1/real_time");
    std::error_code ec;
    fs::remove(Folder() / "copy.osm.pbf", ec);
    fs::remove_all(Folder() / "routino", ec);
    benchmark::Shutdown();
    return 0;
}
