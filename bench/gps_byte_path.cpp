// Sentences per second through the GPS byte path: a recorded drive (GGA,
// RMC, GSA, three GSV and VTG per second, about 100 000 sentences) read by
// a file source in 230-byte chunks, cut by the sentence splitter, parsed,
// collected and stored by the source manager. Peers on the same file: the
// parser alone over the file's text cut with std::string::find (the cost of
// everything but the parsing), and, when Debian's gpsdecode (package
// gpsd-clients) is installed, gpsdecode decoding the file as a child
// process. Answers are checked first: the manager's latest fix equals the
// parser's, and gpsdecode's last position equals ours to ten millionths of a degree.
// Without gpsdecode the last row says so and reports ours alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchDeviceRoot.h"
#include "GpsdecodePeer.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsSource.h"
#include "gps/GpsSourceManager.h"
#include "gps/NmeaParser.h"
#include "tools/NmeaDriveWriter.h"

namespace {

constexpr int kSeconds = 15000;
constexpr const char* kDevicePath = "\\drive.nmea";

// The file source without the 200 ms pacing of the receiver's.
class UnpacedFileFactory : public GpsComponentFactory {
public:
    NumberedCollection<GpsSource> CreateSources() override {
        NumberedCollection<GpsSource> sources;
        sources.Add(new GpsFileSource);
        return sources;
    }
};

struct Fixture {
    BenchDeviceRoot root;
    std::string text;
    std::string hostFile;
    size_t sentences = 0;
    Fixture() {
        text = NmeaDrive(kSeconds);
        hostFile = root.Host() + "/drive.nmea";
        std::ofstream(hostFile, std::ios::binary) << text;
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++sentences;
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

struct Counts {
    size_t fixes = 0;
};

void CountFixes(GpsEventType type, int32_t value, void* context) {
    if (type == GpsEventType::Fix && value == 0) ++static_cast<Counts*>(context)->fixes;
}

GpsFix ThroughManager(size_t* fixes = nullptr) {
    UnpacedFileFactory factory;
    GpsSourceManager manager(&factory, false, 2000);
    manager.SelectParser(0);
    Counts counts;
    manager.SetEventCallback(&CountFixes, &counts);
    GpsFix fix;
    if (!manager.StartSource(0, kDevicePath, 0, false)) return fix;
    manager.Source(0)->RunReadLoop();
    manager.CopyLatestFix(fix);
    if (fixes != nullptr) *fixes = counts.fixes;
    return fix;
}

GpsFix ParserAlone(const std::string& text) {
    NmeaParser parser;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        parser.Parse(std::string_view(text).substr(start, end - start));
    }
    return parser.Fix();
}

const std::string& AnswerCheck() {
    static const std::string verdict = [] {
        const Fixture& f = TheFixture();
        GpsFix ours = ThroughManager();
        GpsFix alone = ParserAlone(f.text);
        ours.tickMs = alone.tickMs = 0;
        if (ours.longitude == kGpsUnknown) return std::string("the file source read nothing");
        if (!(ours == alone)) return std::string("the byte path and the parser alone disagree");
        const std::string program = FindGpsdecode();
        if (program.empty()) return std::string();
        double lat = 0, lon = 0;
        if (!GpsdecodeLastPosition(program, f.hostFile, lat, lon)) {
            return std::string("gpsdecode failed");
        }
        if (!SamePosition(lat, lon, ours.latitude, ours.longitude)) {
            return std::string("gpsdecode's last position differs from ours");
        }
        return std::string();
    }();
    return verdict;
}

void BytePath(benchmark::State& state) {
    const Fixture& f = TheFixture();
    if (!AnswerCheck().empty()) {
        state.SkipWithError(AnswerCheck().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ThroughManager());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * f.sentences));
}
BENCHMARK(BytePath)->Unit(benchmark::kMillisecond);

void ParserOnly(benchmark::State& state) {
    const Fixture& f = TheFixture();
    if (!AnswerCheck().empty()) {
        state.SkipWithError(AnswerCheck().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ParserAlone(f.text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * f.sentences));
}
BENCHMARK(ParserOnly)->Unit(benchmark::kMillisecond);

// One pass of each over the whole file: sentences per second and ratios.
void Ratios(benchmark::State& state) {
    const Fixture& f = TheFixture();
    if (!AnswerCheck().empty()) {
        state.SkipWithError(AnswerCheck().c_str());
        return;
    }
    const std::string program = FindGpsdecode();
    double ours = 0;
    double alone = 0;
    double gpsdecode = 0;
    for (auto _ : state) {
        ours = SecondsOf([&] { benchmark::DoNotOptimize(ThroughManager()); });
        alone = SecondsOf([&] { benchmark::DoNotOptimize(ParserAlone(f.text)); });
        if (!program.empty()) {
            const std::string cmd = "'" + program + "' <'" + f.hostFile + "' >/dev/null 2>&1";
            gpsdecode = SecondsOf([&] { benchmark::DoNotOptimize(std::system(cmd.c_str())); });
        }
    }
    const double n = static_cast<double>(f.sentences);
    state.counters["bytepath/s"] = n / ours;
    state.counters["parser_alone/s"] = n / alone;
    state.counters["bytepath_vs_parser_alone"] = alone / ours;
    if (program.empty()) {
        state.SetLabel("gpsdecode not installed (package gpsd-clients): ours alone");
        return;
    }
    state.counters["gpsdecode/s"] = n / gpsdecode;
    state.counters["bytepath_vs_gpsdecode"] = gpsdecode / ours;
}
BENCHMARK(Ratios)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
