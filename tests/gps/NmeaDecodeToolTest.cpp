#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "NmeaTestSentences.h"
#include "support/TempDeviceRoot.h"

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Outcome Decode(const TempDeviceRoot& root, const std::string& how) {
    const std::string cmd = std::string("'") + NMEA_DECODE_PROGRAM + "' " + how + " >'" +
                            root.HostPath("\\out.txt") + "' 2>'" + root.HostPath("\\err.txt") + "'";
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = root.ReadFile("\\out.txt");
    r.err = root.ReadFile("\\err.txt");
    return r;
}

TEST(NmeaDecodeToolTest, PrintsEachCommittedFixAndTheStatusCounts) {
    TempDeviceRoot root;
    const std::string drive =
        Sentence(kGgaBody) + "\r\n" + Sentence(kRmcBody) + "\r\n" +
        Sentence("GPGSV,2,1,05,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45") + "\r\n" +
        Sentence("GPGSV,2,2,05,19,50,050,33") + "\r\n" + Sentence(kGsaBody) + "\r\n" +
        Sentence(kVtgBody) + "\r\n" +
        "$GPGGA,123520,4807.038,X,01131.000,E,1,08,0.9,545.4,M,,,,\r\n" + "GPRMC\r\n" + "\r\n" +
        Sentence("GPZDA,201530.00,04,07,2002,00,00") + "\r\n" +
        // Cut off: no terminator yet.
        "$GPGGA,1235";
    root.WriteFile("\\drive.nmea", drive);
    const std::string want =
        "GGA 12:35:19 11516666 48117301 speed -999912 course -999912 quality 1\n"
        "RMC 12:35:19 11516666 48117301 speed 41 course 84 quality 1\n"
        "GSA 12:35:19 11516666 48117301 speed 41 course 84 quality 1\n"
        "VTG 12:35:19 11516666 48117301 speed 10 course 54 quality 1\n"
        "none: 1\n"
        "empty: 1\n"
        "complete: 5\n"
        "unknown: 1\n"
        "partial: 1\n"
        "bad checksum: 0\n"
        "bad field: 1\n";
    for (const std::string& how :
         {"'" + root.HostPath("\\drive.nmea") + "'", "<'" + root.HostPath("\\drive.nmea") + "'"}) {
        SCOPED_TRACE(how);
        const Outcome r = Decode(root, how);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, want);
        EXPECT_NE(r.err.find("Nieprawidlowa strona swiata: X spodziewana: NS\nchunk ix: 3\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("Brak $ na poczatku sentencji\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Decode(root, "'" + root.HostPath("\\missing.nmea") + "'").exitCode, 1);
}

TEST(NmeaDecodeToolTest, LinesEndedByLfCrLfOrCrCrLfDecodeAlikeAndNoSentenceIsSaid) {
    TempDeviceRoot root;
    const std::vector<std::string> bodies = {
        "GNGGA,101500,4830.000,N,00730.000,E,1,08,0.9,545.4,M,46.9,M,,",
        "GNRMC,101500,A,4830.000,N,00730.000,E,010.0,045.0,131226,,"};
    const std::string want =
        "GGA 10:15:00 7500000 48500000 speed -999912 course -999912 quality 1\n"
        "RMC 10:15:00 7500000 48500000 speed 18 course 45 quality 1\n"
        "none: 0\nempty: 0\ncomplete: 2\nunknown: 0\npartial: 0\nbad checksum: 0\n"
        "bad field: 0\n";
    for (const char* end : {"\n", "\r\n", "\r\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string text;
        for (const std::string& b : bodies) text += Sentence(b) + end;
        root.WriteFile("\\log.nmea", text);
        const Outcome r = Decode(root, "'" + root.HostPath("\\log.nmea") + "'");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, "");
    }
    // Nothing that a receiver would send: the counts alone would not say
    // why, and one line says it however long the file (not one per line).
    std::string table = "time,lat,lon\n";
    for (int i = 0; i < 500; ++i) table += "10:15," + std::to_string(48 + i % 2) + ".5,7.5\n";
    const struct {
        const char* name;
        std::string text;
        const char* said;
    } empties[] = {
        {"empty file", "", ""},
        {"lines ended by CR alone", Sentence(bodies[0]) + "\r" + Sentence(bodies[1]) + "\r", ""},
        {"text without sentences", table, "; 501 lines: Brak $ na poczatku sentencji"},
    };
    for (const auto& e : empties) {
        SCOPED_TRACE(e.name);
        root.WriteFile("\\other.txt", e.text);
        const Outcome r = Decode(root, "'" + root.HostPath("\\other.txt") + "'");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, std::string(NMEA_DECODE_PROGRAM) +
                             ": no NMEA sentence found (a sentence starts with '$' and ends with "
                             "LF or CR LF)" +
                             e.said + "\n");
    }
}

}  // namespace
