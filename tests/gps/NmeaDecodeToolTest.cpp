/*
 * Runs the decoder program as a child process on input files and compares its exit status and its
 * output. Each test writes its input into a temporary root, calls Decode with the argument or
 * redirection the shell is to see, and gets an Outcome read back from two files in the same root.
 * Each run writes those two files anew, so a test compares the copies in the Outcome. The cases
 * cover printed fixes and counts, line ends, input without a sentence, and the English wording of
 * the parser's messages.
 */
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

// The text in how goes into the command as it stands, so the caller quotes its paths; that lets it
// be either a file argument or a '<' redirection.
Outcome Decode(const TempDeviceRoot& root, const std::string& how) {
    const std::string cmd = std::string("'") + NMEA_DECODE_PROGRAM + "' " + how + " >'" +
                            root.HostPath("\\out.txt") + "' 2>'" + root.HostPath("\\err.txt") + "'";
    const int status = std::system(cmd.c_str());
    Outcome r;
    // std::system gives a wait status, not the exit code: on Linux an exit with 1 arrives as 256,
    // which WEXITSTATUS turns back into 1. A child ended by a signal has no exit code and yields
    // -1, which no normal exit can give.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = root.ReadFile("\\out.txt");
    r.err = root.ReadFile("\\err.txt");
    return r;
}

TEST(NmeaDecodeToolTest, PrintsEachCommittedFixAndTheStatusCounts) {
    TempDeviceRoot root;
    // Ten lines have a terminator, and the counts below add up to ten. The first GSV part is the
    // partial one; the second counts as complete but prints no fix, so five complete sentences
    // give four output lines.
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
    // Values gather from sentence to sentence: GGA has no speed or course yet, RMC brings 41 and
    // 84, GSA repeats them and VTG replaces them with 10 and 54.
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
        EXPECT_EQ(r.err,
                  "wrong hemisphere letter X, expected one of NS\nat the parser's step 3\n"
                  "of the sentence: $GPGGA,123520,4807.038,X,01131.000,E,1,08,0.9,545.4,M,,,,\n"
                  "1 line: the line does not start with '$'\n");
    }
    EXPECT_EQ(Decode(root, "'" + root.HostPath("\\missing.nmea") + "'").exitCode, 1);
}

TEST(NmeaDecodeToolTest, LinesEndedByLfCrLfOrCrCrLfDecodeAlikeAndNoSentenceIsSaid) {
    TempDeviceRoot root;
    // Half degrees have no rounding error: 30 minutes / 60 = 0.5 gives 48500000 and 7500000. The
    // speed is 10 knots x 1.852 = 18.52 km/h, cut to 18.
    const std::vector<std::string> bodies = {
        "GNGGA,101500,4830.000,N,00730.000,E,1,08,0.9,545.4,M,46.9,M,,",
        "GNRMC,101500,A,4830.000,N,00730.000,E,010.0,045.0,131226,,"};
    const std::string want =
        "GGA 10:15:00 7500000 48500000 speed -999912 course -999912 quality 1\n"
        "RMC 10:15:00 7500000 48500000 speed 18 course 45 quality 1\n"
        "none: 0\nempty: 0\ncomplete: 2\nunknown: 0\npartial: 0\nbad checksum: 0\n"
        "bad field: 0\n";
    // A CR left on the sentence would move the '*' from its place before the last two characters,
    // and the parser would then report a bad checksum.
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
    // A CR alone ends no line, so that file has no line to count and, like the empty one, gets no
    // reason added. The table has a header and 500 rows, hence 501.
    const struct {
        const char* name;
        std::string text;
        const char* said;
    } empties[] = {
        {"empty file", "", ""},
        {"lines ended by CR alone", Sentence(bodies[0]) + "\r" + Sentence(bodies[1]) + "\r", ""},
        {"text without sentences", table, "; 501 lines: the line does not start with '$'"},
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

// The parser words its messages in its own language; the command tells
// each in English, the language of its other lines. The parser's step is
// its own count, the field after the one that failed (its RMC steps run
// out of order).
TEST(NmeaDecodeToolTest, TheParsersMessagesAreToldInEnglish) {
    TempDeviceRoot root;
    const std::string badSum = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00";
    const std::string gga = Sentence(kGgaBody);
    // The '*' and two digits give way to a '*' and one digit, so the '*' stands one character too
    // near the end.
    const std::string early = gga.substr(0, gga.size() - 3) + "*4";
    const struct {
        const char* name;
        std::string line;
        std::string told;
    } cases[] = {
        {"a checksum that does not match", badSum,
         "checksum mismatch: computed " + gga.substr(gga.size() - 2) +
             " but the sentence gives 00 in:\n" + badSum},
        {"a '*' too early", early,
         "the '*' is not two characters before the end of the sentence " + early},
        {"an empty time, then a wrong hemisphere",
         Sentence("GPGGA,,4807.038,Q,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         "the time is empty\nwrong hemisphere letter Q, expected one of NS\nat the parser's step "
         "3"},
        {"a time too short", Sentence("GPGGA,12351,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,"),
         "'12351' should be 6 characters long\nat the parser's step 1"},
        {"a quality that is no number",
         Sentence("GPGGA,123519,4807.038,N,01131.000,E,x,08,0.9,545.4,M,,,,"),
         "expected a whole number: x\nat the parser's step 6"},
        {"a dilution that is no number",
         Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,y,545.4,M,,,,"),
         "expected a number: y\nat the parser's step 8"},
        {"an altitude in yards, then a geoid unit not in metres",
         Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,Y,46.9,F,,"),
         "wrong altitude unit Y, expected M\nexpected the character M instead of F\nat the "
         "parser's step 12"},
        {"an RMC status neither A nor V",
         Sentence("GPRMC,123519,B,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         "expected one of AV instead of B\nat the parser's step 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.WriteFile("\\one.nmea", c.line + "\r\n");
        const Outcome r = Decode(root, "'" + root.HostPath("\\one.nmea") + "'");
        // A rejected sentence still counts as found, so the exit code stays 0, unlike that of a
        // file without any sentence.
        EXPECT_EQ(r.exitCode, 0);
        // The rejected sentence is named on the last line of a bad field.
        EXPECT_EQ(r.err.substr(0, c.told.size()), c.told) << r.err;
        // The search covers all of stderr, as the comparison before it looks only at the
        // beginning. Stems catch several forms: Spodziewan matches both Spodziewano and
        // Spodziewana.
        for (const char* polish : {"Brak", "sentencji", "Spodziewan", "Nieprawidlow", "Pusty",
                                   "Rozmiar", "chunk ix", "zamiast"}) {
            EXPECT_EQ(r.err.find(polish), std::string::npos) << r.err;
        }
    }
}

}  // namespace
