// trovika_nmea_decode [FILE]: reads NMEA text from FILE (standard input when
// none), cuts it into lines as the receiver does (LF, CR LF or CR CR LF),
// and prints one line for every sentence that commits to the fix:
//
//   GGA 12:35:19 11516666 48117301 speed -999912 course -999912 quality 1
//
// (type, UTC time, longitude and latitude in millionths of a degree, speed
// in km/h, course in degrees, fix quality; -999912 is unknown), then the
// number of sentences that ended in each status. The diagnostics of each
// rejected sentence go to standard error, and so does a word when no line
// held a sentence at all.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/NumberText.h"
#include "gps/NmeaParser.h"
#include "gps/SentenceSplitter.h"

namespace {

const char* TypeName(SentenceType type) {
    switch (type) {
        case SentenceType::Gga:
            return "GGA";
        case SentenceType::Rmc:
            return "RMC";
        case SentenceType::Vtg:
            return "VTG";
        case SentenceType::Gsa:
            return "GSA";
        case SentenceType::Gsv:
            return "GSV";
        case SentenceType::None:
            break;
    }
    return "?";
}

const char* const kStatusNames[] = {"none",    "empty",        "complete", "unknown",
                                    "partial", "bad checksum", "bad field"};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [FILE]\n", argv[0]);
        return 2;
    }
    std::string text;
    if (argc == 2) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }

    NmeaParser parser;
    long counts[7] = {};
    // Cut as the receiver cuts: text after the last line end is a sentence
    // cut off, which the receiver would wait for.
    SentenceSplitter splitter;
    splitter.SetTerminator(parser.GetTerminator());
    splitter.SetMaxLength(parser.GetMaxLength());
    std::vector<std::string> sentences;
    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < text.size(); at += kChunk) {
        const size_t n = std::min(kChunk, text.size() - at);
        std::vector<std::string> cut;
        splitter.Process(cut, reinterpret_cast<const uint8_t*>(text.data() + at),
                         static_cast<int32_t>(n));
        sentences.insert(sentences.end(), cut.begin(), cut.end());
    }
    for (const std::string& sentence : sentences) {
        parser.Parse(sentence);
        const int status = static_cast<int>(parser.Status());
        ++counts[status];
        if (parser.Status() == ParseStatus::Complete &&
            (parser.Kind() == ResultKind::Fix ||
             parser.Kind() == ResultKind::FixAndSatellitesUsed)) {
            const GpsFix& f = parser.Fix();
            std::printf("%s %02d:%02d:%02d %d %d speed %d course %d quality %d\n",
                        TypeName(parser.Type()), f.hour, f.minute, f.second, f.longitude,
                        f.latitude, f.speedKmh, f.courseDeg, f.fixQuality);
        } else if (status == 0 || status >= 5) {
            std::string joined;
            for (const std::string& m : parser.Messages())
                joined += (joined.empty() ? "" : "\n") + m;
            std::fprintf(stderr, "%s\n", joined.c_str());
        }
    }
    for (int s = 0; s < 7; ++s) std::printf("%s: %ld\n", kStatusNames[s], counts[s]);
    // Only lines that were empty or did not start with '$': a file of
    // something else, or lines ended in a way no receiver ends them.
    long sentencesSeen = 0;
    for (int s = 2; s < 7; ++s) sentencesSeen += counts[s];
    if (sentencesSeen == 0) {
        std::fprintf(stderr,
                     "%s: no NMEA sentence found (a sentence starts with '$' and ends with LF "
                     "or CR LF)\n",
                     argv[0]);
    }
    return 0;
}
