/*
 * Checks the reading and writing of POI lines in a versioned text format whose fields are
 * separated by semicolons. A header line is parsed first, because its minor version decides
 * whether the texts in the data lines carry percent escapes. The tables pair a line with the
 * result expected of it, and the last test sends one POI through the writer and back through both
 * parsers.
 */
#include <gtest/gtest.h>

#include <string>

#include "search/PoiCsv.h"

namespace {

using poicsv::Header;
using poicsv::Poi;

// Takes the place of a parsed header, so that the rules for data lines can be tested alone;
// escapes count from minor version 1 on.
Header Version(int minor) {
    Header h;
    h.major = 6;
    h.minor = minor;
    h.escaped = minor >= 1;
    return h;
}

}  // namespace

// 4.512.0 combines to 0x40000 | 0x20000 = 0x60000, the same number as 6.0.0, yet its lines count
// as escaped and those of 6.0.0 do not. The combined number alone therefore cannot decide about
// escapes.
TEST(PoiCsvTest, HeadersAreTakenByTheCombinedVersionNumber) {
    const struct {
        const char* name;
        std::string line;
        int code;
        // Compared only when the code is kHeaderOk.
        bool escaped;
    } cases[] = {
        {"ours", "# Trovika poi interchange format 6.1.0", poicsv::kHeaderOk, true},
        {"plain", "# Trovika poi interchange format 6.0.0\r", poicsv::kHeaderOk, false},
        {"later minor", "# Trovika poi interchange format 6.9.1", poicsv::kHeaderOk, true},
        {"byte-order mark", "\xEF\xBB\xBF# Trovika poi interchange format 6.0.2", poicsv::kHeaderOk,
         false},
        {"major 7", "# Trovika poi interchange format 7.0.0", poicsv::kWrongVersion, false},
        // 4.512.0 gives major 6 in the combined number: (4 << 16) | (512 << 8).
        {"minor carries", "# Trovika poi interchange format 4.512.0", poicsv::kHeaderOk, true},
        {"two numbers", "# Trovika poi interchange format 6.0", poicsv::kNotAHeader, false},
        {"other text", "# Other poi interchange format 6.0.0", poicsv::kNotAHeader, false},
        {"short", "# T", poicsv::kNotAHeader, false},
        {"data line", "1;2;3;\"a\";\"b\";\"c\";4;5", poicsv::kNotAHeader, false},
        {"too long", "# Trovika poi interchange format 6.0.0" + std::string(300, ' '),
         poicsv::kNotAHeader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Header h;
        EXPECT_EQ(poicsv::ParseHeader(c.line, h), c.code);
        if (c.code == poicsv::kHeaderOk) {
            EXPECT_EQ(h.escaped, c.escaped);
        }
    }
}

// The "empty piece" row has the right seven separators, so it is refused for its empty field. The
// 6.0 line over 303 bytes holds three texts of 100 bytes, each allowed by itself, so the length of
// the whole refuses it. 6.1 lines may be longer: the row with 100 escaped semicolons is 321 bytes
// long and accepted.
TEST(PoiCsvTest, DataLinesFollowTheFieldRules) {
    const std::string hundred(100, 'n');
    const struct {
        const char* name;
        int minor;
        std::string line;
        bool ok;
        std::string text;  // the name when ok
    } cases[] = {
        {"plain", 0, "23;231;5;\"Cam\";\"\";\"50\";-1234567;5000000", true, "Cam"},
        {"CR LF end", 0, "23;231;5;\"Cam\";\"\";\"50\";1;2\r", true, "Cam"},
        {"six separators", 0, "23;231;5;\"Cam\";\"\";1;2", false, ""},
        {"eight separators", 0, "23;231;5;\"Cam\";\"\";\"\";\"\";1;2", false, ""},
        {"empty piece", 0, "23;;231;5;\"Cam\";\"\";1;2", false, ""},
        {"zero id", 0, "23;231;0;\"Cam\";\"\";\"\";1;2", false, ""},
        {"id with letters", 0, "23x;231;5;\"Cam\";\"\";\"\";1;2", false, ""},
        {"x beyond int32", 0, "23;231;5;\"Cam\";\"\";\"\";2147483648;2", false, ""},
        {"one-byte field", 0, "23;231;5;\";\"\";\"\";1;2", false, ""},
        {"100-byte text", 0, "23;231;5;\"" + hundred + "\";\"\";\"\";1;2", true, hundred},
        {"101-byte text", 0, "23;231;5;\"" + hundred + "n\";\"\";\"\";1;2", false, ""},
        {"6.0 keeps percent", 0, "23;231;5;\"a%3Bb\";\"\";\"\";1;2", true, "a%3Bb"},
        {"6.1 decodes", 1, "23;231;5;\"a%3Bb%25\";\"\";\"\";1;2", true, "a;b%"},
        {"6.1 bad escape", 1, "23;231;5;\"a%3\";\"\";\"\";1;2", false, ""},
        {"6.1 bad hex", 1, "23;231;5;\"a%G0\";\"\";\"\";1;2", false, ""},
        // Limits count decoded bytes: 100 escaped ";" are 300 bytes in the line.
        {"6.1 decoded limit", 1,
         "23;231;5;\"" + poicsv::EscapeText(std::string(100, ';')) + "\";\"\";\"\";1;2", true,
         std::string(100, ';')},
        {"6.0 line over 303", 0,
         "23;231;5;\"" + hundred + "\";\"" + hundred + "\";\"" + hundred + "\";1;12345678", false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Poi poi;
        // A wrong result ends the whole test here, so the rows after it are not run.
        ASSERT_EQ(poicsv::ParseLine(c.line, Version(c.minor), poi), c.ok);
        if (c.ok) {
            EXPECT_EQ(poi.name, c.text);
        }
    }
}

TEST(PoiCsvTest, WrittenLinesReadBackByteForByte) {
    Poi poi;
    poi.category = 5;
    poi.subcategory = 51;
    poi.brand = 7;
    poi.name = "Bar \"Zum ;\"\r\n100%";
    poi.address = "3;Springfield;Main Street;12b";
    poi.information = "\xC5\xBC\xC3\xB3\xC5\x82w;";
    poi.x = -1;
    poi.y = -9000000;
    const std::string line = poicsv::FormatLine(poi);
    EXPECT_EQ(line,
              "5;51;7;\"Bar \"Zum %3B\"%0D%0A100%25\";\"3%3BSpringfield%3BMain Street%3B12b\";"
              "\"\xC5\xBC\xC3\xB3\xC5\x82w%3B\";-1;-9000000\n");
    Header h;
    const std::string header = poicsv::WrittenHeader();
    ASSERT_EQ(header.back(), '\n');
    // The header filled here is the one ParseLine uses below, so the two written parts must agree:
    // under a 6.0 header the name would come back with %3B in it.
    ASSERT_EQ(poicsv::ParseHeader(std::string_view(header).substr(0, header.size() - 1), h),
              poicsv::kHeaderOk);
    Poi back;
    ASSERT_TRUE(poicsv::ParseLine(std::string_view(line).substr(0, line.size() - 1), h, back));
    EXPECT_EQ(back.name, poi.name);
    EXPECT_EQ(back.address, poi.address);
    EXPECT_EQ(back.information, poi.information);
    EXPECT_EQ(back.x, poi.x);
    EXPECT_EQ(back.y, poi.y);
}
