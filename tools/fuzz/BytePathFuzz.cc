// Fuzz target of the GPS byte path: the input is cut into chunks as a port
// would deliver them and fed to a sentence splitter and to a source
// manager's data path (splitter, parser, collector, jump filter, satellite
// list). The first byte picks the parser (NMEA, framed, caret) and the
// chunk sizes. Besides crashes and sanitizer reports it checks the
// splitter's promises: no sentence holds the terminator (for NMEA: no LF,
// no CR at its end), the remainder stays below the maximum length, and when
// nothing was thrown away the sentences, their terminators and the
// remainder are exactly the bytes that went in (for NMEA, but for the CRs
// of the line ends).
// fuzz-max-len: 8192
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gps/GpsComponentFactory.h"
#include "gps/GpsSourceManager.h"
#include "gps/SentenceParser.h"
#include "gps/SentenceSplitter.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/NmeaSeeds.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

void CheckSplit(SentenceSplitter& splitter, const uint8_t* bytes, size_t count) {
    const std::string before = splitter.Pending();
    std::vector<std::string> sentences;
    const bool ok = splitter.Process(sentences, bytes, static_cast<int32_t>(count));
    Check(static_cast<int32_t>(splitter.Pending().size()) < splitter.MaxLength());
    // NMEA lines end at LF with any CRs before it; the other terminators
    // are exact.
    const bool lines = splitter.Terminator() == "\r\n";
    const std::string end = lines ? "\n" : splitter.Terminator();
    std::string rebuilt;
    for (const std::string& s : sentences) {
        Check(s.find(end) == std::string::npos);
        if (lines) Check(s.empty() || s.back() != '\r');
        rebuilt += s + end;
    }
    if (ok) {
        rebuilt += splitter.Pending();
        std::string in = before + std::string(reinterpret_cast<const char*>(bytes), count);
        if (lines) {
            rebuilt = WithoutCr(rebuilt);
            in = WithoutCr(in);
        }
        Check(rebuilt == in);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int parser = data[0] % 3;
    const size_t chunkBase = 1 + data[0] / 3 % 64;
    ++data;
    --size;

    GpsDetectionFactory factory;
    GpsSourceManager manager(&factory, false, 2000);
    manager.SetJumpThreshold(80000);
    manager.SelectParser(parser);

    SentenceParser* terminators[] = {factory.CreateNmeaParser(), factory.CreateFramedParser(),
                                     factory.CreateCaretParser()};
    SentenceSplitter splitter;
    splitter.SetTerminator(terminators[parser]->GetTerminator());
    splitter.SetMaxLength(terminators[parser]->GetMaxLength());
    for (SentenceParser* p : terminators) delete p;

    // Chunks of varying size, up to a full 230-byte read, and an empty read
    // now and then.
    size_t at = 0;
    for (size_t i = 0; at <= size; ++i) {
        size_t n = (chunkBase * (i + 1) * 37) % 231;
        if (n > size - at) n = size - at;
        CheckSplit(splitter, data + at, n);
        manager.OnData(0, data + at, static_cast<int32_t>(n));
        at += n;
        if (at == size) break;
    }

    SatelliteInView satellite;
    Check(manager.GetSatellite(satellite, GpsSourceManager::kSatelliteSlots - 1));
    Check(!manager.GetSatellite(satellite, GpsSourceManager::kSatelliteSlots));
    GpsFix fix;
    manager.CopyLatestFix(fix);
    return 0;
}

std::vector<std::string> FuzzSeeds() { return NmeaSeeds(); }
