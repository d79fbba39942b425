// Compiling the Monaco extract into a map set, side by side with
// `osmium export` of the same file to GeoJSON (Debian osmium-tool), run as a
// child process. Both must first agree on the roads: the ways of the road
// classes the compiler keeps are exactly the roads of the export. Peak
// memory (resident set) of each is printed after the table.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "RatioReporter.h"
#include "tests/support/SharedData.h"
#include "tools/OsmMapCompiler.h"

namespace fs = std::filesystem;

namespace {

const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        const fs::path f =
            fs::temp_directory_path() / ("trovika-bench-osm-" + std::to_string(getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

std::string ExportCommand() {
    return "osmium export '" + MonacoExtract() + "' -f geojsonseq --add-unique-id=type_id -O -o '" +
           (WorkFolder() / "monaco.geojsonseq").string() + "' 2>/dev/null";
}

bool Compile(OsmCompileResult* result) {
    OsmCompileOptions options;
    options.input = MonacoExtract();
    options.target = (WorkFolder() / "Monaco").string();
    std::string error;
    const bool ok = CompileOsmMap(options, result, error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

// The ways of the export's roads: features "w<id>" (lines) and "a<2 id>"
// (closed ways the export made areas of) whose highway value is among the
// compiler's road classes. The compiler keeps every such way as a line.
std::set<int64_t> ExportedRoads() {
    static const char* const classes[] = {
        "motorway",     "motorway_link", "trunk",          "trunk_link", "primary",
        "primary_link", "secondary",     "secondary_link", "tertiary",   "tertiary_link",
        "residential",  "unclassified",  "living_street",  "road",       "service",
        "pedestrian",   "footway",       "steps",          "path",       "cycleway"};
    std::set<int64_t> ids;
    std::ifstream in(WorkFolder() / "monaco.geojsonseq");
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("\"id\":\"");
        if (at == std::string::npos) continue;
        const char type = line[at + 6];
        const long long n = std::strtoll(line.c_str() + at + 7, nullptr, 10);
        if (type != 'w' && !(type == 'a' && n % 2 == 0)) continue;
        for (const char* c : classes) {
            if (line.find("\"highway\":\"" + std::string(c) + "\"") != std::string::npos) {
                ids.insert(type == 'w' ? n : n / 2);
                break;
            }
        }
    }
    return ids;
}

bool CheckAnswers(benchmark::State& state) {
    static int verdict = -1;  // -1 not checked yet
    if (verdict < 0) {
        OsmCompileResult result;
        std::set<int64_t> compiled;
        if (Compile(&result)) {
            for (const CompiledObject& o : result.objects) {
                if (o.layer == "drogi_wszystkie") compiled.insert(o.osmId);
            }
        }
        const bool exported = std::system(ExportCommand().c_str()) == 0;
        verdict = exported && !compiled.empty() && compiled == ExportedRoads() ? 1 : 0;
    }
    if (verdict == 0) state.SkipWithError("the compiler's roads differ from the export's");
    return verdict == 1;
}

void BM_CompileMonaco(benchmark::State& state) {
    if (MonacoExtract().empty()) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    if (!CheckAnswers(state)) return;
    OsmCompileResult result;
    for (auto _ : state) {
        if (!Compile(&result)) state.SkipWithError("compiling failed");
    }
    state.counters["objects"] = static_cast<double>(result.objects.size());
}
BENCHMARK(BM_CompileMonaco)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OsmiumExport(benchmark::State& state) {
    if (MonacoExtract().empty()) {
        state.SkipWithError("no data/monaco.osm.pbf in the sources");
        return;
    }
    if (!CheckAnswers(state)) return;
    const std::string command = ExportCommand();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("osmium export failed");
    }
}
BENCHMARK(BM_OsmiumExport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The export's peak is taken from a first run while this process is still
    // small: a child's peak also counts the memory it was spawned from.
    long exportPeakKiB = -1;
    if (!MonacoExtract().empty() && std::system(ExportCommand().c_str()) == 0) {
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        exportPeakKiB = children.ru_maxrss;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_CompileMonaco/real_time", "BM_OsmiumExport/real_time");
    // The compiler runs in this process: its peak includes the benchmark's own.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("peak memory: compiler (this process) %ld MiB, osmium export %ld MiB\n",
                self.ru_maxrss / 1024, exportPeakKiB / 1024);
    std::error_code ec;
    fs::remove_all(WorkFolder(), ec);
    benchmark::Shutdown();
    return 0;
}
