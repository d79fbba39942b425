#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/TextEncoding.h"

namespace {

// Bytes from a text of hex pairs: "C5 41" -> "\xC5\x41".
std::string Bytes(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == ' ') continue;
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        ++i;
    }
    return out;
}

const std::u16string kWideRecodeError = u"recode error";
const std::u16string kWideInvalidCodepage = u"invalid codepage";

struct Utf8ToWideCase {
    const char* name;
    const char* utf8Hex;
    std::u16string wide;
};

TEST(TextEncodingTest, Utf8ToWide) {
    const Utf8ToWideCase cases[] = {
        {"empty", "", u""},
        {"Gdansk", "47 64 61 C5 84 73 6B", u"Gda\u0144sk"},
        {"emoji becomes a surrogate pair", "F0 9F 98 80", u"\xD83D\xDE00"},
        {"smallest two-byte form", "C2 80", u"\u0080"},
        {"smallest three-byte form", "E0 A0 80", u"\u0800"},
        {"last before the surrogates", "ED 9F BF", u"\uD7FF"},
        {"first after the surrogates", "EE 80 80", u"\uE000"},
        {"last code point", "F4 8F BF BF", u"\xDBFF\xDFFF"},
        {"wrong continuation byte is replaced, both bytes used", "C5 41 42",
         u"\uFFFD"
         u"B"},
        {"beyond U+10FFFF is replaced", "F4 90 80 80 41",
         u"\uFFFD"
         u"A"},
        {"cut off at the end", "61 62 C5", kWideRecodeError},
        {"stray continuation byte", "61 80 62", kWideRecodeError},
        {"byte FE", "61 FE", kWideRecodeError},
        {"byte FF", "FF", kWideRecodeError},
        {"failure marker U+FFFE", "61 EF BF BE", kWideRecodeError},
        {"overlong slash", "C0 AF", kWideRecodeError},
        {"overlong NUL", "C0 80", kWideRecodeError},
        {"overlong three-byte", "E0 80 AF", kWideRecodeError},
        {"overlong four-byte", "F0 80 80 AF", kWideRecodeError},
        {"encoded high surrogate", "ED A0 80", kWideRecodeError},
        {"encoded low surrogate", "61 ED BF BF", kWideRecodeError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(Bytes(c.utf8Hex)), c.wide) << c.name;
    }
}

struct WideToUtf8Case {
    const char* name;
    std::u16string wide;
    std::string utf8;
};

TEST(TextEncodingTest, WideToUtf8) {
    const WideToUtf8Case cases[] = {
        {"empty", u"", ""},
        {"Gdansk", u"Gda\u0144sk", Bytes("47 64 61 C5 84 73 6B")},
        {"surrogate pair", u"\xD83D\xDE00", Bytes("F0 9F 98 80")},
        {"lone high surrogate",
         u"\xD800"
         u"A",
         Bytes("ED A0 80 41")},
        {"lone low surrogate", u"\xDC00", Bytes("ED B0 80")},
        {"high surrogate cut off at the end", u"A\xD800", kRecodeError},
        {"failure marker U+FFFE", u"a\uFFFE", kRecodeError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.name;
    }
}

// Malformed sequences between runs of ASCII longer than a word, on either
// side and at either end: the same answers as alone, the runs passed through.
TEST(TextEncodingTest, MalformedSequencesInsideAsciiRuns) {
    const std::string run = "0123456789abc";  // 13 bytes: a word and a tail
    const std::u16string wideRun = u"0123456789abc";
    struct Narrow {
        const char* hex;
        std::u16string wide;  // empty: recode error
    };
    const Narrow narrow[] = {
        {"C5 41", u"\uFFFD"},
        {"C5", u""},
        {"80", u""},
        {"FE", u""},
        {"FF", u""},
        {"EF BF BE", u""},
        {"C0 AF", u""},
        {"ED A0 80", u""},
        {"F4 90 80 80", u"\uFFFD"},
        {"E0 A0 80", u"\u0800"},
        {"7F", u"\u007F"},
    };
    for (const Narrow& c : narrow) {
        SCOPED_TRACE(c.hex);
        const std::string bytes = Bytes(c.hex);
        const bool cutAtEnd = bytes == "\xC5";  // complete only when something follows
        for (const auto& [before, after] :
             {std::pair{run, run}, {run, std::string()}, {std::string(), run}}) {
            std::u16string want = kWideRecodeError;
            if (!c.wide.empty() && !(cutAtEnd && after.empty())) {
                want = std::u16string(before.begin(), before.end()) + c.wide +
                       std::u16string(after.begin(), after.end());
            }
            if (cutAtEnd && !after.empty()) {
                want = std::u16string(before.begin(), before.end()) + u"\uFFFD" +
                       std::u16string(after.begin() + 1, after.end());
            }
            EXPECT_EQ(Utf8ToWide(before + bytes + after), want);
        }
    }
    struct Wide {
        const char* name;
        std::u16string wide;
        std::string utf8;  // empty: recode error
        std::string cp1250;
    };
    const Wide wide[] = {
        {"lone high surrogate", u"\xD800", Bytes("ED A0 80"), "?"},
        {"lone low surrogate", u"\xDC00", Bytes("ED B0 80"), "?"},
        {"failure marker", u"\uFFFE", "", ""},
        {"pair", u"\xD83D\xDE00", Bytes("F0 9F 98 80"), "?"},
        {"letters", u"\u0142\u0416", Bytes("C5 82 D0 96"), "\xB3?"},
    };
    for (const Wide& c : wide) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(wideRun + c.wide + wideRun),
                  c.utf8.empty() ? kRecodeError : run + c.utf8 + run);
        EXPECT_EQ(WideToCodePage(wideRun + c.wide + wideRun, 1250),
                  c.cp1250.empty() ? kRecodeError : run + c.cp1250 + run);
    }
    // A high surrogate cut off by the end, after a run.
    EXPECT_EQ(WideToUtf8(wideRun + u"\xD800"), kRecodeError);
    EXPECT_EQ(WideToCodePage(wideRun + u"\xD800", 1250), kRecodeError);
    EXPECT_EQ(CodePageToWide(run + "\xB9\x81" + run, 1250), wideRun + u"\u0105\uFFFD" + wideRun);
}

TEST(TextEncodingTest, ValidTextSurvivesTheRoundTrip) {
    for (const char* text :
         {"", "plain", "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105",
          "\u041c\u043e\u0441\u043a\u0432\u0430", "\u2603\U0001F600\U0010FFFF"}) {
        EXPECT_EQ(WideToUtf8(Utf8ToWide(text)), text);
    }
}

TEST(TextEncodingTest, EncodeUtf8WritesTheShortestForm) {
    struct Case {
        uint32_t cp;
        const char* hex;
    };
    const Case cases[] = {
        {0x00, "00"},
        {0x7F, "7F"},
        {0x80, "C2 80"},
        {0x7FF, "DF BF"},
        {0x800, "E0 A0 80"},
        {0xFFFF, "EF BF BF"},
        {0x10000, "F0 90 80 80"},
        {0x10FFFF, "F4 8F BF BF"},
        {0x200000, "F8 88 80 80 80"},
        {0x7FFFFFFF, "FD BF BF BF BF BF"},
    };
    for (const auto& c : cases) {
        char out[6];
        const int n = EncodeUtf8(c.cp, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), Bytes(c.hex)) << std::hex << c.cp;
    }
    char out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(EncodeUtf8(0x80000000u, out), 0);
    EXPECT_EQ(out[0], 'x');
}

TEST(TextEncodingTest, Utf8SequenceLength) {
    const std::pair<uint8_t, int> cases[] = {
        {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
        {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
    for (const auto& [lead, length] : cases) {
        EXPECT_EQ(Utf8SequenceLength(lead), length) << std::hex << int{lead};
    }
}

TEST(TextEncodingTest, DecodeUtf8SequenceMarkers) {
    const std::string twoByte = Bytes("C5 84");
    EXPECT_EQ(DecodeUtf8Sequence(twoByte.data(), 2), 0x144u);
    EXPECT_EQ(DecodeUtf8Sequence(twoByte.data(), 0), kReplacementCharacter);
    EXPECT_EQ(DecodeUtf8Sequence(twoByte.data(), 7), kReplacementCharacter);
    const std::string fiveByte = Bytes("F8 88 80 80 80");  // U+200000, not Unicode
    EXPECT_EQ(DecodeUtf8Sequence(fiveByte.data(), 5), kReplacementCharacter);
    const std::string overlongFive = Bytes("F8 80 80 80 AF");
    EXPECT_EQ(DecodeUtf8Sequence(overlongFive.data(), 5), kNoCharacter);
}

TEST(TextEncodingTest, NextUtf8CharAdvances) {
    const std::string text = Bytes("80 C5 84 E2 82");
    const char* pos = text.data();
    const char* end = pos + text.size();
    EXPECT_EQ(NextUtf8Char(pos, end), kNoCharacter);  // stray byte: skipped
    EXPECT_EQ(pos - text.data(), 1);
    EXPECT_EQ(NextUtf8Char(pos, end), 0x144u);
    EXPECT_EQ(pos - text.data(), 3);
    EXPECT_EQ(NextUtf8Char(pos, end), kNoCharacter);  // cut off: moves to the end
    EXPECT_EQ(pos, end);
}

TEST(TextEncodingTest, FindInvalidUtf8) {
    const std::pair<const char*, ptrdiff_t> cases[] = {
        {"", -1},         {"61 62 C3", 2},       {"61 C5 84 62", -1},   {"61 80", 1},
        {"61 C5 41", 1},  {"61 62 C0 AF", 2},    {"ED A0 80", 0},       {"F0 9F 98 80 FF", 4},
        {"EF BF BD", -1}, {"61 F4 90 80 80", 1}, {"F8 88 80 80 80", 0},
    };
    for (const auto& [hex, index] : cases) {
        const std::string bytes = Bytes(hex);
        EXPECT_EQ(FindInvalidUtf8(bytes.data(), bytes.size()), index) << hex;
    }
}

TEST(TextEncodingTest, NextUtf16CharAndEncodeUtf16) {
    const std::u16string text = u"A\xD83D\xDE00\xDC01";
    const char16_t* pos = text.data();
    const char16_t* end = pos + text.size();
    EXPECT_EQ(NextUtf16Char(pos, end), 0x41u);
    EXPECT_EQ(NextUtf16Char(pos, end), 0x1F600u);
    EXPECT_EQ(NextUtf16Char(pos, end), 0xDC01u);
    EXPECT_EQ(pos, end);

    char16_t out[2];
    ASSERT_EQ(EncodeUtf16(0x10FFFF, out), 2);
    EXPECT_EQ(out[0], 0xDBFF);
    EXPECT_EQ(out[1], 0xDFFF);
    ASSERT_EQ(EncodeUtf16(0xFFFF, out), 1);
    EXPECT_EQ(out[0], 0xFFFF);
}

TEST(TextEncodingTest, Utf16BytesInEitherOrder) {
    const std::u16string text = u"A\u00E9\u6771";
    const std::string little("A\0\xE9\0\x71\x67", 6);
    const std::string big("\0A\0\xE9\x67\x71", 6);
    EXPECT_EQ(WideToUtf16Bytes(text), little);
    EXPECT_EQ(WideToUtf16Bytes(text, true), big);
    EXPECT_EQ(Utf16BytesToWide(little), text);
    EXPECT_EQ(Utf16BytesToWide(big, true), text);
    EXPECT_EQ(Utf16BytesToWide(little + 'x'), text);  // an odd last byte is left out
    EXPECT_EQ(Utf16BytesToWide(""), u"");
}

TEST(TextEncodingTest, CodePageSamples) {
    // Windows-1250 (Central European) and Windows-1252 (Western European).
    EXPECT_EQ(CodePageToWide(Bytes("B9 81"), 1250), u"\u0105\uFFFD");
    EXPECT_EQ(CodePageToWide(Bytes("5A 61 BF F3 B3 E6"), 1250), u"Za\u017c\u00f3\u0142\u0107");
    EXPECT_EQ(WideToCodePage(u"\u0142\u0416", 1250), Bytes("B3 3F"));
    EXPECT_EQ(WideToCodePage(u"Za\u017c\u00f3\u0142\u0107", 1250), Bytes("5A 61 BF F3 B3 E6"));
    EXPECT_EQ(CodePageToWide(Bytes("80 43 61 66 E9"), 1252),
              u"\u20AC"
              u"Caf\u00e9");
    EXPECT_EQ(WideToCodePage(u"\u20AC\u00e9\u0142\U0001F600", 1252), Bytes("80 E9 3F 3F"));
    // A code point the table holds only for undefined bytes still reads back.
    EXPECT_EQ(CodePageToWide(WideToCodePage(u"\uFFFD", 1250), 1250), u"\uFFFD");
}

TEST(TextEncodingTest, CodePageIds) {
    for (int id : {0, 437, 1249, 1260, 1266, -1250, 65001}) {
        EXPECT_EQ(CodePageToWide("abc", id), kWideInvalidCodepage) << id;
        EXPECT_EQ(WideToCodePage(u"abc", id), kInvalidCodepage) << id;
    }
    EXPECT_EQ(CodePageToWide(Bytes("C5 84"), kUtf8EncodingId), u"\u0144");
    EXPECT_EQ(CodePageToWide(Bytes("C5"), kUtf8EncodingId), kWideRecodeError);
    EXPECT_EQ(WideToCodePage(u"\u0144", kUtf8EncodingId), Bytes("C5 84"));
    EXPECT_EQ(WideToCodePage(u"a\uFFFE", 1250), kRecodeError);
    EXPECT_EQ(CodePageToWide("", 1250), u"");
    EXPECT_EQ(WideToCodePage(u"", 1252), "");
}

TEST(TextEncodingTest, EveryDefinedByteOfEveryCodePageReadsBack) {
    for (int id = 1250; id <= 1258; ++id) {
        int defined = 0;
        for (int byte = 0; byte < 256; ++byte) {
            const std::string in(1, static_cast<char>(byte));
            const std::u16string wide = CodePageToWide(in, id);
            ASSERT_EQ(wide.size(), 1u);
            if (wide[0] == 0xFFFD) continue;
            ++defined;
            EXPECT_EQ(WideToCodePage(wide, id), in) << id << " byte " << byte;
        }
        EXPECT_GT(defined, 230) << id;
    }
}

TEST(TextEncodingTest, CaseMappingOfTexts) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"", "", ""},
        {"za\u017c\u00f3\u0142\u0107", "ZA\u017B\u00d3\u0141\u0106", "za\u017c\u00f3\u0142\u0107"},
        {"Stra\u00dfe", "STRA\u00dfE", "stra\u00dfe"},  // ß has no one-letter upper case
        {"\u0130stanbul", "\u0130STANBUL", "istanbul"},
        {"\u039f\u03b4\u03cc\u03c2", "\u039f\u0394\u038c\u03a3", "\u03bf\u03b4\u03cc\u03c2"},
        {"\u041c\u043e\u0441\u043a\u0432\u0430", "\u041c\u041e\u0421\u041a\u0412\u0410",
         "\u043c\u043e\u0441\u043a\u0432\u0430"},
        {"\uff41\uff3a", "\uff21\uff3a", "\uff41\uff5a"},  // fullwidth letters
        {"a\U0001F600", "A\U0001F600", "a\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUpperUtf8(c.in), c.upper) << c.in;
        EXPECT_EQ(ToLowerUtf8(c.in), c.lower) << c.in;
    }
}

TEST(TextEncodingTest, CaseMappingOfCharacters) {
    struct Case {
        uint32_t cp;
        uint32_t upper;
        uint32_t lower;
    };
    const Case cases[] = {
        {0x00DF, 0x00DF, 0x00DF},  // ß
        {0x0138, 0x0138, 0x0138},  // kra: no upper case
        {0x01C4, 0x01C4, 0x01C6}, {0x01C6, 0x01C4, 0x01C6},
        {0x01C5, 0x01C5, 0x01C5},  // title case letters are kept
        {0x0345, 0x0345, 0x0345},  // combining mark is kept
        {0x03D2, 0x03D2, 0x03D2}, {0x2102, 0x2102, 0x2102},
        {0x10A0, 0x10A0, 0x2D00}, {0x2D00, 0x10A0, 0x2D00},
        {0x10D0, 0x10D0, 0x10D0},  // Georgian Mkhedruli had no case in 6.0
        {0x13A0, 0x13A0, 0x13A0},  // nor had Cherokee
        {0x0266, 0x0266, 0x0266},  // its capital came after 6.0
        {0x1E9E, 0x1E9E, 0x00DF}, {0x24D0, 0x24D0, 0x24D0},
        {0xFFFE, 0xFFFE, 0xFFFE}, {0x1F600, 0x1F600, 0x1F600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUpperChar(c.cp), c.upper) << std::hex << c.cp;
        EXPECT_EQ(ToLowerChar(c.cp), c.lower) << std::hex << c.cp;
    }
}

TEST(TextEncodingTest, LatinBaseChar) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x00C0, 'A'},
        {0x00E7, 'c'},
        {0x0105, 'a'},
        {0x015A, 'S'},
        {0x0419, 0x0418},
        {0x0451, 0x0435},
        {0x1EA0, 'A'},
        {0x01FA, 0x00C5},
        {0x1F04, 0x1F00},
        {0x00D8, 'O'},
        {0x0142, 'l'},
        {0x0140, 'l'},
        {0x0149, 'n'},
        {0x1E9A, 'a'},
        {0x00C6, 0xFFFF},
        {0x00DF, 0xFFFF},
        {0x0153, 0xFFFF},
        {'z', 'z'},
        {0x1F71, 0x1F71},
        {0x1F88, 0x1F88},
        // Beyond the Basic Multilingual Plane nothing has a base; U+100C0
        // must not be read as U+00C0.
        {0x100C0, 0x100C0},
        {0x1F600, 0x1F600},
    };
    for (const auto& [cp, base] : cases) {
        EXPECT_EQ(LatinBaseChar(cp), base) << std::hex << cp;
    }
}

TEST(TextEncodingTest, TransliterateToLatin) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"\u0141\u00f3d\u017a Stra\u00dfe \u0152uvre", "Lodz Strasse OEuvre"},
        {"\u01FA", "\u00C5"},
        {"\u00c6r\u00f8 \u00e6", "AEro ae"},
        {"\u0419\u043e\u0448\u043a\u0430\u0440-\u041e\u043b\u0430",
         "\u0418\u043e\u0448\u043a\u0430\u0440-\u041e\u043b\u0430"},
        {"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", "\u0395\u03bb\u03bb\u03b1\u03b4\u03b1"},
        {"\u6771\u4eac \U0001F600", "\u6771\u4eac \U0001F600"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(TransliterateToLatin(in), out) << in;
    }
}

TEST(TextEncodingTest, CollateCompare) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc", "abc", 0},
        {"abc", "abcd", -1},
        {"\u0141\u0105ka", "Laka", 1},      // same letters, then Ł after L
        {"\u00e1", "ab", 1},                // á = a at the first position, then á > a
        {"\u00e9clair", "f", -1},           // é sorts with e, before f
        {"\u015aroda", "Tarn\u00f3w", -1},  // Ś sorts with S, before T
        {"\u00c6ble", "Zebra", 1},          // ligature letters sort after all letters
        {"Zebra", "zebra", -1},
        {"\u0419", "\u041a", -1},  // Й with И, before К
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollateCompare(c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(CollateCompare(c.b, c.a), -c.expected) << c.b << " / " << c.a;
    }
}

TEST(TextEncodingTest, CollateCompareOrdersAList) {
    std::vector<std::string> names = {
        "Zebra", "\u0141\u00f3d\u017a", "Lodz", "\u0104bc", "Ala", "Lublin", "\u00c1bel"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CollateCompare(a, b) < 0; });
    const std::vector<std::string> expected = {"Ala",    "\u00c1bel",           "\u0104bc", "Lodz",
                                               "Lublin", "\u0141\u00f3d\u017a", "Zebra"};
    EXPECT_EQ(names, expected);
}

}  // namespace

TEST(TextEncodingTest, Utf8CutLengthNeverSplitsACharacter) {
    const struct {
        const char* text;
        size_t max;
        size_t length;
    } cases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {"a\xC3\xA9z", 2, 1},                    // inside a two-byte character
        {"a\xC3\xA9z", 3, 3},                    // just after it
        {"\xE2\x82\xAC", 2, 0},                  // inside the first character
        {"ab\xF0\x9F\x98\x80", 5, 2},            // inside a four-byte character
        {"\x80\x80\x80\x80\x80\x80\x80", 6, 6},  // no character to keep whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " within " << c.max);
        EXPECT_EQ(Utf8CutLength(c.text, c.max), c.length);
    }
}
