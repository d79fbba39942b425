/*
 * Pins the conversions between text and numbers, along with a few string helpers, mostly through
 * tables of input and expected result. The parsers report success through a flag and give 0 for
 * text they refuse, except the degree parser, which has no flag. They differ on purpose in what
 * they accept: white space, prefixes and overflow are handled differently by the integer, decimal
 * and hexadecimal ones. The degree formatter and parser are also run against each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/NumberText.h"

namespace {

struct IntCase {
    const char* text;
    bool ok;
    int64_t value;
};

// White space is skipped wherever it stands, so a text of blanks counts as 0 while an empty one
// fails. A minus is accepted only ahead of the digits and a plus not at all. Length alone is no
// reason to refuse: leading zeros may exceed the digits an int can hold.
TEST(NumberTextTest, ParseInt) {
    const IntCase cases[] = {
        {"0", true, 0},
        {" -42", true, -42},
        {"4 2", true, 42},  // inner white space is ignored
        {"42\r\n", true, 42},
        {"   ", true, 0},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483648LL},
        {"00000000000000000000012", true, 12},
        {"", false, 0},
        {"4-2", false, 0},
        {"42-", false, 0},
        {"+5", false, 0},
        {"12a", false, 0},
        {"0x10", false, 0},
        {"1\xC2\xB2", false, 0},  // superscript two
        // Beyond 32 bits: refused, never wrapped.
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967296", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The flag starts out wrong, so a parser that forgets to set it fails the check.
        bool ok = !c.ok;
        EXPECT_EQ(ParseInt(c.text, &ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
    EXPECT_EQ(ParseInt("17"), 17);  // the flag may be left out
}

// Same rules with 64-bit limits: 4294967296, refused above, is valid here. 18446744073709551616 is
// 2 to the 64th and would wrap to a plausible 0, so the flag must tell the two apart.
TEST(NumberTextTest, ParseInt64) {
    const IntCase cases[] = {
        {"4294967296", true, 4294967296LL},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"18446744073709551616", false, 0},
        {"1 2", true, 12},
        {"x", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(ParseInt64(c.text, &ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
}

// Stricter than the integer parsers: no white space and no exponent. The digits before and after
// the point are limited separately, since 123456789.123456789 passes although its 18 digits
// together exceed 31 bits. 0.12345678901 fails because 12345678901 is above 2147483647.
TEST(NumberTextTest, ParseDouble) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"-1.25", true, -1.25},
        {"1.", true, 1.0},
        {".5", true, 0.5},
        {"52.2297", true, 52.2297},
        {"0.000001", true, 0.000001},
        {"123456789.123456789", true, 123456789.123456789},
        {"1.50000000000000", true, 1.5},  // closing zeros do not count as digits
        {"000000000000042", true, 42},
        {"", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1e3", false, 0},
        {"1.2.3", false, 0},
        {"+1", false, 0},
        {"1-", false, 0},
        {"1,5", false, 0},
        // More than fits the 31-bit accumulators: refused, never wrapped.
        {"4294967296", false, 0},
        {"0.12345678901", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(ParseDouble(c.text, &ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        // The second overload returns the flag and delivers the value by reference; what it leaves
        // there after a failure is not pinned.
        double out = -7;
        EXPECT_EQ(ParseDouble(c.text, out), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(out, c.value);
        }
    }
    bool ok = false;
    EXPECT_FLOAT_EQ(ParseFloat("2.5", &ok), 2.5f);
    EXPECT_TRUE(ok);
}

// White space may lead but not follow, and the prefix may be 0x or #x in either case. Too many
// digits are no error, unlike in the decimal parsers: the ninth digit pushes the first one out, so
// 123456789 gives 0x23456789.
TEST(NumberTextTest, ParseHex) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"0xff", true, 0xFF},
        {"#X1F", true, 0x1F},
        {"  1f", true, 0x1F},
        {"FFFFFFFF", true, 0xFFFFFFFFu},
        {"123456789", true, 0x23456789},  // last eight count
        {"FF ", false, 0},
        {"", false, 0},
        {"0xG1", false, 0},
        {"0XaBc", true, 0xABC},
        {"\xC3\xA9" "1", false, 0},  // a letter beyond ASCII is no digit in either case
        {"-1", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(ParseHex(c.text, &ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
}

// Minutes and seconds add to the size of the angle before the sign applies: -52 degrees 30 minutes
// is -52.5, not -51.5. For -0 degrees the sign has to come from the text, as an integer 0 cannot
// carry it. Unusable text gives 0 with nothing to tell it from a real 0.
TEST(NumberTextTest, ParseDegMinSec) {
    const std::pair<const char*, double> cases[] = {
        {"52\u00b030'", 52.5},
        {"52\u00b013'55.6\"", 52 + (13 + 55.6 / 60) / 60},
        {"21.01", 21.01},
        {"-21.01", -21.01},
        {"-52\u00b030'", -52.5},  // the sign is kept
        {"-0\u00b030'", -0.5},
        {"-1\u00b030'36\"", -(1 + (30 + 36 / 60.0) / 60)},
        {"52\u00b0", 52},
        {"52\u00b030", 52.5},      // minutes without their mark
        {"52\u00b0 30'", 52.5},    // from the first digit on
        {"52\u00b03 0'", 52},      // malformed minutes count as 0
        {"52\u00b030'x\"", 52.5},  // seconds without digits count as 0
        {"abc", 0},
        {"", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_NEAR(ParseDegMinSec(text), value, 1e-12) << text;
    }
}

TEST(NumberTextTest, IntegerAndDoubleToString) {
    EXPECT_EQ(IntToString(0), "0");
    // Written as a difference because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(HexToString(255), "ff");
    EXPECT_EQ(HexToString(-1), "ffffffff");
    EXPECT_EQ(DoubleToString(0), "0.000000");
    EXPECT_EQ(DoubleToString(-1.25), "-1.250000");
    EXPECT_EQ(DoubleToString(52.2297), "52.229700");
    EXPECT_EQ(DoubleToString(0.0000015), "0.000002");  // rounded like "%f"
    // Beyond the 64-bit integer range, so the whole part cannot be printed by way of an int64_t.
    EXPECT_EQ(DoubleToString(1e20), "100000000000000000000.000000");
}

// Style 1 gives degrees and minutes, style 2 adds seconds, and 0 and 3 give plain degrees. For
// 52.2297 in style 2, 0.2297 * 60 = 13.782 minutes and 0.782 * 60 = 46.92 seconds. Values that are
// not finite have no minutes to split off, so they come out plain in the other styles too.
TEST(NumberTextTest, FormatDegrees) {
    struct Case {
        double value;
        int style;
        const char* text;
    };
    const Case cases[] = {
        {52.5, 1, "52\u00b030.0000'"},      {52.5, 2, "52\u00b030'0.0\""},
        {-1.5, 1, "-1\u00b030.0000'"},      {1.0925, 1, "1\u00b05.5500'"},
        {52.2297, 2, "52\u00b013'46.92\""}, {52.25 + 15.0 / 3600, 2, "52\u00b015'15.0\""},
        {-0.5, 1, "-0\u00b030.0000'"},  // sign kept below one degree
        {-0.5, 2, "-0\u00b030'0.0\""},      {52.5, 0, "52.500000\u00b0"},
        {-0.5, 3, "-0.500000\u00b0"},       {std::nan(""), 1, "nan\u00b0"},
        {-HUGE_VAL, 2, "-inf\u00b0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDegrees(c.value, c.style), c.text) << c.value << " style " << c.style;
    }
}

// The tolerances cover the rounding in the text: six decimals of a degree are off by at most
// 0.0000005, within the 1e-6 allowed for style 0.
TEST(NumberTextTest, FormattedDegreesReadBack) {
    for (double value : {52.5, -52.5, -0.25, 0.125, 21.0125, -179.75}) {
        EXPECT_NEAR(ParseDegMinSec(FormatDegrees(value, 1)), value, 1e-4) << value;
        EXPECT_NEAR(ParseDegMinSec(FormatDegrees(value, 2)), value, 1e-4) << value;
        EXPECT_NEAR(ParseDegMinSec(FormatDegrees(value, 0)), value, 1e-6) << value;
    }
}

// A text with n separators gives n + 1 pieces, empty ones included, but an empty text gives none.
// The separator is matched as a whole, so "\r\n" cuts once.
TEST(NumberTextTest, SplitString) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* separator;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a;b;", ";", {"a", "b", ""}},
        {";a", ";", {"", "a"}},
        {"abc", ";", {"abc"}},
        {"", ";", {}},
        {";", ";", {"", ""}},
        {"a;;b", ";", {"a", "", "b"}},
        {"1, 2, 3", ", ", {"1", "2", "3"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitString(c.text, c.separator), c.pieces) << '"' << c.text << '"';
    }
}

TEST(NumberTextTest, ReplaceCharAndStripLeadingMarker) {
    std::string path = "a/b/c";
    ReplaceChar(path, '/', '\\');
    EXPECT_EQ(path, "a\\b\\c");

    struct Case {
        const char* before;
        int removed;
        const char* after;
    };
    // The marker counts only as first or second character, and whatever precedes it goes too. The
    // result is a yes or no, not a length: "1*name" loses two characters and returns 1.
    const Case cases[] = {
        {"*name", 1, "name"}, {"1*name", 1, "name"}, {"name", 0, "name"},
        {"ab*", 0, "ab*"},    {"", 0, ""},           {"*", 1, ""},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(StripLeadingMarker('*', text), c.removed) << c.before;
        EXPECT_EQ(text, c.after) << c.before;
    }
}

}  // namespace
