/*
 * Feeds small texts to the INI parser and checks the entries, the section list and the result code
 * that come back. Most tests go through a memory stream, and the last one loads from a temporary
 * device root. Together they fix the rules for trimming, letter case, repeated keys, text
 * encodings and failed loads.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/IniFile.h"
#include "base/MemoryStream.h"
#include "base/TextEncoding.h"
#include "support/TempDeviceRoot.h"

namespace {

// The stream gets the size explicitly, so the zero bytes inside UTF-16 and UTF-32 texts count as
// content.
int ParseText(IniFile& ini, const std::string& text) {
    MemoryStream s(text.data(), static_cast<int32_t>(text.size()));
    return ini.Parse(s);
}

std::string Utf16Be(const std::string& utf8) {
    return "\xFE\xFF" + WideToUtf16Bytes(Utf8ToWide(utf8), true);
}

}  // namespace

TEST(IniFileTest, HowEachLineIsRead) {
    struct Case {
        const char* line;
        bool caseSensitive;
        // Empty key: the line gives no entry.
        std::string key, value;
        // Holds "" when an entry stands before any section header.
        std::vector<std::string> sections;
    };
    // Blanks are cut at the ends of the line but kept around "=", so "  Name = Foo  " gives the
    // key "Name " and the value " Foo". The first "=" splits the line, and it wins over brackets:
    // "[a=b]" is an entry, not a section.
    const Case cases[] = {
        {"  Name = Foo  ", true, "Name ", " Foo", {""}},
        {"  Name = Foo  ", false, "name ", " Foo", {""}},
        {"key=", true, "key", "", {""}},
        {"\tkey=a=b", true, "key", "a=b", {""}},
        {"=value", true, "", "", {}},
        {"[]", true, "", "", {}},
        {"x[abc]", true, "", "", {"abc"}},
        {"[ Mixed Case ]", false, "", "", {" mixed case "}},
        {"]a[", true, "", "", {}},
        {"[a=b]", true, "[a", "b]", {""}},
        {"; comment=1", true, "", "", {}},
        {" \t ", true, "", "", {}},
        {"just text", true, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.line << '"' << c.caseSensitive);
        IniFile ini(c.caseSensitive);
        EXPECT_EQ(ParseText(ini, std::string(c.line) + "\r\n"), IniFile::kOk);
        EXPECT_EQ(ini.Sections(), c.sections);
        if (c.key.empty()) {
            EXPECT_TRUE(ini.Entries().empty());
        } else {
            ASSERT_EQ(ini.Entries().size(), 1u);
            ASSERT_NE(ini.Find(c.key), nullptr);
            EXPECT_EQ(ini.Find(c.key)->value, c.value);
        }
    }
}

TEST(IniFileTest, KeysAreUniqueOverTheFileAndRememberTheirSection) {
    IniFile ini(false);
    ASSERT_EQ(ParseText(ini, "top=0\n[One]\nKey=1\nother=x\n[two]\nkey=2\nnew=3"), IniFile::kOk);
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"", "one", "two"}));
    ASSERT_EQ(ini.Entries().size(), 4u);
    EXPECT_EQ(ini.Find("top")->section, "");
    // "Key=1" and "key=2" become the same key here. The first one stays, with its section, even
    // though the second stands in another section.
    EXPECT_EQ(ini.Find("key")->value, "1");
    EXPECT_EQ(ini.Find("key")->section, "one");
    EXPECT_EQ(ini.GetValue("new"), "3");
    EXPECT_EQ(ini.Find("new")->section, "two");
    // Stored keys were folded to lower case but the name given to Find is not, so callers must
    // pass it in lower case.
    EXPECT_EQ(ini.Find("Key"), nullptr);
    EXPECT_EQ(ini.GetValue("missing", "dflt"), "dflt");
}

TEST(IniFileTest, TextsWithoutKeysAndLongTexts) {
    IniFile ini(true);
    EXPECT_EQ(ParseText(ini, ""), IniFile::kOk);
    EXPECT_TRUE(ini.Entries().empty());
    EXPECT_EQ(ParseText(ini, "\xEF\xBB\xBF"), IniFile::kOk);
    EXPECT_TRUE(ini.Entries().empty());

    // Many chunks of the line reader, a line longer than a chunk, and a last
    // line without a break.
    std::string text = "[s]\n";
    for (int i = 0; i < 300; ++i) text += "k" + std::to_string(i) + "=v\r\n";
    text += "long=" + std::string(333, 'x') + "\nlast=end";
    ASSERT_EQ(ParseText(ini, text), IniFile::kOk);
    // 300 numbered keys plus "long" and "last".
    EXPECT_EQ(ini.Entries().size(), 302u);
    EXPECT_EQ(ini.GetValue("k299"), "v");
    EXPECT_EQ(ini.GetValue("long"), std::string(333, 'x'));
    EXPECT_EQ(ini.GetValue("last"), "end");
}

TEST(IniFileTest, Utf16TextReadsLikeUtf8AndUtf32IsRefused) {
    const std::string text = "[Sekce]\nJm\xC3\xA9no=\xC5\xBDlut\xC3\xBD k\xC5\xAF\xC5\x88\n";
    IniFile utf8(true), utf16(true);
    ASSERT_EQ(ParseText(utf8, "\xEF\xBB\xBF" + text), IniFile::kOk);
    ASSERT_EQ(ParseText(utf16, Utf16Be(text)), IniFile::kOk);
    EXPECT_EQ(utf16.Sections(), utf8.Sections());
    ASSERT_EQ(utf16.Entries().size(), 1u);
    EXPECT_EQ(utf16.GetValue("Jm\xC3\xA9no"), "\xC5\xBDlut\xC3\xBD k\xC5\xAF\xC5\x88");

    // FF FE 00 00 starts with the UTF-16 little-endian mark, so two bytes are not enough to tell
    // the encodings apart. The refused text also clears what the previous parse left.
    EXPECT_EQ(ParseText(utf16, std::string("\xFF\xFE\0\0k\0\0\0", 8)), IniFile::kUtf32Text);
    EXPECT_TRUE(utf16.Entries().empty());
    EXPECT_TRUE(utf16.Sections().empty());
}

TEST(IniFileTest, LoadFailuresKeepWhatWasRead) {
    TempDeviceRoot root;
    root.WriteFile("\\voice.txt", "name=Anna\n");
    IniFile ini(true);
    ASSERT_EQ(ini.Load("\\voice.txt"), IniFile::kOk);
    // Unlike a refused text, a load that has no path or cannot open its file leaves the earlier
    // entries in place.
    EXPECT_EQ(ini.Load(nullptr), IniFile::kNoPath);
    EXPECT_EQ(ini.Load("\\missing.txt"), IniFile::kCannotOpen);
    EXPECT_EQ(ini.GetValue("name"), "Anna");
}
