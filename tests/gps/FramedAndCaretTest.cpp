/*
 * Feeds whole sentences and raw byte streams to the GPS parsers and to the templates that
 * recognise a stream's format. The parser tests compare status, messages and values after each
 * Parse, often with one parser for several inputs, so what is kept and what is dropped between
 * calls is tested too. The template tests pass bytes through Finds and expect a match when a
 * sentence start appears in its proper surroundings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NmeaTestSentences.h"
#include "gps/CaretSentenceParser.h"
#include "gps/FramedNmeaParser.h"
#include "gps/FramedNmeaRecogniser.h"
#include "gps/SentenceTemplate.h"

namespace {

using Messages = std::vector<std::string>;

TEST(FramedNmeaParserTest, AFrameParsesLikeItsBareSentence) {
    // Both parsers live through the whole loop and get the same sentences in the same order, so
    // values they keep from one sentence to the next must agree as well.
    FramedNmeaParser framed;
    NmeaParser bare;
    for (std::string_view body : {kGgaBody, kRmcBody, kGsaBody}) {
        SCOPED_TRACE(body);
        framed.Parse(NmeaFrame(Sentence(body)));
        bare.Parse(Sentence(body));
        EXPECT_EQ(framed.Status(), ParseStatus::Complete);
        EXPECT_TRUE(framed.HoldsNmea());
        EXPECT_EQ(framed.Sentence(), Sentence(body));
        EXPECT_EQ(framed.Inner().Fix().longitude, bare.Fix().longitude);
        EXPECT_EQ(framed.Inner().Fix().speedKmh, bare.Fix().speedKmh);
        EXPECT_EQ(framed.Inner().UsedSatellites(), bare.UsedSatellites());
    }
    // The inner parser's verdict and messages are the frame's.
    // 'G' ^ 'P' ^ 'G' ^ 'G' ^ 'A' ^ ',' ^ '1' = 0x4B.
    framed.Parse(NmeaFrame("$GPGGA,1*00"));
    // The frame itself is sound here; the failure comes from the sentence inside and has to reach
    // the outer status.
    EXPECT_EQ(framed.Status(), ParseStatus::BadChecksum);
    EXPECT_EQ(
        framed.Messages(),
        Messages{"Niezgodnosc sumy kontrolnej: obl: 4B != dana: 00 dla sentencji:\n$GPGGA,1*00"});
}

TEST(FramedNmeaParserTest, DamagedFramesAreRefused) {
    struct Case {
        const char* name;
        std::string frame;
        ParseStatus status;
        Messages messages;
    };
    // Lengths are given explicitly because the header's fourth byte is zero and would end a plain
    // literal. Messages show that byte as the digit 0. Their text is joined from two pieces, since
    // a 0 directly after \x91 would be read as part of the escape.
    const std::vector<Case> cases = {
        {"other header",
         std::string("\xFF\x03\x91", 3) + '\0' + "$GPGGA,,xx",
         ParseStatus::BadField,
         {std::string("not good header : \xFF\x03\x91") + "0$GPGGA,,xx"}},
        {"shorter than five bytes",
         std::string("\xFF\x03\x90\x00", 4),
         ParseStatus::BadField,
         {std::string("not good header : \xFF\x03\x90") + "0"}},
        {"content of another kind", NmeaFrame("$PSRF103,00"), ParseStatus::Unknown, {}},
        {"content of another talker", NmeaFrame(Sentence("GNGGA,1")), ParseStatus::Unknown, {}},
        // Five bytes: the header and one byte, less than the two that end a
        // frame; the sentence is empty, never a read before its start.
        {"header and one byte", std::string("\xFF\x03\x90\x00$", 5), ParseStatus::Unknown, {}},
    };
    FramedNmeaParser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parser.Parse(c.frame);
        EXPECT_EQ(parser.Status(), c.status);
        // Each frame's messages stand alone; earlier ones do not pile up.
        EXPECT_EQ(parser.Messages(), c.messages);
        // Holds even for the rows with a correct header: the content must be a sentence the inner
        // parser knows.
        EXPECT_FALSE(parser.HoldsNmea());
    }
    // '~' is 0x7E, the byte that stands before the header in the recogniser test below, so two in
    // a row mark one frame's end and the next one's start.
    EXPECT_EQ(parser.GetTerminator(), "~~");
    EXPECT_EQ(parser.GetMaxLength(), 160);
}

TEST(CaretSentenceParserTest, FourIntegersMakeAFix) {
    struct Step {
        const char* text;
        ParseStatus status;
        int32_t longitude, latitude, speed, course;
        Messages messages;
    };
    // The expected course after a given -1. An empty part is different: it keeps the old value, so
    // "^^^45" changes the course from unknown to 45 and nothing else.
    const int32_t u = kGpsUnknown;
    // One parser through all steps: each row starts from the previous row's values.
    const std::vector<Step> steps = {
        {"21012345^52234567^50^90", ParseStatus::Complete, 21012345, 52234567, 50, 90, {}},
        {"21012346^52234568^51^-1", ParseStatus::Complete, 21012346, 52234568, 51, u, {}},
        {"^^^45", ParseStatus::Complete, 21012346, 52234568, 51, 45, {}},
        {"1^2^3",
         ParseStatus::BadField,
         21012346,
         52234568,
         51,
         45,
         {"Nieprawidlowy format (brakuje '^')?"}},
        // A failure in a later part leaves the earlier parts unchanged too.
        {"7^8^x^9",
         ParseStatus::BadField,
         21012346,
         52234568,
         51,
         45,
         {"Spodziewana byla liczba calkowita: x"}},
        {"", ParseStatus::Empty, 21012346, 52234568, 51, 45, {}},
    };
    // Sharing the parser is what makes the failure rows meaningful: "7^8^x^9" has two good numbers
    // before the bad one, and the longitude must still be 21012346, not 7. Messages, unlike
    // values, start afresh with each Parse.
    CaretSentenceParser parser;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        parser.Parse(s.text);
        EXPECT_EQ(parser.Status(), s.status);
        EXPECT_EQ(parser.Messages(), s.messages);
        EXPECT_EQ(parser.Longitude(), s.longitude);
        EXPECT_EQ(parser.Latitude(), s.latitude);
        EXPECT_EQ(parser.SpeedKmh(), s.speed);
        EXPECT_EQ(parser.CourseDeg(), s.course);
    }
    parser.ClearData();
    EXPECT_EQ(parser.Longitude(), kGpsUnknown);
    EXPECT_EQ(parser.GetTerminator(), "*");
}

// Passes the length along with the pointer, so zero bytes inside a framed stream are searched like
// others.
bool Finds(SentenceTemplate& t, const std::string& bytes) {
    return t.Find(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(SentenceTemplateTest, NmeaStreamIsRecognisedByTheStartOfAKnownSentence) {
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
    };
    // A match needs '*', two hexadecimal digits, a line end of LF, CR LF or CR CR LF, then '$',
    // two capital letters, a known type and a comma. "$PGRMC," could be split into talker PG and
    // type RMC, but a leading P marks a maker's own sentence and it is refused.
    const std::vector<Case> cases = {
        {"GGA after GSV", "1,02,17*4b\r\n$GPGGA,123519", true},
        {"each known type", "*00\r\n$GPGSA,", true},
        {"VTG", "x*FF\r\n$GPVTG,", true},
        {"unknown type", "*00\r\n$GPZDA,", false},
        {"not hexadecimal", "*0G\r\n$GPGGA,", false},
        {"no comma", "*00\r\n$GPGGA*", false},
        // The break at the second '*' restarts the match there.
        {"restart at the breaking byte", "**41\r\n$GPRMC,", true},
        {"empty", "", false},
        // Receivers of other systems, alone or combined, and lines ended
        // with LF alone.
        {"combined systems", "*4b\r\n$GNRMC,", true},
        {"GLONASS", "*4b\r\n$GLGSV,", true},
        {"Galileo", "*4b\r\n$GAGSV,", true},
        {"BeiDou", "*4b\r\n$GBGSA,", true},
        {"BeiDou, older talker", "*4b\r\n$BDGSV,", true},
        {"QZSS", "*4b\r\n$GQGSV,", true},
        {"LF alone", "*4b\n$GPGGA,", true},
        {"LF alone, combined", "1,2*4b\n$GNGGA,", true},
        {"CR CR LF", "*4b\r\r\n$GPGGA,", true},
        {"CR CR LF, combined", "1,2*4b\r\r\n$GNRMC,", true},
        {"no line end", "*4b$GPGGA,", false},
        {"CR alone", "*4b\r$GPGGA,", false},
        {"two CRs alone", "*4b\r\r$GPGGA,", false},
        {"two LFs", "*4b\n\n$GPGGA,", false},
        {"CR after LF", "*4b\n\r$GPGGA,", false},
        // Any talker the parser reads: NavIC and systems yet to come.
        {"NavIC", "*4b\r\n$INGGA,", true},
        {"NavIC, CR CR LF", "*4b\r\r\n$INRMC,", true},
        {"talker not listed", "*4b\r\n$GXGGA,", true},
        {"maker's own sentence", "*4b\r\n$PGRMC,", false},
        {"talker in small letters", "*4b\r\n$inGGA,", false},
        {"digit in the talker", "*4b\n$G1GGA,", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new template for each row, so half a match left by one stream cannot be completed by
        // the next.
        NmeaStartTemplate t;
        EXPECT_EQ(Finds(t, c.bytes), c.found);
    }
    NmeaStartTemplate t;
    ASSERT_TRUE(Finds(t, "*47\r\n$GPRMC,"));
    // Of the type RMC the first two letters are captured; neither the talker GP nor the final C is
    // part of it.
    EXPECT_EQ(t.Captured(), "RM");
}

TEST(SentenceTemplateTest, FramedStreamIsRecognisedByItsFrameHeader) {
    const std::string start("\x7E\xFF\x03\x90\x00", 5);
    // One recogniser takes all the streams, so the match in the first must not make a later Find
    // succeed.
    FramedNmeaRecogniser r;
    EXPECT_TRUE(Finds(r, "\x12\x34\x7E" + start + "$GPGSV,3,1"));
    EXPECT_FALSE(Finds(r, start + "$GPXYZ,"));
    EXPECT_FALSE(Finds(r, std::string("\x7E\xFF\x03\x90\x01", 5) + "$GPGGA,"));
    // A bare NMEA stream is not framed, nor is a frame without its last byte.
    EXPECT_FALSE(Finds(r, "*47\r\n$GPGGA,"));
    EXPECT_FALSE(Finds(r, std::string("\x7E\xFF\x03\x00", 4) + "$GPGGA,"));
    // Twelve bytes are the five of the frame start plus seven for a sentence start such as
    // "$GPGSV,".
    EXPECT_EQ(r.Text().size(), 12u);
}

}  // namespace
