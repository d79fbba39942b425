// Sentences per second of the NMEA parser on a generated drive of a million
// sentences (GGA, RMC, GSA, three GSV and VTG per second, each with a valid
// checksum) written to a file: our parser, a plain strsep/strtof parse of
// the same sentences in the same process (answers checked equal first), and,
// when Debian's gpsdecode (package gpsd-clients) is installed, gpsdecode
// decoding the same file to /dev/null as a child process, timed over the
// whole file. The benchmark does not install gpsdecode; without it the last
// row says so and reports ours alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "GpsdecodePeer.h"
#include "gps/NmeaParser.h"
#include "tools/NmeaDriveWriter.h"

namespace fs = std::filesystem;

namespace {

// 142858 seconds x 7 sentences = 1000006 sentences.
constexpr int kSeconds = 142858;

// What a parse commits, folded into a few sums so that two parsers can be
// compared without keeping every fix.
struct Answers {
    long complete = 0;
    long long positions = 0;
    long long motion = 0;
    long long times = 0;
    long long satellites = 0;
    long long used = 0;
    // The defaulted comparison takes in every sum, so a sum added later is checked without further
    // work.
    bool operator==(const Answers&) const = default;
};

// The drive is written to disk and then read back, so the in-memory parsers and the child process
// work on the same bytes.
struct Fixture {
    fs::path file;
    std::string text;
    long sentences = 0;
    std::string error;

    Fixture() {
        // The process id in the name keeps two benchmark runs at the same time from overwriting
        // each other's file.
        file = fs::temp_directory_path() /
               ("trovika-nmea-bench-" + std::to_string(getpid()) + ".nmea");
        // The temporary stream closes at the end of this statement, so everything is on disk
        // before the next line opens the file. Binary mode keeps the \r\n endings as generated.
        std::ofstream(file, std::ios::binary) << NmeaDrive(kSeconds, 7);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        for (size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 2)) {
            ++sentences;
        }
    }
    ~Fixture() {
        // With an error code the removal does not throw, which would end the program from inside a
        // destructor.
        std::error_code ec;
        fs::remove(file, ec);
    }
};

Fixture& TheFixture() {
    // Built on the first call and kept until exit, so the views and references taken from it stay
    // valid through all benchmarks.
    static Fixture f;
    return f;
}

// Passes each sentence without its \r\n, as a view that lives only as long as the text. A tail
// with no line ending is not passed on.
template <typename F>
void ForEachSentence(std::string_view text, F&& f) {
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string_view::npos;
         end = text.find("\r\n", start)) {
        f(text.substr(start, end - start));
        start = end + 2;
    }
}

// The whole fix is folded after each commit, so a wrongly kept older value also shows. The
// differing weights expose swapped fields: speed 10 and course 20 give 10 + 140 = 150, the reverse
// 20 + 70 = 90.
void Fold(Answers& a, const GpsFix& f) {
    a.positions += f.longitude + 3LL * f.latitude;
    a.motion += f.speedKmh + 7LL * f.courseDeg + 13LL * f.altitudeM + 17LL * f.dilution;
    a.times += f.hour * 3600LL + f.minute * 60 + f.second + f.year * 400LL + f.month * 31 + f.day;
}

// One parser serves the whole text because a GSV group spans sentences; a fresh one per call keeps
// repeated timings alike.
Answers ParseOurs(std::string_view text) {
    NmeaParser parser;
    Answers a;
    ForEachSentence(text, [&](std::string_view s) {
        parser.Parse(s);
        // The earlier sentences of a GSV group stop here, since they commit nothing yet.
        if (parser.Status() != ParseStatus::Complete) return;
        ++a.complete;
        Fold(a, parser.Fix());
        if (parser.Type() == SentenceType::Gsv) {
            for (const SatelliteInView& v : parser.Satellites())
                a.satellites += v.prn * 1000LL + v.snr;
        }
        if (parser.Type() == SentenceType::Gsa) {
            for (const SatelliteKey& k : parser.UsedSatellites()) a.used += k.number;
        }
    });
    return a;
}

// The plain parse: checksum, then fields cut with strsep and read with
// atoi/strtof, written into the same fix. It trusts the fields it reads.
class PlainParser {
public:
    // Returns true only when the sentence commits something. A bad checksum, an unknown type and
    // an unfinished GSV group all give false, and the caller must then leave the public members
    // unread.
    bool Parse(std::string_view s) {
        if (s.size() < 4 || s[0] != '$') return false;
        const size_t star = s.find('*');
        // Exactly two characters must follow the star.
        if (star == std::string_view::npos || star + 3 != s.size()) return false;
        unsigned sum = 0;
        // The checksum is the XOR of the bytes between '$' and '*', both excluded.
        for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(s[i]);
        if (std::strtoul(std::string(s.substr(star + 1)).c_str(), nullptr, 16) != sum) return false;
        // strsep overwrites the commas, so it needs a private copy; the view's text is parsed
        // again by later passes.
        std::memcpy(buffer_, s.data(), star);
        buffer_[star] = '\0';
        // strsep keeps empty fields, so field numbers stay fixed even when a receiver leaves
        // values out. Cutting stops at 24 fields.
        char* rest = buffer_;
        int n = 0;
        while (rest && n < 24) field_[n++] = strsep(&rest, ",");
        count_ = n;
        const std::string_view type(field_[0]);
        if (type == "$GPGGA") return Gga();
        if (type == "$GPRMC") return Rmc();
        if (type == "$GPVTG") return Vtg();
        if (type == "$GPGSA") return Gsa();
        if (type == "$GPGSV") return Gsv();
        return false;
    }

    // Kept across sentences: each type overwrites only the fields it carries.
    GpsFix fix;
    std::vector<SatelliteInView> satellites;
    std::vector<int32_t> used;
    // These two flags tell the caller which list the last committed sentence renewed, so that an
    // old list is not summed again.
    bool gsv = false;
    bool gsa = false;

private:
    // Entries past count_ may still point at fields of an earlier, longer sentence, so they must
    // not be read directly.
    const char* F(int i) const { return i < count_ ? field_[i] : ""; }
    // Degrees and minutes come in one number: 5213.5 gives d = 52, then 13.5 / 60 + 52 = 52.225.
    // The sums are compared exactly, so even a changed rounding here can break the agreement.
    static float Coordinate(const char* text, const char* side) {
        const float v = std::strtof(text, nullptr);
        const float d = static_cast<float>(static_cast<int>(v * 0.01f));
        const float degrees = (v - 100.0f * d) * (1.0f / 60.0f) + d;
        return (*side == 'S' || *side == 'W') ? -degrees : degrees;
    }
    // Widened first, so the scaling adds no further single-precision rounding; the cast then cuts
    // toward zero.
    static int32_t Millionths(float degrees) { return static_cast<int32_t>(double(degrees) * 1e6); }
    // 123519 splits into 12, 35 and 19. atoi stops at the decimal point, dropping fractions of a
    // second.
    void Time(const char* t) {
        const int v = std::atoi(t);
        fix.hour = v / 10000;
        fix.minute = v % 10000 / 100;
        fix.second = v % 100;
    }
    bool Gga() {
        Time(F(1));
        fix.latitude = Millionths(Coordinate(F(2), F(3)));
        fix.longitude = Millionths(Coordinate(F(4), F(5)));
        fix.fixQuality = std::atoi(F(6));
        fix.satellitesInUse = std::atoi(F(7));
        fix.altitudeM = static_cast<int32_t>(std::strtof(F(9), nullptr));
        gsv = gsa = false;
        return true;
    }
    bool Rmc() {
        Time(F(1));
        fix.latitude = Millionths(Coordinate(F(3), F(4)));
        fix.longitude = Millionths(Coordinate(F(5), F(6)));
        // Knots to km/h, cut to a whole number: 10 knots give 18.52, stored as 18.
        fix.speedKmh = static_cast<int32_t>(double(std::strtof(F(7), nullptr)) * 1.852);
        fix.courseDeg = static_cast<int32_t>(std::strtof(F(8), nullptr));
        // The date is day, month, year: 230324 gives 23, 3 and 24, stored as 2024.
        const int date = std::atoi(F(9));
        fix.day = date / 10000;
        fix.month = date % 10000 / 100;
        const int year = date % 100;
        fix.year = 2000 + (year > 80 ? year - 80 : year);
        gsv = gsa = false;
        return true;
    }
    bool Vtg() {
        fix.courseDeg = static_cast<int32_t>(std::strtof(F(1), nullptr));
        // Field 7 is already in km/h, so the knot factor of Rmc is not applied.
        fix.speedKmh = static_cast<int32_t>(std::strtof(F(7), nullptr));
        gsv = gsa = false;
        return true;
    }
    bool Gsa() {
        used.clear();
        // Twelve satellite slots, fields 3 to 14; unused ones are empty and skipped.
        for (int i = 3; i < 15; ++i) {
            if (*F(i)) used.push_back(std::atoi(F(i)));
        }
        fix.dilution = static_cast<int32_t>(std::strtof(F(15), nullptr));
        gsa = true;
        gsv = false;
        return true;
    }
    // Collects a group in pending_ and publishes it only with the last sentence, so satellites
    // never holds half a group.
    bool Gsv() {
        const int total = std::atoi(F(1));
        const int number = std::atoi(F(2));
        if (number == 1) pending_.clear();
        // Four fields per satellite. The bound also admits a last block whose fourth field is
        // absent: with 7 fields, i = 4 passes and F(7) supplies the fallback.
        for (int i = 4; i + 3 < count_ + 1 && *F(i); i += 4) {
            pending_.push_back({std::atoi(F(i)), std::atoi(F(i + 3)), 0, std::atoi(F(i + 1)),
                                std::atoi(F(i + 2))});
        }
        gsa = false;
        gsv = number == total;
        if (!gsv) return false;
        // The swap publishes the new group and the clear drops the old one, while both vectors
        // keep their memory for reuse.
        satellites.swap(pending_);
        pending_.clear();
        return true;
    }

    char buffer_[256];
    // Points into buffer_, so the fields hold only until the next Parse.
    char* field_[24];
    int count_ = 0;
    std::vector<SatelliteInView> pending_;
};

Answers ParsePlain(std::string_view text) {
    PlainParser parser;
    Answers a;
    ForEachSentence(text, [&](std::string_view s) {
        if (!parser.Parse(s)) return;
        ++a.complete;
        Fold(a, parser.fix);
        if (parser.gsv) {
            for (const SatelliteInView& v : parser.satellites)
                a.satellites += v.prn * 1000LL + v.snr;
        }
        if (parser.gsa) {
            for (int32_t prn : parser.used) a.used += prn;
        }
    });
    return a;
}

// The answers of both parsers (and gpsdecode's last position, when it is
// installed), compared once; empty when they agree.
const std::string& AnswerCheck() {
    // The static makes the costly comparison run once; later callers get the stored verdict.
    static const std::string verdict = [] {
        const Fixture& f = TheFixture();
        const Answers ours = ParseOurs(f.text);
        const Answers plain = ParsePlain(f.text);
        // Of seven sentences a second, the first two of the three GSV commit nothing: 1000006 * 5
        // / 7 = 714290.
        if (ours.complete != f.sentences * 5 / 7)
            return std::string("our parser did not complete every sentence");
        if (!(ours == plain)) return std::string("the two parsers commit different values");
        const std::string program = FindGpsdecode();
        if (program.empty()) return std::string();
        NmeaParser parser;
        GpsFix last;
        // A further pass is needed because the answers keep only sums, not the final fix.
        ForEachSentence(f.text, [&](std::string_view sentence) {
            parser.Parse(sentence);
            if (parser.Status() == ParseStatus::Complete) last = parser.Fix();
        });
        double lat = 0, lon = 0;
        if (!GpsdecodeLastPosition(program, f.file.string(), lat, lon)) {
            return std::string("gpsdecode failed");
        }
        if (!SamePosition(lat, lon, last.latitude, last.longitude)) {
            return std::string("gpsdecode's last position differs from ours");
        }
        return std::string();
    }();
    return verdict;
}

void OurParser(benchmark::State& state) {
    const Fixture& f = TheFixture();
    // Checked before the loop, so on the first call too its cost stays out of the timing.
    if (!AnswerCheck().empty()) {
        state.SkipWithError(AnswerCheck().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ParseOurs(f.text));
    state.SetItemsProcessed(state.iterations() * f.sentences);
}
BENCHMARK(OurParser)->Unit(benchmark::kMillisecond);

void PlainStrsepParser(benchmark::State& state) {
    const Fixture& f = TheFixture();
    if (!AnswerCheck().empty()) {
        state.SkipWithError(AnswerCheck().c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ParsePlain(f.text));
    state.SetItemsProcessed(state.iterations() * f.sentences);
}
BENCHMARK(PlainStrsepParser)->Unit(benchmark::kMillisecond);

// One pass of each over the whole file: sentences per second and the ratios.
void Ratios(benchmark::State& state) {
    const Fixture& f = TheFixture();
    if (!AnswerCheck().empty()) {
        state.SkipWithError(AnswerCheck().c_str());
        return;
    }
    double ours = 0.0;
    double plain = 0.0;
    double gpsdecode = 0.0;
    const std::string program = FindGpsdecode();
    for (auto _ : state) {
        ours = SecondsOf([&] { benchmark::DoNotOptimize(ParseOurs(f.text)); });
        plain = SecondsOf([&] { benchmark::DoNotOptimize(ParsePlain(f.text)); });
        if (!program.empty()) {
            // The quotes keep paths with spaces whole for the shell. The measured time includes
            // starting the shell and the program.
            const std::string cmd = "'" + program + "' <'" + f.file.string() + "' >/dev/null 2>&1";
            gpsdecode = SecondsOf([&] { benchmark::DoNotOptimize(std::system(cmd.c_str())); });
        }
    }
    const double n = static_cast<double>(f.sentences);
    state.counters["ours/s"] = n / ours;
    state.counters["plain/s"] = n / plain;
    // Time over time, so above 1 means ours is faster: 1 s against 0.5 s gives 2.
    state.counters["ours_vs_plain"] = plain / ours;
    // Leaves before the divisions below, as gpsdecode is still 0 when nothing ran.
    if (program.empty()) {
        state.SetLabel("gpsdecode not installed (package gpsd-clients): ours alone");
        return;
    }
    state.counters["gpsdecode/s"] = n / gpsdecode;
    state.counters["ours_vs_gpsdecode"] = gpsdecode / ours;
}
// One iteration is fixed because the body times its own passes and keeps only the latest figures.
BENCHMARK(Ratios)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
