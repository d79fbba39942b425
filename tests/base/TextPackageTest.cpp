/*
 * Writes packages with TextPackageWriter into a temporary device root and reads them back through
 * TextPackage, which must return the written texts and refuse damaged files. Open yields a header
 * pointer that the tests hand back to GetText, the language readers and finally Close. The damage
 * cases patch one good package at fixed positions, so they depend on its layout: a 72-byte header
 * and, at the end of the file, an index of 12-byte entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/TextPackage.h"
#include "support/ByteDamage.h"
#include "support/TempDeviceRoot.h"
#include "tools/TextPackageWriter.h"

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<uint8_t> SamplePackage() {
    TextPackageWriter writer("en_GB", "English");
    writer.Add(7, "Options");
    writer.Add(1100, "The add-ins folder was created.");
    writer.Add(24, "");
    // The explicit length 8 carries the zero and the text behind it into the package; reading then
    // stops at the zero and yields "cut".
    writer.Add(5, std::string("cut\0here", 8));
    writer.Add(7, "second copy");
    // The literal is split because a hex escape swallows every hex digit after it, so the e would
    // become part of \x9F.
    writer.Add(3,
               "Stra\xC3\x9F"
               "e");
    return writer.Build();
}

}  // namespace

TEST(TextPackageTest, EveryTextOfAWrittenPackageReadsBack) {
    TempDeviceRoot root;
    root.WriteFile("\\en.txp", AsText(SamplePackage()));
    TextPackage package;
    uint8_t* header = package.Open("\\en.txp");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(TextPackage::LanguageCode(header), "en_GB");
    EXPECT_EQ(TextPackage::LanguageName(header), "English");
    // The repeated id 7 keeps its own entry, so six Add calls give six entries.
    EXPECT_EQ(package.Index().size(), 6u);

    EXPECT_EQ(package.GetText(7, header), "Options");  // the first wins
    EXPECT_EQ(package.GetText(1100, header), "The add-ins folder was created.");
    EXPECT_EQ(package.GetText(24, header), "");
    EXPECT_EQ(package.GetText(5, header), "cut");
    EXPECT_EQ(package.GetText(3, header),
              "Stra\xC3\x9F"
              "e");
    // An unknown id reads just like the stored empty text 24; the result alone can't tell them
    // apart.
    EXPECT_EQ(package.GetText(8, header), "");
    EXPECT_EQ(package.GetText(7, nullptr), "");
    EXPECT_EQ(package.Close(header), 0);
    EXPECT_EQ(TextPackage::LanguageCode(nullptr), "");
}

TEST(TextPackageTest, AnIndexOf24BytesHoldsTwoTexts) {
    TempDeviceRoot root;
    TextPackageWriter writer("pl_PL", "Polski");
    writer.Add(1, "jeden");
    writer.Add(2, "dwa");
    std::vector<uint8_t> bytes = writer.Build();
    // A remainder of the index size that is no whole entry is ignored.
    StoreLe32(bytes.data() + 68, 24 + 11);
    // The stored size 35 gives two 12-byte entries with 11 bytes left over, although those 11
    // would reach past the end of the file.
    root.WriteFile("\\pl.txp", AsText(bytes));
    TextPackage package;
    uint8_t* header = package.Open("\\pl.txp");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(package.Index().size(), 2u);
    EXPECT_EQ(package.GetText(2, header), "dwa");
    package.Close(header);
}

TEST(TextPackageTest, DamagedPackagesAreRefused) {
    const std::vector<uint8_t> good = SamplePackage();
    // The header keeps the index offset at byte 64 and the index size at 68. An entry has its
    // text's offset at 4 and length at 8, so index + 12 + 8 is the second entry's length.
    const uint32_t index = ReadLe32(good.data() + 64);
    // The 0xFFFFFFFF cases catch sums that wrap in 32 bits: offset 72 plus that length would give
    // 71, which looks inside the file.
    const uint32_t fileSize = static_cast<uint32_t>(good.size());
    // SIZE_MAX in place of a position: cut the file to the value's size.
    const ByteDamage cases[] = {
        {"magic", 0, 0x50545854 + 1},
        {"index offset 4", 64, 4},
        {"index size 0", 68, 0},
        {"index beyond the end", 64, fileSize + 12},
        {"index running past the end", 64, index + 1},
        {"huge index", 68, 0xFFFFFFFF},
        {"text beyond the end", index + 4, fileSize + 1},
        {"text length 0xFFFFFFFF", index + 8, 0xFFFFFFFF},
        {"text running past the end", index + 12 + 8, fileSize},
        {"header cut short", SIZE_MAX, 71},
        {"file cut inside the index", SIZE_MAX, fileSize - 1},
        {"empty file", SIZE_MAX, 0},
    };
    TempDeviceRoot root;
    for (const ByteDamage& c : cases) {
        SCOPED_TRACE(c.what);
        root.WriteFile("\\bad.txp", c.AppliedTo(good));
        TextPackage package;
        EXPECT_EQ(package.Open("\\bad.txp"), nullptr);
        EXPECT_TRUE(package.Index().empty());
    }
    TextPackage package;
    EXPECT_EQ(package.Open("\\missing.txp"), nullptr);
}

TEST(TextPackageTest, LanguageFieldsWithoutATerminatorEndWithTheField) {
    TempDeviceRoot root;
    std::vector<uint8_t> bytes = SamplePackage();
    // Fills both adjacent 16-byte language fields with letters, leaving no zero to end either one.
    for (size_t i = 16; i < 48; ++i) bytes[i] = 'a' + (i % 26);
    root.WriteFile("\\odd.txp", AsText(bytes));
    TextPackage package;
    uint8_t* header = package.Open("\\odd.txp");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(TextPackage::LanguageCode(header).size(), 16u);
    EXPECT_EQ(TextPackage::LanguageName(header).size(), 16u);
    package.Close(header);
}
