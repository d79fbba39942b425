/*
 * Checks how search text is normalised and how strings are trimmed and shortened. Normalising
 * upper-cases, turns accented letters into plain Latin ones and folds runs of separators and
 * spaces into one space; an invalid UTF-8 byte is reported by its index through the third
 * argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/SearchText.h"

namespace {

TEST(SearchText, NormalisedTextIsUpperLatinWithSingleSpaces) {
    const struct {
        const char* text;
        const char* separators;
        const char* expected;
        ptrdiff_t invalid;
    } cases[] = {
        {"  a--b  ", "-", "A B", -1},
        {"", "-", "", -1},
        {"   ", "", "", -1},
        {"rue\tde la  paix", "\t", "RUE DE LA PAIX", -1},
        {"\xC3\xA9tienne/saint", "/", "ETIENNE SAINT", -1},  // accents resolved
        {"k\xC3\xB6ln", "", "KOLN", -1},
        {"ab\xFF"
         "cd",
         "", nullptr, 2},  // the invalid byte's index
        {"--", "-", "", -1},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", " ", "LODZ", -1},
        {"  nowe   miasto ", " ", "NOWE MIASTO", -1},
        {"Bielsko-Bia\xC5\x82" "a", " -", "BIELSKO BIALA", -1},
        {"Bielsko-Bia\xC5\x82" "a", " ", "BIELSKO-BIALA", -1},  // not a separator here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is no case's answer, so the call must write the argument itself, with -1 for valid
        // text.
        ptrdiff_t invalid = 99;
        const std::string got = NormaliseSearchText(c.text, c.separators, invalid);
        EXPECT_EQ(invalid, c.invalid);
        // For invalid text the returned string is left open, apart from the check for double
        // spaces below.
        if (c.expected) {
            EXPECT_EQ(got, c.expected);
        }
        EXPECT_EQ(got.find("  "), std::string::npos);
    }
}

TEST(SearchText, TrimAndCut) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta "), "\ta");  // only ' ' is trimmed
    EXPECT_EQ(TrimSpaces("    "), "");
    const struct {
        const char* name;
        int32_t count;
        const char* expected;
    } cuts[] = {
        {"A4", 1, "4"},
        {"A4", 0, "A4"},
        {"A4", -3, "A4"},
        {"A4", 2, ""},
        {"A4", 1000, ""},
        {"\xC3\x84"
         "12",
         1, "12"},  // a character, not a byte
    };
    // Zero and negative counts leave the string whole, and counts past its end give an empty one.
    for (const auto& c : cuts) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        EXPECT_EQ(CutFirstChars(c.name, c.count), c.expected);
    }
}

}  // namespace
