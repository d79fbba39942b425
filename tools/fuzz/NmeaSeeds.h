// Seeds of the GPS sentence fuzz targets.
#pragma once

#include <string>
#include <vector>

#include "base/NumberText.h"
#include "tests/gps/NmeaTestSentences.h"
#include "tools/NmeaDriveWriter.h"

// The sentences of the parser tests, a few seconds of a generated drive, the
// same drive in frames, and caret sentences.
inline std::vector<std::string> NmeaSeeds() {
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
