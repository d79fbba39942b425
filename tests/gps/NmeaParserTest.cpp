/*
 * Feeds sentences to NmeaParser one at a time and checks the status, the messages and the data it
 * has committed. The parser keeps state between calls: GGA, RMC, VTG and GSA write into one fix,
 * GSV parts build a list of satellites in view, and GSA also fills the list of used ones. The
 * order of the Parse calls is therefore part of a case, and cases that must not affect each other
 * get a new parser. Sentence() puts the '$' and the checksum around a body and leaves the
 * terminator off, as Parse expects. The last tests check visitor dispatch and a generated drive.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "NmeaTestSentences.h"
#include "base/NumberText.h"
#include "gps/CaretSentenceParser.h"
#include "gps/FramedNmeaParser.h"
#include "gps/NmeaParser.h"

// Found by argument lookup, so it lives beside the type.
static void PrintTo(const GpsFix& f, std::ostream* os) {
    *os << "{" << f.longitude << ", " << f.latitude << ", " << f.speedKmh << " km/h, "
        << f.courseDeg << " deg, " << f.altitudeM << " m, sats " << f.satellitesInUse << ", dil "
        << f.dilution << ", q " << f.fixQuality << ", " << f.hour << ":" << f.minute << ":"
        << f.second << " " << f.year << "-" << f.month << "-" << f.day << "}";
}

// Found by argument lookup, so it lives beside the type.
static void PrintTo(ParseStatus status, std::ostream* os) { *os << static_cast<int>(status); }

namespace {

using Messages = std::vector<std::string>;

// 4807.038 N and 01131.000 E in single precision: 48 + 7.038 / 60 and
// 11 + 31 / 60, truncated to millionths.
constexpr int32_t kLatitude = 48117301;
// Exact arithmetic would give a latitude of 48117300; the last digit comes from single precision,
// so a parser that computed in double would not match it. The longitude shows the truncation:
// 11.5166666 would round to 11516667.
constexpr int32_t kLongitude = 11516666;

// The numbers of the used satellites, all of which must be GPS ones.
std::vector<int32_t> UsedGps(const NmeaParser& parser) {
    std::vector<int32_t> numbers;
    for (const SatelliteKey& k : parser.UsedSatellites()) {
        // This is EXPECT because a failing ASSERT returns without a value, which a function with a
        // result does not allow. The number is added even after a failure, so the caller's
        // comparison still shows the whole list.
        EXPECT_EQ(k.system, GnssSystem::Gps) << k.number;
        numbers.push_back(k.number);
    }
    return numbers;
}

TEST(NmeaChecksumTest, HelperAgreesWithValuesWorkedByHand) {
    // One byte XORs to itself: 'A' is 0x41.
    EXPECT_EQ(Sentence("A"), "$A*41");
    // 'A' ^ 'B' = 0x41 ^ 0x42 = 0x03, written with its leading zero.
    EXPECT_EQ(Sentence("AB"), "$AB*03");
    // The sentence everyone quotes, with its published checksum.
    EXPECT_EQ(Sentence(kGgaBody),
              "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
    // Both digits are above 9, so this shows that the letters come out as capitals.
    EXPECT_EQ(FormatChecksum(0xAB), "AB");
}

// The messages are compared as a whole and in order, so a case also fails on one message too many.
struct StatusCase {
    const char* name;
    std::string sentence;
    ParseStatus status;
    Messages messages;
};

TEST(NmeaParserTest, EachKindOfSentenceGetsItsStatusAndMessages) {
    const std::string rmc = Sentence(kRmcBody);
    std::string rmcLower = rmc;
    // The checksum 6A turns into 6a, the same number in other letters: the parser compares the two
    // characters as text, not as a value.
    rmcLower.replace(rmcLower.size() - 2, 2, "6a");
    const std::string shortTime =
        Sentence("GPGGA,1235,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,");
    const std::string geoidFeet =
        Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,F,,");
    const std::string badLatitudeSide =
        Sentence("GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,,,,");
    const std::string badLongitudeSide =
        Sentence("GPRMC,123519,A,4807.038,N,01131.000,Q,022.4,084.4,230394,,");
    const std::string badStatus =
        Sentence("GPRMC,123519,AV,4807.038,N,01131.000,E,022.4,084.4,230394,,");
    // The '.' ends the \xFF escape, since a hex escape takes in every hex digit that follows it.
    // The two odd bytes must come back unchanged in the message.
    const std::string garbage = Sentence("GPGGA,123519,48\x01\xFF.038,N,01131.000,E,1,08,,,,,,,");
    const std::string badFloat = Sentence("GPVTG,1e3,T,,M,,N,,K");
    // No comma follows the 400 digits, so the checksum sticks to them and the field has 403
    // characters. The expected message takes it from position 7, the length of "$GPGGA,". The
    // sentence is far longer than GetMaxLength() and still gets an ordinary field error, so Parse
    // does not refuse it for its length.
    const std::string overlong = Sentence("GPGGA," + std::string(400, '7'));
    const std::string wrongSum = "$" + std::string(kGgaBody) + "*48";
    // A side is required as soon as its coordinate is there; with an empty coordinate the letter
    // would not be looked at.
    const std::string missingSide = Sentence("GPGGA,123519,4807.038,,01131.000,E,1,08,,,,,,,");
    // Among the PRN fields the index counts them from 3; after them it is
    // the state plus 12.
    const std::string cutShort = Sentence("GPGGA,123519,4807.038,N");
    // The reported index is not the plain field number here: x5 is the fourth field after the name
    // and is reported as 5, and 2.5x in the next sentence is the fifteenth and is reported as 16.
    // A bad mode, the first field, is reported as 1.
    const std::string badPrn = Sentence("GPGSA,A,3,04,x5,,,,,,,,,,,2.5,1.3,2.1");
    const std::string badPdop = Sentence("GPGSA,A,3,04,05,,,,,,,,,,,2.5x,1.3,2.1");
    const std::string badMode = Sentence("GPGSA,X,3,04,05,,,,,,,,,,,2.5,1.3,2.1");
    // A message does not always mean failure: the variation on side X is reported and the sentence
    // is still Complete. With BadField the cause comes first, then the index, then the whole
    // sentence. A talker in small letters or of one letter makes the sentence Unknown, and so does
    // PG: $PGRMC ends in RMC like a position sentence, so a match on the last three letters alone
    // would wrongly take it.
    const std::vector<StatusCase> cases = {
        {"GGA", Sentence(kGgaBody), ParseStatus::Complete, {}},
        {"RMC", rmc, ParseStatus::Complete, {}},
        {"VTG", Sentence(kVtgBody), ParseStatus::Complete, {}},
        {"GSA", Sentence(kGsaBody), ParseStatus::Complete, {}},
        {"no checksum is taken unchecked", "$" + std::string(kGgaBody), ParseStatus::Complete, {}},
        {"empty", "", ParseStatus::Empty, {}},
        {"no dollar", std::string(kGgaBody), ParseStatus::None, {"Brak $ na poczatku sentencji"}},
        {"second half of a split sentence",
         "38,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
         ParseStatus::None,
         {"Brak $ na poczatku sentencji"}},
        {"lower-case checksum",
         rmcLower,
         ParseStatus::BadChecksum,
         {"Niezgodnosc sumy kontrolnej: obl: 6A != dana: 6a dla sentencji:\n" + rmcLower}},
        {"wrong checksum",
         wrongSum,
         ParseStatus::BadChecksum,
         {"Niezgodnosc sumy kontrolnej: obl: 47 != dana: 48 dla sentencji:\n" + wrongSum}},
        {"terminator left on",
         Sentence(kGgaBody) + "\r\n",
         ParseStatus::BadChecksum,
         {"Pozycja gwiazdki w nieprawidlowym miejscu dla sentencji " + Sentence(kGgaBody) +
          "\r\n"}},
        {"star too early",
         "$GPGGA,1*4",
         ParseStatus::BadChecksum,
         {"Pozycja gwiazdki w nieprawidlowym miejscu dla sentencji $GPGGA,1*4"}},
        {"unknown sentence",
         Sentence("GPZDA,201530.00,04,07,2002,00,00"),
         ParseStatus::Unknown,
         {"unknown : $GPZDA"}},
        {"a receiver that combines systems",
         Sentence("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,"),
         ParseStatus::Complete,
         {}},
        {"a maker's own sentence is no RMC",
         Sentence("PGRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394"),
         ParseStatus::Unknown,
         {"unknown : $PGRMC"}},
        {"talker in small letters",
         Sentence(std::string("gn") + std::string(kGgaBody.substr(2))),
         ParseStatus::Unknown,
         {"unknown : $gnGGA"}},
        {"talker of one letter",
         Sentence("GGGA,123519"),
         ParseStatus::Unknown,
         {"unknown : $GGGA"}},
        {"time of four digits",
         shortTime,
         ParseStatus::BadField,
         {"Rozmiar '1235' powinien wynosic 6", "chunk ix: 1", "dla sentencji: " + shortTime}},
        {"geoid separation in feet",
         geoidFeet,
         ParseStatus::BadField,
         {"Spodziewano sie znaku M zamiast F", "chunk ix: 12", "dla sentencji: " + geoidFeet}},
        {"latitude on side X",
         badLatitudeSide,
         ParseStatus::BadField,
         {"Nieprawidlowa strona swiata: X spodziewana: NS", "chunk ix: 3",
          "dla sentencji: " + badLatitudeSide}},
        {"longitude on side Q",
         badLongitudeSide,
         ParseStatus::BadField,
         {"Nieprawidlowa strona swiata: Q spodziewana: WE", "chunk ix: 5",
          "dla sentencji: " + badLongitudeSide}},
        {"known latitude without side",
         missingSide,
         ParseStatus::BadField,
         {"Rozmiar '' powinien wynosic 1", "chunk ix: 3", "dla sentencji: " + missingSide}},
        {"two status letters",
         badStatus,
         ParseStatus::BadField,
         {"Rozmiar 'AV' powinien wynosic 1", "chunk ix: 6", "dla sentencji: " + badStatus}},
        // The checksum then sticks to a field that does not expect it.
        {"GGA cut short after the latitude",
         cutShort,
         ParseStatus::BadField,
         {"Rozmiar 'N*27' powinien wynosic 1", "chunk ix: 3", "dla sentencji: " + cutShort}},
        {"GSA with a bad PRN",
         badPrn,
         ParseStatus::BadField,
         {"Spodziewana byla liczba calkowita: x5", "chunk ix: 5", "dla sentencji: " + badPrn}},
        {"GSA with a bad position dilution",
         badPdop,
         ParseStatus::BadField,
         {"Spodziewana byla liczba zmiennoprzecinkowa: 2.5x", "chunk ix: 16",
          "dla sentencji: " + badPdop}},
        {"GSA with mode X",
         badMode,
         ParseStatus::BadField,
         {"Spodziewano sie jednego ze znakow : AM zamiast X", "chunk ix: 1",
          "dla sentencji: " + badMode}},
        // The variation is not committed, so its letter does not cost the fix.
        {"magnetic variation on side X",
         Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,X"),
         ParseStatus::Complete,
         {"Nieprawidlowa strona swiata: X spodziewana: WE"}},
        {"garbage bytes in a number",
         garbage,
         ParseStatus::BadField,
         {"Spodziewana byla liczba zmiennoprzecinkowa: 48\x01\xFF.038", "chunk ix: 2",
          "dla sentencji: " + garbage}},
        {"exponent",
         badFloat,
         ParseStatus::BadField,
         {"Spodziewana byla liczba zmiennoprzecinkowa: 1e3", "chunk ix: 1",
          "dla sentencji: " + badFloat}},
        {"overlong field",
         overlong,
         ParseStatus::BadField,
         {"Rozmiar '" + overlong.substr(7) + "' powinien wynosic 6", "chunk ix: 1",
          "dla sentencji: " + overlong}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser for each case keeps an earlier sentence from changing the outcome of a
        // later one.
        NmeaParser parser;
        parser.Parse(c.sentence);
        EXPECT_EQ(parser.Status(), c.status);
        EXPECT_EQ(parser.Messages(), c.messages);
    }
}

TEST(NmeaParserTest, GgaCommitsPositionAltitudeQualityAndTime) {
    NmeaParser parser;
    parser.Parse(Sentence(kGgaBody));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(parser.Kind(), ResultKind::Fix);
    EXPECT_EQ(parser.Type(), SentenceType::Gga);
    // Fields not set here keep their defaults, so the comparison of the whole fix also shows what
    // GGA does not write: speed, course, date, and the dilution, although the sentence carries
    // 0.9.
    GpsFix want;
    want.longitude = kLongitude;
    want.latitude = kLatitude;
    want.altitudeM = 545;
    want.satellitesInUse = 8;
    want.fixQuality = 1;
    want.hour = 12;
    want.minute = 35;
    want.second = 19;
    // The tick depends on the run, so it is copied from the result and cannot make the comparison
    // fail.
    want.tickMs = parser.Fix().tickMs;
    EXPECT_EQ(parser.Fix(), want);
}

TEST(NmeaParserTest, SouthAndWestAreNegative) {
    NmeaParser parser;
    parser.Parse(Sentence("GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,,,,"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    // The negative value has the same digits as the positive one, so the cut goes towards zero;
    // rounding down would give -48117302.
    EXPECT_EQ(parser.Fix().latitude, -kLatitude);
    EXPECT_EQ(parser.Fix().longitude, -kLongitude);
}

TEST(NmeaParserTest, GgaWithoutPositionCommitsUnknownsAndQualityZero) {
    NmeaParser parser;
    // The first sentence fills the fix, so the unknown values checked below must have overwritten
    // known ones and cannot be mere defaults.
    parser.Parse(Sentence(kGgaBody));
    // The hemisphere letters of empty coordinates are not looked at.
    parser.Parse(Sentence("GPGGA,123520,,Z,,Z,,,,,,,,,"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(parser.Fix().longitude, kGpsUnknown);
    EXPECT_EQ(parser.Fix().latitude, kGpsUnknown);
    EXPECT_EQ(parser.Fix().altitudeM, kGpsUnknown);
    EXPECT_EQ(parser.Fix().fixQuality, 0);
    // The time is committed even though the position is missing: 19 has become 20.
    EXPECT_EQ(parser.Fix().second, 20);
}

TEST(NmeaParserTest, AltitudeInFeetIsConvertedAndOtherUnitsLeaveItUnknown) {
    struct Case {
        const char* unit;
        int32_t altitude;
    };
    // 545.4 ft x 0.3048 = 166.24 m.
    for (const Case& c : {Case{"M", 545}, Case{"F", 166}, Case{"Y", kGpsUnknown}}) {
        SCOPED_TRACE(c.unit);
        NmeaParser parser;
        const std::string s =
            Sentence(std::string("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,") + c.unit +
                     ",46.9,M,,");
        parser.Parse(s);
        EXPECT_EQ(parser.Status(), ParseStatus::Complete);
        EXPECT_EQ(parser.Fix().altitudeM, c.altitude);
        const Messages none;
        const Messages unitMessage = {std::string("Nieprawidlowa jednostka wysokosci: ") + c.unit +
                                      ", spodziewane M"};
        // Feet are converted and yet reported, so M is the one unit here that leaves no message.
        // For Y the altitude is given up but the sentence still commits.
        EXPECT_EQ(parser.Messages(), c.unit[0] == 'M' ? none : unitMessage);
    }
}

TEST(NmeaParserTest, RmcCommitsSpeedCourseAndDate) {
    NmeaParser parser;
    parser.Parse(Sentence(kRmcBody));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    const GpsFix& f = parser.Fix();
    EXPECT_EQ(f.longitude, kLongitude);
    EXPECT_EQ(f.latitude, kLatitude);
    // 22.4 knots x 1.852 = 41.48 km/h.
    EXPECT_EQ(f.speedKmh, 41);
    EXPECT_EQ(f.courseDeg, 84);
    // Year 94 is reduced by 80: 2014.
    EXPECT_EQ(f.year, 2014);
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.day, 23);
    EXPECT_EQ(f.hour, 12);
    // Without a GGA, status A stands for a plain GPS fix; RMC has no
    // altitude.
    EXPECT_EQ(f.fixQuality, 1);
    EXPECT_EQ(f.altitudeM, kGpsUnknown);
}

TEST(NmeaParserTest, RmcYearRule) {
    struct Case {
        const char* date;
        int32_t year;
    };
    // The two-digit year loses 80 when it is above 80, and 2000 is added. 80 stays 80 and gives
    // 2080, while 81 becomes 1 and gives 2001; these two sit on either side of the limit. Two
    // inputs can therefore mean the same year, as 01 would also give 2001.
    for (const Case& c : {Case{"010113", 2013}, Case{"010180", 2080}, Case{"010181", 2001},
                          Case{"010199", 2019}, Case{"010100", 2000}}) {
        SCOPED_TRACE(c.date);
        NmeaParser parser;
        parser.Parse(
            Sentence(std::string("GPRMC,123519,A,4807.038,N,01131.000,E,0,0,") + c.date + ",,"));
        ASSERT_EQ(parser.Status(), ParseStatus::Complete);
        EXPECT_EQ(parser.Fix().year, c.year);
    }
}

TEST(NmeaParserTest, EmptyTimeOrDateIsReportedButCommittedAsUnknown) {
    NmeaParser parser;
    parser.Parse(Sentence(kRmcBody));
    parser.Parse(Sentence("GPRMC,,A,4807.038,N,01131.000,E,022.4,084.4,,,"));
    EXPECT_EQ(parser.Status(), ParseStatus::Complete);
    // One message is for the time and one for the date, in the same words. Neither stops the
    // parser: the speed is still read and the sentence commits.
    EXPECT_EQ(parser.Messages(), (Messages{"Pusty czas", "Pusty czas"}));
    EXPECT_EQ(parser.Fix().hour, kGpsUnknown);
    EXPECT_EQ(parser.Fix().day, kGpsUnknown);
    EXPECT_EQ(parser.Fix().month, kGpsUnknown);
    EXPECT_EQ(parser.Fix().year, kGpsUnknown);
    EXPECT_EQ(parser.Fix().speedKmh, 41);
}

TEST(NmeaParserTest, VoidRmcCommitsOnlyTheTime) {
    NmeaParser parser;
    parser.Parse(Sentence(kGgaBody));
    parser.Parse(Sentence(kRmcBody));
    // This is a copy, because the next Parse changes the parser's own fix and the old values are
    // needed afterwards.
    const GpsFix before = parser.Fix();
    // The sentence has a position, speed, course and date of its own, all different from those
    // held, so any of them taken over by mistake would show in the comparison.
    parser.Parse(Sentence("GPRMC,130000,V,5000.000,N,02000.000,E,050.0,180.0,010120,,"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    GpsFix want = before;
    want.hour = 13;
    want.minute = 0;
    want.second = 0;
    // No GGA came for 13:00:00: the fix has ended.
    want.fixQuality = 0;
    EXPECT_EQ(parser.Fix(), want);
}

TEST(NmeaParserTest, VtgCommitsCourseAndSpeedAndEmptyFieldsMakeThemUnknown) {
    NmeaParser parser;
    parser.Parse(Sentence(kVtgBody));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(parser.Fix().courseDeg, 54);
    EXPECT_EQ(parser.Fix().speedKmh, 10);
    // An empty field does not mean "no change": the 54 and 10 from the sentence before must go.
    parser.Parse(Sentence("GPVTG,,T,,M,,N,,K"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(parser.Fix().courseDeg, kGpsUnknown);
    EXPECT_EQ(parser.Fix().speedKmh, kGpsUnknown);
}

TEST(NmeaParserTest, GsaCommitsDilutionAndUsedSatellites) {
    NmeaParser parser;
    parser.Parse(Sentence(kGsaBody));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    // GSA writes the dilution into the fix and also replaces or extends the used satellites, so
    // its kind names both, where GGA reports Fix alone.
    EXPECT_EQ(parser.Kind(), ResultKind::FixAndSatellitesUsed);
    // 2.5 truncated.
    EXPECT_EQ(parser.Fix().dilution, 2);
    EXPECT_EQ(UsedGps(parser), (std::vector<int32_t>{4, 5, 9, 12, 24}));
}

TEST(NmeaParserTest, GsaWithItsChecksumAmongThePrnFieldsStillCommits) {
    NmeaParser parser;
    // Fields: A, 3, 07, 11, then "*hh" as the fifth PRN field.
    const std::string s = Sentence("GPGSA,A,3,07,11,");
    // This makes sure that Sentence() added exactly a '*' and two digits. The comma after 11 keeps
    // them in a field of their own; without it the last number would read 11*hh.
    ASSERT_EQ(s.size(), std::string("$GPGSA,A,3,07,11,*hh").size());
    parser.Parse(s);
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(UsedGps(parser), (std::vector<int32_t>{7, 11}));
    // The sentence ends before its dilution fields, which leaves the dilution unknown without
    // costing the two satellites already read.
    EXPECT_EQ(parser.Fix().dilution, kGpsUnknown);
}

TEST(NmeaParserTest, SentenceTypesAccumulateInOneFix) {
    NmeaParser parser;
    parser.Parse(Sentence(kGgaBody));
    parser.Parse(Sentence(kRmcBody));
    parser.Parse(Sentence(kGsaBody));
    const GpsFix& f = parser.Fix();
    EXPECT_EQ(f.altitudeM, 545);  // GGA
    EXPECT_EQ(f.fixQuality, 1);   // GGA
    EXPECT_EQ(f.speedKmh, 41);    // RMC
    EXPECT_EQ(f.year, 2014);      // RMC
    EXPECT_EQ(f.dilution, 2);     // GSA
    parser.ClearData();
    // After ClearData the fix equals a newly made one, so nothing from the three sentences may
    // remain, the tick included if the comparison covers it.
    EXPECT_EQ(parser.Fix(), GpsFix());
    EXPECT_TRUE(parser.UsedSatellites().empty());
}

TEST(NmeaParserTest, FailedSentencesLeaveTheLastCommitUntouched) {
    NmeaParser parser;
    parser.Parse(Sentence(kGgaBody));
    parser.Parse(Sentence(kRmcBody));
    parser.Parse(Sentence(kGsaBody));
    const GpsFix fix = parser.Fix();
    const std::vector<SatelliteKey> used = parser.UsedSatellites();
    // Most of these fail only after good fields have been read: the first GSA has twelve valid
    // numbers before its x, and the second GGA a whole latitude before its side Q. Values must
    // therefore be held back until the entire sentence has passed. The list also covers a missing
    // '$', a wrong checksum and an unknown type. All run through the same parser, so no earlier
    // failure may leave anything behind for the next.
    const std::vector<std::string> bad = {
        "GPGGA,123519",
        Sentence("GPGGA,999999,5000.000,N,02000.000,Q,1,08,0.9,545.4,M,,,,"),
        Sentence("GPRMC,130000,A,5000.000,N,02000.000,E,050.0,1x0.0,010120,,"),
        "$GPRMC,130000,A,5000.000,N,02000.000,E,050.0,180.0,010120,,*00",
        Sentence("GPGSA,A,3,01,02,03,04,05,06,07,08,09,10,11,12,x,1.0,1.0"),
        Sentence("GPVTG,054.7,TT,,,,,,"),
        Sentence("GPZDA,201530.00,04,07,2002,00,00"),
    };
    for (const std::string& s : bad) {
        SCOPED_TRACE(s);
        parser.Parse(s);
        EXPECT_NE(parser.Status(), ParseStatus::Complete);
        EXPECT_EQ(parser.Fix(), fix);
        EXPECT_EQ(parser.UsedSatellites(), used);
    }
}

// Four satellites per part: PRN, elevation, azimuth, SNR.
std::string GsvPart(int total, int number, const std::string& groups) {
    // The count field is 09 whatever the groups hold. GsvPart(1, 1, "07,10,010,10") announces nine
    // satellites and commits one, so the parser goes by the groups it finds.
    return Sentence("GPGSV," + std::to_string(total) + "," + std::to_string(number) + ",09," +
                    groups);
}

TEST(NmeaParserTest, SatelliteSequenceIsCommittedWithItsLastPart) {
    NmeaParser parser;
    // The three parts carry 4 + 4 + 1 = 9 satellites. Until the third arrives they are held apart,
    // and Satellites() keeps showing the list committed before, here an empty one.
    parser.Parse(GsvPart(3, 1, "01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45"));
    EXPECT_EQ(parser.Status(), ParseStatus::Partial);
    EXPECT_EQ(parser.Kind(), ResultKind::SatellitesInView);
    EXPECT_TRUE(parser.Satellites().empty());
    // Another kind in between does not disturb the sequence.
    parser.Parse(Sentence(kGgaBody));
    EXPECT_EQ(parser.Status(), ParseStatus::Complete);
    parser.Parse(GsvPart(3, 2, "15,10,100,30,16,20,200,,17,30,300,20,18,,,"));
    EXPECT_EQ(parser.Status(), ParseStatus::Partial);
    EXPECT_TRUE(parser.Satellites().empty());
    parser.Parse(GsvPart(3, 3, "19,50,050,33"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    const std::vector<SatelliteInView>& sats = parser.Satellites();
    ASSERT_EQ(sats.size(), 9u);
    // The order differs from that of the sentence: "01,40,083,46" is number, elevation, azimuth,
    // strength, while the struct holds the number first, then the strength 46, and the elevation
    // 40 and azimuth 83 at the end.
    EXPECT_EQ(sats[0], (SatelliteInView{1, 46, 0, 40, 83}));
    EXPECT_EQ(sats[5], (SatelliteInView{16, kGpsUnknown, 0, 20, 200}));
    // A satellite with nothing but its number is still kept, with its other values unknown, so it
    // counts among the nine.
    EXPECT_EQ(sats[7], (SatelliteInView{18, kGpsUnknown, 0, kGpsUnknown, kGpsUnknown}));
    EXPECT_EQ(sats[8], (SatelliteInView{19, 33, 0, 50, 50}));

    // A single-part sequence replaces the list.
    parser.Parse(GsvPart(1, 1, "07,10,010,10"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(parser.Satellites(), (std::vector<SatelliteInView>{{7, 10, 0, 10, 10}}));
}

TEST(NmeaParserTest, LostMiddlePartFailsTheLastAndTheNextFirstPartStartsAgain) {
    NmeaParser parser;
    parser.Parse(GsvPart(1, 1, "07,10,010,10"));
    const std::vector<SatelliteInView> before = parser.Satellites();
    parser.Parse(GsvPart(3, 1, "01,40,083,46"));
    EXPECT_EQ(parser.Status(), ParseStatus::Partial);
    const std::string third = GsvPart(3, 3, "19,50,050,33");
    // Part 3 comes straight after part 1. The sequence fails before any satellite field is read,
    // which is why the index is 0 and no cause is named ahead of it.
    parser.Parse(third);
    EXPECT_EQ(parser.Status(), ParseStatus::BadField);
    EXPECT_EQ(parser.Messages(), (Messages{"chunk ix: 0", "dla sentencji: " + third}));
    EXPECT_EQ(parser.Satellites(), before);

    // The failure leaves no half-open sequence behind: a new first part is accepted at once, and
    // its second part commits both satellites.
    parser.Parse(GsvPart(2, 1, "01,40,083,46"));
    EXPECT_EQ(parser.Status(), ParseStatus::Partial);
    parser.Parse(GsvPart(2, 2, "02,17,308,41"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(parser.Satellites(),
              (std::vector<SatelliteInView>{{1, 46, 0, 40, 83}, {2, 41, 0, 17, 308}}));

    // A part that names another total ends the open sequence as well.
    parser.Parse(GsvPart(3, 1, "01,40,083,46"));
    // Number 2 is what the open sequence waits for; only the total, 4 instead of 3, shows that the
    // part belongs elsewhere.
    const std::string otherTotal = GsvPart(4, 2, "02,17,308,41");
    parser.Parse(otherTotal);
    EXPECT_EQ(parser.Status(), ParseStatus::BadField);
    EXPECT_EQ(parser.Messages(), (Messages{"chunk ix: 0", "dla sentencji: " + otherTotal}));
}

// A one-part GSV sequence of the talker, with the signal field of newer
// receivers when `signal` is not empty.
std::string Sky(const std::string& talker, const std::string& groups,
                const std::string& signal = "") {
    // With a total of 1 each call is a whole sequence and commits at once. The signal is one field
    // more after the groups of four, so an odd field at the end tells it from another satellite.
    return Sentence(talker + "GSV,1,1,04," + groups + (signal.empty() ? "" : "," + signal));
}

TEST(NmeaParserTest, SatellitesOfSeveralSystemsAddUpAndAQuietSystemLeavesAfterARound) {
    NmeaParser parser;
    // GPS in two parts, then GLONASS, then Galileo on two signals, each
    // part ending with its signal.
    parser.Parse(GsvPart(2, 1, "01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45"));
    parser.Parse(GsvPart(2, 2, "19,50,050,33"));
    // Eight fields make two satellites, and the ninth, 1, is the signal.
    parser.Parse(Sky("GL", "65,30,100,40,66,20,200,35", "1"));
    EXPECT_EQ(parser.Status(), ParseStatus::Complete);
    parser.Parse(Sky("GA", "05,60,010,44", "1"));
    parser.Parse(Sky("GA", "05,60,010,30", "7"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    std::vector<int32_t> prns;
    for (const SatelliteInView& v : parser.Satellites()) prns.push_back(v.prn);
    // GLONASS 65 and 66 are its slots 1 and 2.
    EXPECT_EQ(prns, (std::vector<int32_t>{1, 2, 12, 14, 19, 1, 2, 5, 5}));
    // Index 5 is the first entry after the five GPS satellites: systems stand in the order they
    // were first heard, and the number is the slot, 65 - 64 = 1.
    EXPECT_EQ(parser.Satellites()[5], (SatelliteInView{1, 40, 0, 30, 100, GnssSystem::Glonass}));
    EXPECT_EQ(parser.Satellites()[7].system, GnssSystem::Galileo);
    // Galileo 5 is listed twice, once for each signal, with strengths 44 and 30. A second signal
    // adds to the list and does not overwrite the first.
    EXPECT_EQ(parser.Satellites()[8].snr, 30);

    // The next round: GPS again replaces only its own, GLONASS sends
    // nothing, and Galileo's second signal is gone too.
    parser.Parse(GsvPart(1, 1, "07,10,010,10"));
    parser.Parse(Sky("GA", "05,61,011,45", "1"));
    prns.clear();
    for (const SatelliteInView& v : parser.Satellites()) prns.push_back(v.prn);
    // GLONASS and the second Galileo signal stay for now, as they were heard in the round before;
    // one silent round is allowed so that the list does not flicker.
    EXPECT_EQ(prns, (std::vector<int32_t>{7, 1, 2, 5, 5}));
    // A third round drops what the second did not hear.
    parser.Parse(GsvPart(1, 1, "07,10,010,11"));
    prns.clear();
    for (const SatelliteInView& v : parser.Satellites()) prns.push_back(v.prn);
    // The GPS sequence that opens the third round removes what was silent for the whole second
    // round: both GLONASS satellites and one of the two Galileo entries. The other was heard in
    // round two and stays.
    EXPECT_EQ(prns, (std::vector<int32_t>{7, 5}));
    // From then on only GPS speaks: each sequence replaces the last, as it
    // always did.
    parser.Parse(GsvPart(1, 1, "08,10,010,11"));
    // Galileo was silent in the third round, so it leaves now and GPS stands alone.
    EXPECT_EQ(parser.Satellites(), (std::vector<SatelliteInView>{{8, 11, 0, 10, 10}}));
}

TEST(NmeaParserTest, GsaSentencesInARowAddUpTheirSatellitesAndAnyOtherSentenceEndsTheRun) {
    NmeaParser parser;
    parser.Parse(Sentence("GNGSA,A,3,04,05,09,,,,,,,,,,1.8,1.0,1.5"));
    // The 2 after the three dilutions is the system id for GLONASS, so 65 and 66 become 1 and 2.
    // The sentence before has no id, and its numbers are placed by their range.
    parser.Parse(Sentence("GNGSA,A,3,65,66,,,,,,,,,,,1.8,1.0,1.5,2"));
    ASSERT_EQ(parser.Status(), ParseStatus::Complete);
    EXPECT_EQ(parser.UsedSatellites(), (std::vector<SatelliteKey>{{GnssSystem::Gps, 4},
                                                                  {GnssSystem::Gps, 5},
                                                                  {GnssSystem::Gps, 9},
                                                                  {GnssSystem::Glonass, 1},
                                                                  {GnssSystem::Glonass, 2}}));
    EXPECT_EQ(parser.Fix().dilution, 1);
    // The GGA closes the run, so the next GSA starts a new list holding only 7. Without it the 7
    // would be added to the five satellites before.
    parser.Parse(Sentence(kGgaBody));
    parser.Parse(Sentence("GPGSA,A,3,07,,,,,,,,,,,,2.5,1.3,2.1"));
    EXPECT_EQ(UsedGps(parser), (std::vector<int32_t>{7}));
    // A run never grows without end: a stream of nothing but GSA starts
    // over once it holds more than any sky.
    for (int i = 0; i < 40; ++i)
        parser.Parse(Sentence("GNGSA,A,3,01,02,03,04,05,06,07,08,09,10,11,12,1.0,1.0,1.0"));
    // If each sentence were simply added, 40 x 12 = 480 entries would pile up.
    EXPECT_LE(parser.UsedSatellites().size(), 96u);
}

// Each satellite number is read as its talker, its GSA system id or, where
// neither tells, its range has it: the same number 11 is a different
// satellite in each system.
TEST(NmeaParserTest, SatelliteNumbersAreTakenWithinTheirSystem) {
    struct Case {
        std::string sentence;
        SatelliteKey key;
    };
    // The sentence numbers are shifted into each system's own count: SBAS adds 87 (33 gives 120),
    // GLONASS takes away 64 (70 gives 6), QZSS 192 (194 gives 2), BeiDou 200 (211 gives 11) and
    // Galileo 300 (311 gives 11). Numbers already within the system stay as they are, such as 45
    // from talker GB. Talker GN names no system, so there the system id decides or, without one,
    // the range.
    const Case cases[] = {
        {Sky("GP", "11,40,083,46"), {GnssSystem::Gps, 11}},
        {Sky("GP", "33,40,083,46"), {GnssSystem::Sbas, 120}},
        {Sky("GP", "50,40,083,46"), {GnssSystem::Sbas, 137}},
        {Sky("GP", "70,40,083,46"), {GnssSystem::Glonass, 6}},
        {Sky("GP", "194,40,083,46"), {GnssSystem::Qzss, 2}},
        {Sky("GL", "75,40,083,46", "1"), {GnssSystem::Glonass, 11}},
        {Sky("GA", "11,40,083,46", "7"), {GnssSystem::Galileo, 11}},
        {Sky("GB", "11,40,083,46"), {GnssSystem::BeiDou, 11}},
        {Sky("BD", "211,40,083,46"), {GnssSystem::BeiDou, 11}},
        {Sky("GB", "45,40,083,46"), {GnssSystem::BeiDou, 45}},
        {Sky("GQ", "02,40,083,46"), {GnssSystem::Qzss, 2}},
        {Sky("GN", "311,40,083,46"), {GnssSystem::Galileo, 11}},
        {Sentence("GNGSA,A,3,11,,,,,,,,,,,,1.8,1.0,1.5"), {GnssSystem::Gps, 11}},
        {Sentence("GNGSA,A,3,75,,,,,,,,,,,,1.8,1.0,1.5"), {GnssSystem::Glonass, 11}},
        {Sentence("GNGSA,A,3,75,,,,,,,,,,,,1.8,1.0,1.5,2"), {GnssSystem::Glonass, 11}},
        {Sentence("GNGSA,A,3,11,,,,,,,,,,,,1.8,1.0,1.5,3"), {GnssSystem::Galileo, 11}},
        {Sentence("GNGSA,A,3,11,,,,,,,,,,,,1.8,1.0,1.5,4"), {GnssSystem::BeiDou, 11}},
        {Sentence("GNGSA,A,3,02,,,,,,,,,,,,1.8,1.0,1.5,5"), {GnssSystem::Qzss, 2}},
        {Sentence("GNGSA,A,3,40,,,,,,,,,,,,1.8,1.0,1.5,1"), {GnssSystem::Sbas, 127}},
        {Sentence("BDGSA,A,3,11,,,,,,,,,,,,1.8,1.0,1.5"), {GnssSystem::BeiDou, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        NmeaParser parser;
        parser.Parse(c.sentence);
        ASSERT_EQ(parser.Status(), ParseStatus::Complete);
        // The two kinds commit to different lists: GSA to the used satellites, GSV to those in
        // view.
        if (parser.Type() == SentenceType::Gsa) {
            EXPECT_EQ(parser.UsedSatellites(), std::vector<SatelliteKey>{c.key});
        } else {
            // ASSERT guards the two reads of element 0 below, which would be out of range on an
            // empty list.
            ASSERT_EQ(parser.Satellites().size(), 1u);
            EXPECT_EQ(parser.Satellites()[0].system, c.key.system);
            EXPECT_EQ(parser.Satellites()[0].prn, c.key.number);
        }
    }
}

// The longitude is checked beside the quality because the two can part: a case may keep its
// quality and lose its position, or the reverse.
struct QualityCase {
    const char* name;
    std::vector<std::string> sentences;
    int32_t quality;
    int32_t longitude;
};

TEST(NmeaParserTest, AnRmcWithStatusAGivesAFixWhenNoGgaWithAPositionCameForItsSecond) {
    const std::string gga = Sentence(kGgaBody);
    const std::string rmc = Sentence(kRmcBody);
    const std::string emptyGga = Sentence("GPGGA,123519,,,,,0,00,,,M,,M,,");
    const std::string badGga = "$" + std::string(kGgaBody) + "*00";
    const std::string voidRmc = Sentence("GPRMC,123520,V,,,,,,,230394,,");
    // This one is a second before the RMC, so it shows that the quality of the last GGA can
    // outlive its own second.
    const std::string differential =
        Sentence("GPGGA,123518,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,");
    // Unlike emptyGga it has a position, and that alone makes its quality 0 count against an RMC
    // of the same second.
    const std::string noFixGga = Sentence("GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,");
    const std::string staleGga = Sentence("GPGGA,123520,,,,,1,08,0.9,,M,,M,,");
    // A GGA with a position settles the quality for its second: noFixGga and rmc, both of
    // 12:35:19, give 0, while emptyGga and rmc give 1 from status A. A better quality is not
    // lowered, so 2 from 12:35:18 survives the RMC a second later. Position and quality are
    // committed apart: rmc followed by emptyGga keeps quality 1 but loses its longitude, and
    // status V does the opposite. Status V on a new parser leaves -1, the value before any quality
    // has come.
    const std::vector<QualityCase> cases = {
        {"GGA and RMC", {gga, rmc}, 1, kLongitude},
        {"RMC alone", {rmc}, 1, kLongitude},
        {"GGA without a position", {emptyGga, rmc}, 1, kLongitude},
        {"RMC before a GGA without a position", {rmc, emptyGga}, 1, kGpsUnknown},
        {"GGA that fails its checksum", {badGga, rmc}, 1, kLongitude},
        {"combined systems",
         {Sentence("GNGGA,123519,,,,,0,00,,,M,,M,,"),
          Sentence("GN" + std::string(kRmcBody.substr(2)))},
         1,
         kLongitude},
        {"GGA of the same second says no fix", {noFixGga, rmc}, 0, kLongitude},
        {"a differential fix stays differential", {differential, rmc}, 2, kLongitude},
        {"RMC fix taken back by status V", {emptyGga, rmc, voidRmc}, 0, kLongitude},
        {"status V a second after GGA ends the fix", {gga, voidRmc}, 0, kLongitude},
        {"status V leaves the quality of GGA of its second",
         {Sentence("GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), voidRmc},
         1,
         kLongitude},
        {"status V without a time ends the fix",
         {gga, Sentence("GPRMC,,V,,,,,,,230394,,")},
         0,
         kLongitude},
        {"RMC with status V alone", {voidRmc}, -1, kGpsUnknown},
        {"a GGA with a position takes over", {emptyGga, rmc, noFixGga}, 0, kLongitude},
        // A receiver losing its fix may keep writing quality 1 beside empty
        // coordinates: that is no fix, also after a fix.
        {"GGA of quality 1 without a position", {staleGga}, 0, kGpsUnknown},
        {"GGA of quality 1 without a position after a fix", {gga, staleGga}, 0, kGpsUnknown},
        {"RMC fix beside a GGA of quality 1 without a position", {rmc, staleGga}, 1, kGpsUnknown},
    };
    for (const QualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        NmeaParser parser;
        // One parser takes the whole list in order, since the order is what sets several of these
        // cases apart.
        for (const std::string& s : c.sentences) parser.Parse(s);
        EXPECT_EQ(parser.Fix().fixQuality, c.quality);
        EXPECT_EQ(parser.Fix().longitude, c.longitude);
    }
}

// Each overload adds its own word, so the string shows both which handler ran and in what order. A
// parser whose Accept called the wrong overload would leave the wrong word.
class RecordingVisitor : public SentenceVisitor {
public:
    void Visit(NmeaParser&) override { seen += "nmea "; }
    void Visit(FramedNmeaParser&) override { seen += "framed "; }
    void Visit(CaretSentenceParser&) override { seen += "caret "; }
    std::string seen;
};

TEST(NmeaParserTest, AcceptHandsEachParserToItsOwnVisitorHandler) {
    NmeaParser nmea;
    FramedNmeaParser framed;
    CaretSentenceParser caret;
    RecordingVisitor visitor;
    EXPECT_EQ(nmea.Accept(visitor), 1);
    EXPECT_EQ(framed.Accept(visitor), 1);
    EXPECT_EQ(caret.Accept(visitor), 1);
    EXPECT_EQ(visitor.seen, "nmea framed caret ");
    // This is the ending to cut off before Parse is called: a sentence that still has it gets
    // BadChecksum, as the '*' is then too far from the end.
    EXPECT_EQ(nmea.GetTerminator(), "\r\n");
    EXPECT_EQ(nmea.GetMaxLength(), 150);
}

}  // namespace

namespace {

TEST(NmeaParserTest, AGeneratedDriveParsesSentenceBySentence) {
    // Two minutes: 120 x 7 sentences, of which the first two GSV parts of
    // every second are partial.
    const std::vector<std::string> sentences = SplitString(NmeaDrive(120), "\r\n");
    // The drive ends with a terminator, so the split yields one empty piece after the 840
    // sentences. The loop stops before it, as an empty sentence would get status Empty.
    ASSERT_EQ(sentences.size(), 120u * 7 + 1);
    ASSERT_EQ(sentences.back(), "");
    NmeaParser parser;
    int complete = 0;
    int partial = 0;
    int32_t lastLatitude = kGpsUnknown;
    for (size_t i = 0; i + 1 < sentences.size(); ++i) {
        parser.Parse(sentences[i]);
        SCOPED_TRACE(sentences[i]);
        ASSERT_TRUE(parser.Messages().empty());
        // The comparison adds 1 or 0. Any other status adds to neither sum and shows up in the
        // totals at the end.
        complete += parser.Status() == ParseStatus::Complete;
        partial += parser.Status() == ParseStatus::Partial;
        if (parser.Type() == SentenceType::Gga) {
            // At most 130 km/h: 36 m a second, 0.00033 degrees of latitude.
            if (lastLatitude != kGpsUnknown) {
                // Positions are in millionths of a degree, so 0.00033 degrees is 330. The first
                // GGA has nothing to be compared with, hence the check for an unknown value.
                EXPECT_LE(std::abs(parser.Fix().latitude - lastLatitude), 330);
            }
            lastLatitude = parser.Fix().latitude;
        }
        // By the time VTG comes, the GSV parts and the GSA of the same second must have been
        // committed: three parts of four satellites make the 12, even in the very first second.
        if (parser.Type() == SentenceType::Vtg) {
            EXPECT_EQ(parser.Satellites().size(), 12u);
            EXPECT_EQ(parser.UsedSatellites().size(), 8u);
            EXPECT_GE(parser.Fix().speedKmh, 0);
            EXPECT_LE(parser.Fix().speedKmh, 130);
        }
    }
    // 600 and 240 make 840, the number of sentences fed in, so none ended with any other status.
    EXPECT_EQ(complete, 120 * 5);
    EXPECT_EQ(partial, 120 * 2);
    // 08:00:00 plus 119 seconds.
    EXPECT_EQ(parser.Fix().hour, 8);
    // 119 seconds are 1 minute and 59 seconds, which makes the last fix 08:01:59.
    EXPECT_EQ(parser.Fix().minute, 1);
    EXPECT_EQ(parser.Fix().second, 59);
    EXPECT_EQ(parser.Fix().year, 2026);
}

}  // namespace
