// Frames over a country: the map set compiled from 10 x 10 tiled copies of
// Monaco (the one bench_osm_compile_country leaves in the build folder,
// made here in a child process when missing: minutes and some 2 GB; or,
// when TROVIKA_COUNTRY_SET names the host folder of one compiled already,
// that one, only read) on the demo device, drawn as trovika_render_map draws at its centre at the 2 km,
// 20 km and 100 km scales. "First" opens the set and draws its first frame
// (the blocks read from the files, the glyphs made; only the frame is
// timed, its processor time given as cpu_ms); "Redrawn" draws the whole
// view again with its data in memory.
// Aim: under 100 ms a frame, first frames included.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/BenchDeviceRoot.h"
#include "tests/support/SharedData.h"
#include "tools/DemoDevice.h"
#include "tools/MapSetRendering.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmTiledExtract.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTiles = 10;

// Runs `work` in a child process (libosmium's thread pool stays out of the
// benchmark); false when it failed.
template <typename Work>
bool InChild(Work work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The compiled country in the build folder, made when missing; empty when
// it cannot be.
std::string CountrySet() {
    std::error_code ec;
    if (const char* given = std::getenv("TROVIKA_COUNTRY_SET"); given != nullptr && *given) {
        if (fs::is_regular_file(fs::path(given) / "geoset.map", ec)) return given;
        std::fprintf(stderr, "TROVIKA_COUNTRY_SET: %s holds no compiled map set\n", given);
        return {};
    }
    const fs::path folder = fs::path(BinaryDir()) / "bench-country";
    const fs::path set = folder / "Country";
    if (fs::is_regular_file(set / "geoset.map", ec)) return set.string();
    if (MonacoExtract().empty()) return {};
    fs::create_directories(folder, ec);
    const fs::path extract = folder / ("monaco-" + std::to_string(kTiles) + "x" +
                                       std::to_string(kTiles) + ".osm.pbf");
    const auto make = [&] {
        std::string error;
        if (!fs::is_regular_file(extract, ec) &&
            !WriteTiledExtract(MonacoExtract(), extract.string(), kTiles, nullptr, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        OsmCompileOptions options;
        options.input = extract.string();
        options.target = set.string();
        options.listObjects = false;
        OsmCompileResult result;
        if (!CompileOsmMap(options, &result, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        return true;
    };
    std::printf("compiling %s (minutes)\n", set.c_str());
    return InChild(make) ? set.string() : std::string();
}

// The demo device with the country as its map set "Country" (its files
// linked where they can be, else copied).
struct CountryDevice {
    BenchDeviceRoot root;
    std::string error;
    bool laidOut = [this] {
        const std::string set = CountrySet();
        if (set.empty()) {
            error = "no compiled country (data/monaco.osm.pbf missing?)";
            return false;
        }
        DemoDeviceOptions options;
        options.root = root.Host();
        options.program = "/bin/true";
        if (!LayOutDemoDevice(options, error)) return false;
        std::error_code ec;
        const fs::path target = fs::path(root.Host()) / "SDMMC" / "Trovika" / "Country";
        fs::copy(set, target, fs::copy_options::recursive | fs::copy_options::create_hard_links,
                 ec);
        // A set on another file system is copied.
        if (ec) {
            fs::remove_all(target, ec);
            fs::copy(set, target, fs::copy_options::recursive, ec);
        }
        if (ec) error = "cannot link the country's files: " + ec.message();
        return !ec;
    }();
};

CountryDevice& Device() {
    static CountryDevice device;
    return device;
}

// The processor time of the whole process (the frame's threads), which a
// busy machine changes less than the frame's wall time.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

MapSetRenderOptions Options(int32_t scale) {
    MapSetRenderOptions options;
    options.root = Device().root.Host();
    options.mapSet = "Country";
    options.scale = scale;
    return options;
}

void BM_FirstFrame(benchmark::State& state) {
    if (!Device().laidOut) {
        state.SkipWithError(Device().error.c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        MapSetFrame frame;
        std::string error;
        if (!frame.Open(Options(static_cast<int32_t>(state.range(0))), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        frame.Draw(false);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += ProcessCpuSeconds() - cpuStart;
    }
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstFrame)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_RedrawnFrame(benchmark::State& state) {
    if (!Device().laidOut) {
        state.SkipWithError(Device().error.c_str());
        return;
    }
    MapSetFrame frame;
    std::string error;
    if (!frame.Open(Options(static_cast<int32_t>(state.range(0))), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    frame.Draw(false);
    for (auto _ : state) frame.Draw(true);
}
BENCHMARK(BM_RedrawnFrame)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
