// Whole-text conversions beside glibc's iconv on the same 64 KB text (mostly
// ASCII with Polish letters, as street and place names are): UTF-8 to UTF-16
// and back, and code page 1250 to UTF-16 and back. Both give the same output
// before anything is timed.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RatioReporter.h"
#include "base/TextEncoding.h"

namespace {

// Times four text conversions against iconv, each pair working on the same input held in one Texts
// object. Shared() builds that object on first use, and its constructor aborts the program unless
// both sides agree, so no timing starts on differing results. Run is the common loop, and the
// benchmarks differ only in the conversion passed to it. main then pairs results by name.
constexpr size_t kTextBytes = 64 * 1024;

const std::string& Utf8Text() {
    static const std::string text = [] {
        const std::string words[] = {"ulica ",
                                     "Marsza\u0142kowska ",
                                     "12, ",
                                     "\u0141\u00f3d\u017a ",
                                     "Gda\u0144sk ",
                                     "plac Zbawiciela, ",
                                     "\u017b\u00f3\u0142kiewskiego ",
                                     "Krak\u00f3w\n"};
        std::string t;
        // Whole words are added, so the text can end a few bytes past kTextBytes.
        for (size_t i = 0; t.size() < kTextBytes; ++i) t += words[(i * 5 + i / 3) % 8];
        return t;
    }();
    return text;
}

// iconv of a whole text, as one call into an output as large as the text
// can need, cut to what was written.
std::string Iconv(iconv_t cd, const std::string& in, size_t outBytes) {
    std::string out(outBytes, '\0');
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char* dst = out.data();
    size_t room = out.size();
    // Puts the descriptor back in its initial state, since the same four descriptors are used
    // again for call after call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Any error aborts, including an output that is too small. On success room holds the bytes
    // left unused, so the size minus room is what was written.
    if (iconv(cd, &src, &left, &dst, &room) == size_t(-1)) std::abort();
    out.resize(out.size() - room);
    return out;
}

// Copies the code units in the machine's own byte order, so comparing them with UTF-16LE output
// needs a little-endian machine.
std::string AsBytes(const std::u16string& wide) {
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

// Two bytes make one unit; an odd last byte would be dropped.
std::u16string AsWide(const std::string& bytes) {
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// The initialisers run in declaration order: wide is made from utf8 and cp1250 from wide, so these
// three must keep their places. All of them are ready before the constructor body runs.
struct Texts {
    std::string utf8 = Utf8Text();
    std::u16string wide = Utf8ToWide(utf8);
    std::string cp1250 = WideToCodePage(wide, 1250);
    iconv_t utf8ToWide = iconv_open("UTF-16LE", "UTF-8");
    iconv_t wideToUtf8 = iconv_open("UTF-8", "UTF-16LE");
    iconv_t cp1250ToWide = iconv_open("UTF-16LE", "CP1250");
    iconv_t wideToCp1250 = iconv_open("CP1250", "UTF-16LE");

    Texts() {
        for (iconv_t cd : {utf8ToWide, wideToUtf8, cp1250ToWide, wideToCp1250}) {
            if (cd == iconv_t(-1)) std::abort();
        }
        const std::string wideBytes = AsBytes(wide);
        // The output sizes are upper bounds. A UTF-8 or code page byte needs at most 2 bytes of
        // UTF-16, a UTF-16 unit at most 3 bytes of UTF-8 and 1 byte of code page 1250. None of the
        // source words contains '?', so one in cp1250 would mean a replaced character.
        const bool same = Iconv(utf8ToWide, utf8, 4 * utf8.size()) == wideBytes &&
                          Iconv(wideToUtf8, wideBytes, 4 * wide.size()) == WideToUtf8(wide) &&
                          Iconv(cp1250ToWide, cp1250, 4 * cp1250.size()) ==
                              AsBytes(CodePageToWide(cp1250, 1250)) &&
                          Iconv(wideToCp1250, wideBytes, 2 * wide.size()) == cp1250 &&
                          cp1250.find('?') == std::string::npos;
        if (!same) {
            std::fprintf(stderr, "conversions differ from iconv\n");
            std::abort();
        }
    }
};

const Texts& Shared() {
    static const Texts texts;
    return texts;
}

template <typename Convert>
void Run(benchmark::State& state, Convert convert) {
    const Texts& t = Shared();
    for (auto _ : state) {
        // The result is a new string at each iteration, so its allocation and release are part of
        // the time.
        auto out = convert(t);
        benchmark::DoNotOptimize(out.data());
    }
    // The UTF-8 size is used for all directions, so their bytes per second can be compared with
    // each other.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.utf8.size()));
}

void BM_Utf8ToWide(benchmark::State& s) {
    Run(s, [](const Texts& t) { return Utf8ToWide(t.utf8); });
}
void BM_Utf8ToWideIconv(benchmark::State& s) {
    // The copy into a u16string gives the same result type as Utf8ToWide, and its cost counts in
    // the time.
    Run(s, [](const Texts& t) { return AsWide(Iconv(t.utf8ToWide, t.utf8, 4 * t.utf8.size())); });
}
void BM_WideToUtf8(benchmark::State& s) {
    Run(s, [](const Texts& t) { return WideToUtf8(t.wide); });
}
void BM_WideToUtf8Iconv(benchmark::State& s) {
    Run(s, [](const Texts& t) { return Iconv(t.wideToUtf8, AsBytes(t.wide), 4 * t.wide.size()); });
}
void BM_Cp1250ToWide(benchmark::State& s) {
    Run(s, [](const Texts& t) { return CodePageToWide(t.cp1250, 1250); });
}
void BM_Cp1250ToWideIconv(benchmark::State& s) {
    Run(s, [](const Texts& t) {
        return AsWide(Iconv(t.cp1250ToWide, t.cp1250, 4 * t.cp1250.size()));
    });
}
void BM_WideToCp1250(benchmark::State& s) {
    Run(s, [](const Texts& t) { return WideToCodePage(t.wide, 1250); });
}
void BM_WideToCp1250Iconv(benchmark::State& s) {
    Run(s,
        [](const Texts& t) { return Iconv(t.wideToCp1250, AsBytes(t.wide), 2 * t.wide.size()); });
}

BENCHMARK(BM_Utf8ToWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8ToWideIconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideToUtf8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideToUtf8Iconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cp1250ToWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cp1250ToWideIconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideToCp1250)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideToCp1250Iconv)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratio relies on the naming: each peer is called like our benchmark with "Iconv" at the
    // end, so both must be renamed together.
    for (const char* name :
         {"BM_Utf8ToWide", "BM_WideToUtf8", "BM_Cp1250ToWide", "BM_WideToCp1250"}) {
        reporter.PrintRatio(name, std::string(name) + "Iconv");
    }
    benchmark::Shutdown();
    return 0;
}
