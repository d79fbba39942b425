// Fuzz target of the GPS sentence parsers: the input is taken as bytes from a
// receiver and cut as the source pipeline cuts it, at line ends (LF, CR LF,
// CR CR LF) for the NMEA parser, at "~~" for the framed parser and at '*'
// for the caret parser; the two stream recognisers look at the whole input.
// Besides crashes and sanitizer reports it checks the promise every parser
// makes: a sentence that is not complete leaves the committed results as they were.
// fuzz-max-len: 8192
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/NumberText.h"
#include "gps/CaretSentenceParser.h"
#include "gps/FramedNmeaParser.h"
#include "gps/FramedNmeaRecogniser.h"
#include "gps/NmeaParser.h"
#include "gps/SentenceSplitter.h"
#include "gps/SentenceTemplate.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/NmeaSeeds.h"

namespace {

struct Committed {
    GpsFix fix;
    std::vector<SatelliteInView> satellites;
    std::vector<SatelliteKey> used;

    explicit Committed(const NmeaParser& p)
        : fix(p.Fix()), satellites(p.Satellites()), used(p.UsedSatellites()) {}
    bool operator==(const Committed&) const = default;
};

void Check(bool promise) {
    if (!promise) std::abort();
}

void CheckStatus(const SentenceParser& parser) {
    const int status = static_cast<int>(parser.Status());
    Check(status >= 0 && status <= 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // One parser across all pieces, as a pipeline keeps it, so that open
    // satellite sequences and accumulated fixes are exercised too.
    NmeaParser nmea;
    SentenceSplitter lines;
    lines.SetTerminator(nmea.GetTerminator());
    lines.SetMaxLength(static_cast<int32_t>(size) + 1);
    std::vector<std::string> pieces;
    lines.Process(pieces, data, static_cast<int32_t>(size));
    for (const std::string& piece : pieces) {
        const Committed before(nmea);
        nmea.Parse(piece);
        CheckStatus(nmea);
        if (nmea.Status() != ParseStatus::Complete) Check(Committed(nmea) == before);
    }

    FramedNmeaParser framed;
    for (const std::string& piece : SplitString(bytes, "~~")) {
        const Committed before(framed.Inner());
        framed.Parse(piece);
        CheckStatus(framed);
        if (framed.Status() != ParseStatus::Complete) Check(Committed(framed.Inner()) == before);
    }

    CaretSentenceParser caret;
    for (const std::string& piece : SplitString(bytes, "*")) {
        const int32_t before[4] = {caret.Longitude(), caret.Latitude(), caret.SpeedKmh(),
                                   caret.CourseDeg()};
        caret.Parse(piece);
        CheckStatus(caret);
        if (caret.Status() != ParseStatus::Complete) {
            Check(before[0] == caret.Longitude() && before[1] == caret.Latitude() &&
                  before[2] == caret.SpeedKmh() && before[3] == caret.CourseDeg());
        }
    }

    NmeaStartTemplate nmeaStart;
    nmeaStart.Find(data, size);
    FramedNmeaRecogniser framedStart;
    framedStart.Find(data, size);
    return 0;
}

std::vector<std::string> FuzzSeeds() { return NmeaSeeds(); }
