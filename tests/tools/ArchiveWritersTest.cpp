// The archive writers against archives worked out by hand from the layout:
// each writer must reproduce them byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/File.h"
#include "base/PackArchive.h"
#include "base/TextPackage.h"
#include "support/TempDeviceRoot.h"
#include "tools/PackArchiveWriter.h"
#include "tools/TextPackageWriter.h"

namespace {

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(ArchiveWritersTest, APackArchiveOfOneMember) {
    // Member "a" holding "xyz" right after the 22-byte header, so the
    // directory starts at 25 and holds one 128-byte entry.
    const std::vector<uint8_t> expected = Concat({
        {'P', 'A', 'C', 'K', 1, 1},
        Zeros(8),
        {25, 0, 0, 0, 128, 0, 0, 0},
        {'x', 'y', 'z'},
        {'a'},
        Zeros(119),
        {22, 0, 0, 0, 3, 0, 0, 0},
    });
    ASSERT_EQ(expected.size(), 153u);
    PackArchiveWriter writer;
    writer.Add("a", "xyz");
    EXPECT_EQ(writer.Build(), expected);

    TempDeviceRoot root;
    ASSERT_EQ(WriteWholeFile("\\a.pak", expected.data(), expected.size()), 0);
    PackArchive pack;
    uint8_t* header = pack.Open("\\a.pak");
    ASSERT_NE(header, nullptr);
    uint32_t size = 0;
    ASSERT_EQ(pack.SelectMember("a", header, size), 1);
    char bytes[3];
    ASSERT_EQ(pack.ReadSelected(bytes), 1);
    EXPECT_EQ(std::string(bytes, size), "xyz");
    pack.Close(header);
}

TEST(ArchiveWritersTest, ATextPackageOfTwoTexts) {
    // Texts "Hi" (7) and "OK" (1100 = 0x44C) at 72 and 74, the index at 76.
    const std::vector<uint8_t> expected = Concat({
        {'T', 'X', 'T', 'P'},
        Zeros(12),
        {'e', 'n', '_', 'G', 'B'},
        Zeros(11),
        {'E', 'n', 'g', 'l', 'i', 's', 'h'},
        Zeros(9),
        Zeros(16),
        {76, 0, 0, 0, 24, 0, 0, 0},
        {'H', 'i', 'O', 'K'},
        {7, 0, 0, 0, 72, 0, 0, 0, 2, 0, 0, 0},
        {0x4C, 0x04, 0, 0, 74, 0, 0, 0, 2, 0, 0, 0},
    });
    ASSERT_EQ(expected.size(), 100u);
    TextPackageWriter writer("en_GB", "English");
    writer.Add(7, "Hi");
    writer.Add(1100, "OK");
    EXPECT_EQ(writer.Build(), expected);

    TempDeviceRoot root;
    ASSERT_EQ(WriteWholeFile("\\en.txp", expected.data(), expected.size()), 0);
    TextPackage package;
    uint8_t* header = package.Open("\\en.txp");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(package.GetText(1100, header), "OK");
    EXPECT_EQ(TextPackage::LanguageName(header), "English");
    package.Close(header);
}
