// Writes a seed corpus for fuzz_nmea: the sentences of the parser tests, a
// few seconds of a generated drive, the same drive in frames, and caret
// sentences.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/NumberText.h"
#include "tests/gps/NmeaTestSentences.h"
#include "tools/NmeaDriveWriter.h"

namespace {

// Binary mode keeps the "\r\n" line ends byte for byte, and truncation lets a new run replace a
// seed of the same name.
void Save(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int n = 0;
    for (std::string_view body : {kGgaBody, kRmcBody, kGsaBody, kVtgBody}) {
        // The counter names the seeds sentence-0 to sentence-3 in list order, so reordering the
        // list renames them.
        Save(dir, "sentence-" + std::to_string(n++), Sentence(body) + "\r\n");
    }
    // One file holds the whole sequence: nine satellites as 4 + 4 + 1, with some fields of the
    // second sentence left empty.
    Save(dir, "gsv-sequence",
         Sentence("GPGSV,3,1,09,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45") + "\r\n" +
             Sentence("GPGSV,3,2,09,15,10,100,30,16,20,200,,17,30,300,20,18,,,") + "\r\n" +
             Sentence("GPGSV,3,3,09,19,50,050,33") + "\r\n");
    Save(dir, "gsa-short", Sentence("GPGSA,A,3,07,11,") + "\r\n");
    const std::string drive = NmeaDrive(3);
    Save(dir, "drive", drive);
    std::string frames;
    for (const std::string& s : SplitString(drive, "\r\n")) {
        // Empty pieces would give frames without a sentence. One 0x7E is added before a frame and
        // two after, so three are added between neighbours.
        if (!s.empty()) frames += "\x7E" + NmeaFrame(s) + "\x7E\x7E";
    }
    Save(dir, "frames", frames);
    // Three records, each ended by "*": a full one, one with a negative last field, and one whose
    // first three fields are empty.
    Save(dir, "caret", "21012345^52234567^50^90*21012346^52234568^51^-1*^^^45*");
    return 0;
}
