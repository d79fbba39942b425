/*
 * Checks how text files are read, whether stored plain or enciphered. The enciphered form is the
 * byte EF, a four-byte little-endian check whose low half is the Crc16 of the plain text and whose
 * high half is zero, and then the RC4 body. ReadTextStream tells the forms apart, verifies the
 * check and hands the text to a sink with carriage returns turned into line feeds. The key comes
 * from the installed DataKeyProvider, a global that the tests must put back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "base/StringStream.h"
#include "mapdata/Crc16.h"
#include "mapdata/DataKeyProvider.h"
#include "mapdata/EncipheredText.h"
#include "support/TempDeviceRoot.h"
#include "tools/EncipheredTextWriter.h"

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because a negative char would give a negative index into
    // digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The text the readers hand over for the stored bytes, and the result.
std::pair<int, std::string> Read(const std::string& stored) {
    StringStream source(false);
    source.SetText(stored);
    StringStream sink(true);
    const int result = ReadTextStream(source, sink);
    return {result, sink.Text()};
}

TEST(EncipheredTextTest, Rc4MatchesThePublishedTestVectors) {
    struct Case {
        const char* key;
        std::string plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const Case& c : cases) {
        std::string bytes = c.plain;
        // Rc4Crypt works in place, so it runs on a copy of the plain text. Every call starts the
        // key stream again from the key, which is why the second call undoes the first.
        Rc4Crypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), c.key);
        EXPECT_EQ(Hex(bytes), c.cipher) << c.key;
        Rc4Crypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), c.key);
        EXPECT_EQ(bytes, c.plain) << "the same call deciphers";
    }
}

TEST(EncipheredTextTest, PlainAndEncipheredFormsGiveTheSameText) {
    std::string big;
    // Makes 21390 bytes, so the long case is far larger than the other texts.
    for (int i = 0; i < 1500; ++i) big += "Key" + std::to_string(i) + "=value\r\n";
    const std::string texts[] = {"StyleName=Day\r\nStylesCount=0\r\n", "a\rb\nc", big, "x"};
    for (const std::string& text : texts) {
        std::string expected = text;
        // Characters are replaced one for one, so a CR LF pair becomes two line feeds and the
        // length stays the same.
        for (char& c : expected) {
            if (c == '\r') c = '\n';
        }
        EXPECT_EQ(Read(text), std::make_pair(1, expected));
        EXPECT_EQ(Read(EncipherText(text)), std::make_pair(1, expected));
    }
}

TEST(EncipheredTextTest, DamagedOrEmptyInputDeliversNothing) {
    const std::string good = EncipherText("LayerCount=1\n");
    std::string flipped = good;
    // Byte 7 is the third of the body, which starts at 5. RC4 carries a flipped bit straight into
    // the text, here turning the 'y' of "Layer" into 'x', and the check must catch it.
    flipped[7] = static_cast<char>(flipped[7] ^ 1);
    std::string highBits = good;
    // Byte 4 is the top byte of the check. The CRC in the low half still matches, so this fails
    // only if all 32 bits are compared.
    highBits[4] = 1;
    struct Case {
        const char* what;
        std::string stored;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"mark only", "\xEF"},
        {"check cut short", std::string("\xEF\xFF\xFF\x00", 4)},
        {"one body byte changed", flipped},
        {"high half of the check set", highBits},
        {"empty body with a wrong check", std::string("\xEF\x00\x00\x00\x00", 5)},
    };
    for (const Case& c : cases) {
        // The sink must stay empty as well, so no part of a damaged text may be delivered before
        // the check has passed.
        EXPECT_EQ(Read(c.stored), std::make_pair(0, std::string())) << c.what;
    }
    // Mark and check only: the check of no bytes passes with an empty text.
    EXPECT_EQ(Read(std::string("\xEF\xFF\xFF\x00\x00", 5)), std::make_pair(1, std::string()));
}

// A byte order mark starts with EF like the enciphered form, but ordinary text does not follow it
// with the two zero bytes of the check's high half. The last two inputs are shorter than the
// five-byte enciphered head and must still count as plain text. In such literals the character
// after \xBF must not be a hex digit, or it would join the escape.
TEST(EncipheredTextTest, PlainTextWithAByteOrderMarkIsReadWithoutTheMark) {
    EXPECT_EQ(Read("\xEF\xBB\xBFZoomMax=5\r\n"), std::make_pair(1, std::string("ZoomMax=5\n\n")));
    EXPECT_EQ(Read("\xEF\xBB\xBF"), std::make_pair(1, std::string()));
    EXPECT_EQ(Read("\xEF\xBB\xBF;"), std::make_pair(1, std::string(";")));
}

TEST(EncipheredTextTest, EncipheredFileWhoseCheckLooksLikeAByteOrderMarkIsDeciphered) {
    // Find a text whose check is 0xBFBB: its enciphered form starts with
    // EF BB BF 00 00, the mark followed by the zero high half.
    std::string text;
    // The loop has no limit and relies on some number giving this check. With 65536 possible
    // values, a match can take many thousands of tries.
    for (int i = 0;; ++i) {
        text = "k=" + std::to_string(i);
        if (Crc16(reinterpret_cast<const uint8_t*>(text.data()), text.size()) == 0xBFBB) break;
    }
    const std::string stored = EncipherText(text);
    ASSERT_EQ(stored.substr(0, 5), std::string("\xEF\xBB\xBF\x00\x00", 5));
    EXPECT_EQ(Read(stored), std::make_pair(1, text));
}

TEST(EncipheredTextTest, KeyComesFromTheInstalledProvider) {
    class OtherKey : public DataKeyProvider {
    public:
        std::string TextFileKey() const override { return "another-key-of-24-bytes!"; }
        std::string MapReaderPassword() const override { return "another-pass"; }
    };
    const std::string builtIn = EncipherText("Visible=1\n");
    EXPECT_EQ(GetDataKeyProvider().TextFileKey().size(), 24u);
    EXPECT_EQ(GetDataKeyProvider().MapReaderPassword().size(), 12u);

    OtherKey other;
    SetDataKeyProvider(&other);
    const std::string withOther = EncipherText("Visible=1\n");
    // There is no separate test of the key: a wrong one deciphers to other bytes, and the check
    // then fails.
    EXPECT_EQ(Read(builtIn).first, 0);
    EXPECT_EQ(Read(withOther), std::make_pair(1, std::string("Visible=1\n")));
    // Null brings the default provider back, as the next two reads show. Without this the
    // following tests would run with the other key.
    SetDataKeyProvider(nullptr);
    EXPECT_EQ(Read(builtIn).first, 1);
    EXPECT_EQ(Read(withOther).first, 0);
}

// The secrets are settings: without a settings file they are the values the
// files in the field were enciphered with; a device's settings file may name
// others, which the program then uses.
TEST(EncipheredTextTest, TheSecretsAreSettingsWithTheFormerValues) {
    const BuiltInDataKeys builtIn;
    EXPECT_EQ(builtIn.TextFileKey(), "Trovika-text-files-2026!");
    EXPECT_EQ(builtIn.MapReaderPassword(), "TrovikaRoads");

    TempDeviceRoot root;
    {
        // No file exists under the root yet, so the store has nothing to offer and the built-in
        // values must come through.
        SettingsStore plain("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
        const SettingsDataKeys keys(&plain);
        EXPECT_EQ(keys.TextFileKey(), builtIn.TextFileKey());
        EXPECT_EQ(keys.MapReaderPassword(), builtIn.MapReaderPassword());
    }
    // The values go into the second path, the defaults, and not into the user file. That lets the
    // end of the test check that saving does not copy them across.
    root.WriteFile("\\SDMMC\\Trovika\\default.opt",
                   "[Map]\r\nTextFileKey=another-key-of-24-bytes!\r\n"
                   "MapReaderPassword=another-pass\r\n");
    SettingsStore store("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    const SettingsDataKeys keys(&store);
    EXPECT_EQ(keys.TextFileKey(), "another-key-of-24-bytes!");
    EXPECT_EQ(keys.MapReaderPassword(), "another-pass");
    const std::string builtInText = EncipherText("Visible=1\n");
    SetDataKeyProvider(&keys);
    EXPECT_EQ(Read(builtInText).first, 0);
    EXPECT_EQ(Read(EncipherText("Visible=1\n")), std::make_pair(1, std::string("Visible=1\n")));
    // Done before keys and store go out of scope, so that later tests use the default provider.
    SetDataKeyProvider(nullptr);
    // Never written to the user file.
    store.Save(true);
    EXPECT_EQ(root.ReadFile("\\SDMMC\\Trovika\\trovika.opt").find("TextFileKey"),
              std::string::npos);
}

TEST(EncipheredTextTest, ReadsFilesByDevicePath) {
    TempDeviceRoot root;
    root.WriteFile("\\maps\\day.sty", EncipherText("StyleName=Day\r\n"));
    StringStream sink(true);
    EXPECT_EQ(ReadTextFile("\\maps\\day.sty", sink), 1);
    EXPECT_EQ(sink.Text(), "StyleName=Day\n\n");
    StringStream none(true);
    // A missing file gives the same result 0 as a damaged one, with nothing in the sink.
    EXPECT_EQ(ReadTextFile("\\maps\\night.sty", none), 0);
    EXPECT_EQ(none.Text(), "");
}

}  // namespace
