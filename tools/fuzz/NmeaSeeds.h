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
    // A receiver of several systems, with LF and CR CR LF line ends and the
    // signal fields of newer receivers.
    seeds.push_back(Sentence("GNGGA,101500,4730.000,N,00830.000,E,1,14,0.7,300.0,M,46.9,M,,") +
                    "\n" + Sentence("GNGSA,A,3,04,05,09,,,,,,,,,,1.2,0.7,1.0,1") + "\n" +
                    Sentence("GNGSA,A,3,65,66,,,,,,,,,,,1.2,0.7,1.0,2") + "\n" +
                    Sentence("GPGSV,1,1,03,04,40,083,46,05,17,308,41,09,07,344,39,1") + "\n" +
                    Sentence("GLGSV,1,1,02,65,30,100,40,66,20,200,35,1") + "\n" +
                    Sentence("GNRMC,101500,A,4730.000,N,00830.000,E,020.0,090.0,141226,,,A") +
                    "\n");
    seeds.push_back(Sentence("INGGA,101500,,,,,0,00,,,M,,M,,") + "\r\r\n" +
                    Sentence("BDRMC,101500,A,1230.000,N,07730.000,E,002.0,030.0,131226,,") +
                    "\r\r\n" + Sentence("PGRMC,1,2") + "\r\r\n");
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
