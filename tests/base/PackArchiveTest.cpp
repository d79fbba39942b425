/*
 * Pins the pack archive reader against files built by the matching writer, some of them then
 * damaged byte by byte. Open checks the file, loads its directory into the PackArchive and returns
 * a header that the caller passes to each lookup and finally to Close. Members are read either in
 * one call that allocates the buffer, or by selecting one to learn its size and then reading into
 * the caller's buffer. The directory belongs to the latest Open, so an older header does not bring
 * its members back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/PackArchive.h"
#include "support/ByteDamage.h"
#include "support/TempDeviceRoot.h"
#include "tools/PackArchiveWriter.h"

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Reads a member whole, "<none>" when it cannot be read.
std::string Member(PackArchive& pack, const uint8_t* header, const char* name) {
    // Starts at an unlikely value: if ReadMember left it unset for an empty member, the string
    // below would run past the buffer.
    uint32_t size = 12345;
    uint8_t* bytes = pack.ReadMember(name, header, size);
    if (bytes == nullptr) return "<none>";
    std::string text(reinterpret_cast<char*>(bytes), size);
    // The buffer passes to the caller and has to go back through free.
    std::free(bytes);
    return text;
}

// Closes the header even when a failed ASSERT leaves the test early. Declare it after the
// TempDeviceRoot, so that it is destroyed first.
struct Archive {
    PackArchive pack;
    uint8_t* header = nullptr;
    ~Archive() {
        if (header) pack.Close(header);
    }
};

// Covers the awkward names: a duplicate, a backslash, an empty member, and 119 characters, which
// leave one byte spare in the 120 ahead of an entry's offset field.
std::vector<uint8_t> SampleArchive() {
    PackArchiveWriter writer;
    writer.Add("skin.ini", "[skin]\nname=Day\n");
    writer.Add("Layout\\240", "layout text");
    writer.Add("empty", "");
    writer.Add(std::string(119, 'n'), "long name");
    writer.Add("skin.ini", "second copy");
    return writer.Build();
}

}  // namespace

TEST(PackArchiveTest, EveryMemberOfAWrittenArchiveReadsBack) {
    TempDeviceRoot root;
    root.WriteFile("\\skin.pak", AsText(SampleArchive()));
    Archive a;
    a.header = a.pack.Open("\\skin.pak");
    ASSERT_NE(a.header, nullptr);
    EXPECT_EQ(PackArchive::MajorVersion(a.header), 1);
    EXPECT_EQ(PackArchive::MinorVersion(a.header), 1);
    EXPECT_EQ(a.pack.Directory().size(), 5u);

    EXPECT_EQ(Member(a.pack, a.header, "skin.ini"), "[skin]\nname=Day\n");  // the first wins
    EXPECT_EQ(Member(a.pack, a.header, "Layout\\240"), "layout text");
    EXPECT_EQ(Member(a.pack, a.header, "empty"), "");
    EXPECT_EQ(Member(a.pack, a.header, std::string(119, 'n').c_str()), "long name");
    // Names are compared with case, and a null header finds nothing even while the directory is
    // loaded.
    EXPECT_EQ(Member(a.pack, a.header, "SKIN.INI"), "<none>");
    EXPECT_EQ(Member(a.pack, a.header, "layout\\240"), "<none>");
    EXPECT_EQ(Member(a.pack, nullptr, "skin.ini"), "<none>");

    uint32_t size = 0;
    ASSERT_EQ(a.pack.SelectMember("Layout\\240", a.header, size), 1);
    EXPECT_EQ(size, 11u);
    std::string buffer(size, '\0');
    EXPECT_EQ(a.pack.ReadSelected(buffer.data()), 1);
    EXPECT_EQ(buffer, "layout text");
    // An empty member is found but nothing is read; a failed selection
    // clears the earlier one.
    ASSERT_EQ(a.pack.SelectMember("empty", a.header, size), 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(a.pack.ReadSelected(buffer.data()), 0);
    ASSERT_EQ(a.pack.SelectMember("Layout\\240", a.header, size), 1);
    EXPECT_EQ(a.pack.SelectMember("missing", a.header, size), 0);
    EXPECT_EQ(a.pack.ReadSelected(buffer.data()), 0);
}

TEST(PackArchiveTest, ADirectoryShorterThanAnEntryHoldsNoMembers) {
    TempDeviceRoot root;
    std::vector<uint8_t> bytes = SampleArchive();
    // One byte less than a 128-byte entry. Such an archive still opens, without members, whereas a
    // directory length of 0 is refused below.
    StoreLe32(bytes.data() + 18, 127);
    root.WriteFile("\\short.pak", AsText(bytes));
    Archive a;
    a.header = a.pack.Open("\\short.pak");
    ASSERT_NE(a.header, nullptr);
    EXPECT_TRUE(a.pack.Directory().empty());
    EXPECT_EQ(Member(a.pack, a.header, "skin.ini"), "<none>");
}

TEST(PackArchiveTest, DamagedArchivesAreRefused) {
    const std::vector<uint8_t> good = SampleArchive();
    // The header holds the directory's offset at byte 14 and its length at 18. Entry n starts at
    // directory + n * 128, with the member's offset at +120 and its size at +124. The directory
    // ends the file, so moving it by one byte or cutting the last byte already breaks it. A size
    // of 0xFFFFFFFF added to an offset in 32 bits would wrap to offset - 1 and look valid.
    const uint32_t directory = ReadLe32(good.data() + 14);
    const uint32_t fileSize = static_cast<uint32_t>(good.size());
    // SIZE_MAX in place of a position: cut the file to the value's size.
    const ByteDamage cases[] = {
        {"magic", 0, 0x4B434150 + 1},
        {"directory offset 4", 14, 4},
        {"directory length 0", 18, 0},
        {"directory beyond the end", 14, fileSize},
        {"directory running past the end", 14, directory + 1},
        {"huge directory", 18, 0xFFFFFFFF},
        {"member beyond the end", directory + 120, fileSize + 1},
        {"member running past the end", directory + 124, 0xFFFFFFFF},
        {"member at the end with a size", directory + 128 + 120, fileSize},
        {"last member's offset", directory + 4 * 128 + 120, 0x80000000},
        {"header cut short", SIZE_MAX, 21},
        {"file cut inside the directory", SIZE_MAX, fileSize - 1},
        {"empty file", SIZE_MAX, 0},
    };
    TempDeviceRoot root;
    for (const ByteDamage& c : cases) {
        SCOPED_TRACE(c.what);
        root.WriteFile("\\bad.pak", c.AppliedTo(good));
        PackArchive pack;
        EXPECT_EQ(pack.Open("\\bad.pak"), nullptr);
        EXPECT_TRUE(pack.Directory().empty());
    }
    PackArchive pack;
    EXPECT_EQ(pack.Open("\\missing.pak"), nullptr);
    EXPECT_EQ(pack.Open(nullptr), nullptr);
    EXPECT_EQ(PackArchive::MajorVersion(nullptr), 0);
    EXPECT_EQ(PackArchive::MinorVersion(nullptr), 0);
}

TEST(PackArchiveTest, OpeningAgainReplacesTheDirectory) {
    TempDeviceRoot root;
    root.WriteFile("\\one.pak", AsText(SampleArchive()));
    PackArchiveWriter other(2, 0);
    other.Add("other", "x");
    ASSERT_EQ(other.Save("\\two.pak"), 0);
    // Four bytes end well before the directory fields of the header.
    root.WriteFile("\\bad.pak", "PACK");

    PackArchive pack;
    uint8_t* first = pack.Open("\\one.pak");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pack.Close(first), 0);
    uint8_t* second = pack.Open("\\two.pak");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PackArchive::MajorVersion(second), 2);
    EXPECT_EQ(Member(pack, second, "skin.ini"), "<none>");
    EXPECT_EQ(Member(pack, second, "other"), "x");
    // A failed Open also drops the directory loaded before it, so the second header finds nothing
    // any more, but it still has to be closed.
    EXPECT_EQ(pack.Open("\\bad.pak"), nullptr);
    EXPECT_EQ(Member(pack, second, "other"), "<none>");
    pack.Close(second);
}
