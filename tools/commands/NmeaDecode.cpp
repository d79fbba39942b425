// trovika_nmea_decode [FILE]: reads NMEA text from FILE (standard input when
// none), cuts it into lines as the receiver does (LF, CR LF or CR CR LF),
// and prints one line for every sentence that commits to the fix:
//
//   GGA 12:35:19 11516666 48117301 speed -999912 course -999912 quality 1
//
// (type, UTC time, longitude and latitude in millionths of a degree, speed
// in km/h, course in degrees, fix quality; -999912 is unknown), then the
// number of sentences that ended in each status. The diagnostics of each
// rejected sentence go to standard error, those of lines that start no
// sentence once with their count, in English as the command's other lines
// (the parser words them in its own language). When no line holds a
// sentence, one line on standard error says so (no counts) and the exit
// status is 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/NumberText.h"
#include "gps/NmeaParser.h"
#include "gps/SentenceSplitter.h"
#include "tools/CommandArguments.h"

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

// The parser's messages as the command tells them: '%' stands for a part
// that varies, taken over in its order. A message not in the table is told
// as the parser gives it.
struct Wording {
    const char* parser;
    const char* told;
};
constexpr Wording kWordings[] = {
    {"Brak $ na poczatku sentencji", "the line does not start with '$'"},
    {"Pozycja gwiazdki w nieprawidlowym miejscu dla sentencji %",
     "the '*' is not two characters before the end of the sentence %"},
    {"Niezgodnosc sumy kontrolnej: obl: % != dana: % dla sentencji:\n%",
     "checksum mismatch: computed % but the sentence gives % in:\n%"},
    {"chunk ix: %", "at the parser's step %"},
    {"dla sentencji: %", "of the sentence: %"},
    {"Nieprawidlowa strona swiata: % spodziewana: %",
     "wrong hemisphere letter %, expected one of %"},
    {"Pusty czas", "the time is empty"},
    {"Nieprawidlowa jednostka wysokosci: %, spodziewane M", "wrong altitude unit %, expected M"},
    {"Spodziewana byla liczba calkowita: %", "expected a whole number: %"},
    {"Spodziewana byla liczba zmiennoprzecinkowa: %", "expected a number: %"},
    {"Rozmiar '%' powinien wynosic %", "'%' should be % characters long"},
    {"Spodziewano sie znaku % zamiast %", "expected the character % instead of %"},
    {"Spodziewano sie jednego ze znakow : % zamiast %", "expected one of % instead of %"},
};

// The parts of `text` that the pattern's '%'s stand for, or false when the
// text does not have the pattern's words. A part ends where the words after
// it first follow; the last part runs to the words that end the text.
bool MatchWording(std::string_view pattern, std::string_view text,
                  std::vector<std::string_view>& parts) {
    constexpr size_t npos = std::string_view::npos;
    std::vector<std::string_view> words;  // the pattern's words around its '%'s
    for (size_t from = 0;;) {
        const size_t gap = pattern.find('%', from);
        words.push_back(pattern.substr(from, gap == npos ? npos : gap - from));
        if (gap == npos) break;
        from = gap + 1;
    }
    parts.clear();
    if (!text.starts_with(words.front())) return false;
    size_t at = words.front().size();
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        const size_t found = text.find(words[i], at);
        if (found == npos) return false;
        parts.push_back(text.substr(at, found - at));
        at = found + words[i].size();
    }
    if (words.size() == 1) return at == text.size();
    const std::string_view end = words.back();
    if (text.size() < at + end.size() || !text.ends_with(end)) return false;
    parts.push_back(text.substr(at, text.size() - end.size() - at));
    return true;
}

// The parser's message in the command's words.
std::string Told(const std::string& message) {
    std::vector<std::string_view> parts;
    for (const Wording& w : kWordings) {
        if (!MatchWording(w.parser, message, parts)) continue;
        std::string told;
        size_t k = 0;
        for (const char* c = w.told; *c != 0; ++c) {
            if (*c == '%' && k < parts.size()) {
                told += parts[k++];
            } else {
                told += *c;
            }
        }
        return told;
    }
    return message;
}

const char* const kStatusNames[] = {"none",    "empty",        "complete", "unknown",
                                    "partial", "bad checksum", "bad field"};

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: trovika_nmea_decode [FILE]\n";
    std::string error;
    if (argc > 2) return RefuseArguments(argv[0], "too many arguments", kUsage);
    if (argc == 2 && !ReadOperand("FILE", argv[1], error))
        return RefuseArguments(argv[0], error, kUsage);
    std::string text;
    if (argc == 2) {
        if (!ReadInputFile(argv[1], text, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 1;
        }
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
    // Lines that do not start a sentence are told once with their count:
    // a file of something else would give one line per line of it.
    long notStarted = 0;
    std::string notStartedWhy;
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
        } else if (status == 0) {
            if (notStarted++ == 0 && !parser.Messages().empty())
                notStartedWhy = Told(parser.Messages().front());
        } else if (status >= 5) {
            std::string joined;
            for (const std::string& m : parser.Messages())
                joined += (joined.empty() ? "" : "\n") + Told(m);
            std::fprintf(stderr, "%s\n", joined.c_str());
        }
    }
    long sentencesSeen = 0;
    for (int s = 2; s < 7; ++s) sentencesSeen += counts[s];
    const std::string lines = std::to_string(notStarted) + (notStarted == 1 ? " line" : " lines");
    if (sentencesSeen == 0) {
        // Only lines that were empty or did not start with '$': a file of
        // something else, or lines ended in a way no receiver ends them.
        std::fprintf(stderr,
                     "%s: no NMEA sentence found (a sentence starts with '$' and ends with LF "
                     "or CR LF)%s\n",
                     argv[0], notStarted == 0 ? "" : ("; " + lines + ": " + notStartedWhy).c_str());
        return 1;
    }
    for (int s = 0; s < 7; ++s) std::printf("%s: %ld\n", kStatusNames[s], counts[s]);
    if (notStarted > 0) std::fprintf(stderr, "%s: %s\n", lines.c_str(), notStartedWhy.c_str());
    return 0;
}
