// Fuzz target of the GPS sentence parsers: the input is taken as bytes from a
// receiver and cut as the source pipeline cuts it, at "\r\n" for the NMEA
// parser, at "~~" for the framed parser and at '*' for the caret parser; the
// two stream recognisers look at the whole input. Besides crashes and
// sanitizer reports it checks the promise every parser makes: a sentence
// that is not complete leaves the committed results as they were.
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
#include "gps/SentenceTemplate.h"
#include "tests/gps/NmeaTestSentences.h"
#include "tools/NmeaDriveWriter.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

struct Committed {
    GpsFix fix;
    std::vector<SatelliteInView> satellites;
    std::vector<int32_t> used;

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
    for (const std::string& piece : SplitString(bytes, "\r\n")) {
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

// The sentences of the parser tests, a few seconds of a generated drive, the
// same drive in frames, and caret sentences.
std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (std::string_view body : {kGgaBody, kRmcBody, kGsaBody, kVtgBody}) {
        seeds.push_back(Sentence(body) + "\r\n");
    }
    seeds.push_back(Sentence("GPGSV,3,1,09,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45") +
                    "\r\n" + Sentence("GPGSV,3,2,09,15,10,100,30,16,20,200,,17,30,300,20,18,,,") +
                    "\r\n" + Sentence("GPGSV,3,3,09,19,50,050,33") + "\r\n");
    seeds.push_back(Sentence("GPGSA,A,3,07,11,") + "\r\n");
    const std::string drive = NmeaDrive(3);
    seeds.push_back(drive);
    std::string frames;
    for (const std::string& s : SplitString(drive, "\r\n")) {
        if (!s.empty()) frames += "\x7E" + NmeaFrame(s) + "\x7E\x7E";
    }
    seeds.push_back(frames);
    seeds.push_back("21012345^52234567^50^90*21012346^52234568^51^-1*^^^45*");
    return seeds;
}
