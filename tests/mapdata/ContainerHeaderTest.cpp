/*
 * Checks the header shared by the container formats: a magic, a byte order mark, a version word, a
 * sum over the first 20 bytes and, where the format has one, a closing sum over the fields from
 * byte 24 on. ContainerHeaderWriter builds good headers, the tests damage them, and
 * CheckContainerHeader must answer 0 or the code of the first step that fails. The steps run in
 * the order length, headerSum, magic, mark, version, tailSum. A header made by hand ties writer
 * and checker to fixed bytes, so they cannot merely agree with each other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "tools/ContainerHeaderWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A lane-data header (44 bytes, version 3) worked out by hand:
// magic bytes sum to 933, the mark FE FF adds 509 and the version 3, so
// headerSum = 1445 * 117 = 169065 = 0x00029469. The only format field is the
// word 0x04030201 at 24, so tailSum = (1 + 2 + 3 + 4) * 117 = 1170 = 0x492.
const Bytes kHandMadeLaneHeader = {
    'V',  'E',  'L',  'M',  'O', 'R', '_', 'L', 'A', '_', 'D', 'A', 0, 0,  // magic
    0xFE, 0xFF,                                                            // mark
    0x00, 0x00, 0x03, 0x00,                                                // minor 0, version 3
    0x69, 0x94, 0x02, 0x00,                                                // headerSum
    0x01, 0x02, 0x03, 0x04, 0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0,  // fields
    0x92, 0x04, 0x00, 0x00,                                                      // tailSum
};

// Changes one byte and moves the sum that covers it by 117 times the change,
// so that only the step under test fails.
void SetByteKeepingSum(Bytes& b, size_t at, uint8_t value, size_t sumAt) {
    // The difference must be taken before the byte is overwritten. A negative one works too,
    // because the unsigned addition wraps: 'M' to 'X' adds 11 * 117 = 1287 to the sum, and 'X' to
    // 'M' takes it off again.
    const int delta = value - b[at];
    b[at] = value;
    StoreLe32(b.data() + sumAt, ReadLe32(b.data() + sumAt) + static_cast<uint32_t>(117 * delta));
}

TEST(ContainerHeaderTest, HandMadeHeaderIsAcceptedAndReproduced) {
    EXPECT_EQ(CheckContainerHeader(kHandMadeLaneHeader.data(), kHandMadeLaneHeader.size(),
                                   kLaneDataHeader),
              0);
    ContainerHeaderWriter writer(kLaneDataHeader);
    // The value is stored low byte first, which gives the bytes 01 02 03 04 of the hand-made
    // header.
    writer.PutU32(24, 0x04030201);
    EXPECT_EQ(writer.Finish(), kHandMadeLaneHeader);

    const ContainerHeader h = ContainerHeader::Parse(kHandMadeLaneHeader.data());
    EXPECT_EQ(std::string(h.magic, 12), "VELMOR_LA_DA");
    // The bytes FE FF read as a little-endian word give 0xFFFE.
    EXPECT_EQ(h.mark, 0xFFFE);
    EXPECT_EQ(h.minor, 0);
    EXPECT_EQ(h.version, 3);
    EXPECT_EQ(h.headerSum, 169065u);
}

TEST(ContainerHeaderTest, ChecksumIsTheByteSumTimes117) {
    const uint8_t zeros[8] = {};
    EXPECT_EQ(HeaderChecksum(zeros, 0, 8), 0u);
    // The two numbers are a begin and an exclusive end, so 3 to 3 is an empty range with sum 0,
    // and 1 to 3 below covers the bytes 2 and 255.
    EXPECT_EQ(HeaderChecksum(zeros, 3, 3), 0u);
    const uint8_t bytes[] = {1, 2, 255, 4, 5};
    EXPECT_EQ(HeaderChecksum(bytes, 0, 5), (1 + 2 + 255 + 4 + 5) * 117u);
    EXPECT_EQ(HeaderChecksum(bytes, 1, 3), (2 + 255) * 117u);
    // The legacy sum takes no range: it covers the four bytes at the pointer, here 266 * 117 =
    // 31122.
    EXPECT_EQ(LegacyHeaderChecksum(bytes + 1), (2 + 255 + 4 + 5) * 117u);
    // Largest header: no wrap.
    const std::vector<uint8_t> full(200, 255);
    // 200 * 255 = 51000, times 117 is 5967000, far below the 32-bit limit.
    EXPECT_EQ(HeaderChecksum(full.data(), 0, 200), 5967000u);
}

struct Corruption {
    const char* name;
    std::function<void(Bytes&, size_t)> apply;  // (header, header size)
    // A pointer to member names the failing step, not a number, so one table serves formats whose
    // codes differ.
    int HeaderCheckCodes::*expected;
};

const Corruption kCorruptions[] = {
    {"headerSum", [](Bytes& b, size_t) { b[20] ^= 1; }, &HeaderCheckCodes::headerSum},
    {"magic letter", [](Bytes& b, size_t) { SetByteKeepingSum(b, 3, 'X', 20); },
     &HeaderCheckCodes::magic},
    // Matches in its first 12 characters; the padding must be zero too.
    {"magic padding", [](Bytes& b, size_t) { SetByteKeepingSum(b, 13, 'Z', 20); },
     &HeaderCheckCodes::magic},
    {"mark", [](Bytes& b, size_t) { SetByteKeepingSum(b, 14, 0xFF, 20); }, &HeaderCheckCodes::mark},
    {"version", [](Bytes& b, size_t) { SetByteKeepingSum(b, 18, 4, 20); },
     &HeaderCheckCodes::version},
    {"tailSum", [](Bytes& b, size_t n) { b[n - 1] ^= 0x10; }, &HeaderCheckCodes::tailSum},
    {"field under tailSum", [](Bytes& b, size_t) { b[25] = 7; }, &HeaderCheckCodes::tailSum},
    // Steps run in order: the first failing one decides.
    {"headerSum before magic",
     [](Bytes& b, size_t) {
         // Both steps are broken here. The letter moves the computed sum by a multiple of 117 and
         // the flipped bit moves the stored one by 1, so the two changes cannot cancel out.
         b[2] = 'x';
         b[20] ^= 1;
     },
     &HeaderCheckCodes::headerSum},
    {"mark before version",
     [](Bytes& b, size_t) {
         // Both edits keep headerSum right, so the check gets as far as the mark and the version,
         // and the mark must decide.
         SetByteKeepingSum(b, 18, 9, 20);
         SetByteKeepingSum(b, 15, 0x00, 20);
     },
     &HeaderCheckCodes::mark},
    {"version before tailSum",
     [](Bytes& b, size_t n) {
         SetByteKeepingSum(b, 18, 9, 20);
         // tailSum fills the last four bytes, so n - 2 lies inside it for any header size.
         b[n - 2] ^= 1;
     },
     &HeaderCheckCodes::version},
    {"short read", [](Bytes& b, size_t) { b.pop_back(); }, &HeaderCheckCodes::shortRead},
};

TEST(ContainerHeaderTest, EachFailingStepGivesItsFormatsCode) {
    const HeaderFormat formats[] = {kLaneDataHeader, kObjectContainerHeader, kTreeContainerHeader,
                                    RTreeIndexHeader(kGpsLogIndexMagic)};
    for (const HeaderFormat& format : formats) {
        ContainerHeaderWriter writer(format);
        // A nonzero field gives tailSum something to cover. Its second byte is 0x33, so the
        // corruption that writes 7 at offset 25 is a real change.
        writer.PutU32(24, 0x11223344);
        const Bytes good = writer.Finish();
        // The undamaged header must pass first, otherwise a code seen below could not be put down
        // to the corruption.
        ASSERT_EQ(CheckContainerHeader(good.data(), good.size(), format), 0) << format.magic;
        for (const Corruption& c : kCorruptions) {
            Bytes bad = good;
            // The size is taken before the change, so the short read case drops one byte from a
            // header of full length.
            c.apply(bad, bad.size());
            EXPECT_EQ(CheckContainerHeader(bad.data(), bad.size(), format),
                      format.codes.*c.expected)
                << format.magic << ": " << c.name;
        }
    }
}

TEST(ContainerHeaderTest, MinorHalfOfTheVersionWordIsIgnored) {
    for (const HeaderFormat& format :
         {kLaneDataHeader, kObjectContainerHeader, kTreeContainerHeader}) {
        Bytes b = ContainerHeaderWriter(format).Finish();
        // Bytes 16 and 17 hold the minor half. headerSum covers them, so it has to follow the
        // change even though their value is not compared.
        SetByteKeepingSum(b, 16, 0xAB, 20);
        SetByteKeepingSum(b, 17, 0xCD, 20);
        EXPECT_EQ(CheckContainerHeader(b.data(), b.size(), format), 0) << format.magic;
    }
}

TEST(ContainerHeaderTest, LegacySumsAreAcceptedOnlyWhereAllowed) {
    const HeaderFormat rtree = RTreeIndexHeader(kUserPoiIndexMagic);
    ContainerHeaderWriter writer(rtree);
    writer.PutU32(24, 0x01020304);
    // With this field the full sum over the tail is (10 + 46) * 117 = 6552 while the legacy one is
    // 1170, so the two forms cannot be confused.
    writer.PutU32(40, 0x0A0B0C0D);  // outside the legacy range of the tailSum
    Bytes b = writer.Finish();
    // V E L M = 86 + 69 + 76 + 77; the field bytes 24..27 sum to 10.
    StoreLe32(b.data() + 20, 308 * 117);
    StoreLe32(b.data() + 72, 10 * 117);
    EXPECT_EQ(CheckContainerHeader(b.data(), b.size(), rtree), 0);

    ContainerHeaderWriter container(kTreeContainerHeader);
    container.PutU32(24, 0x01020304);
    container.PutU32(40, 0x0A0B0C0D);
    Bytes c = container.Finish();
    // The same legacy sum that the index format takes must be refused by this container format.
    StoreLe32(c.data() + 20, 308 * 117);
    EXPECT_EQ(CheckContainerHeader(c.data(), c.size(), kTreeContainerHeader),
              kTreeContainerHeader.codes.headerSum);
    // A second Finish gives a header with a correct headerSum again, so the check reaches the
    // legacy tailSum.
    c = container.Finish();
    StoreLe32(c.data() + 84, 10 * 117);
    EXPECT_EQ(CheckContainerHeader(c.data(), c.size(), kTreeContainerHeader),
              kTreeContainerHeader.codes.tailSum);
}

TEST(ContainerHeaderTest, ZeroHeaderPassesTheSumAndFailsOnMagic) {
    // The sum of zero bytes is 0 and matches the stored 0, so the magic is what stops a blank
    // header. 88 bytes are enough for the tree format but too few for the object format, which
    // reaches its magic step with the 200 bytes below.
    const Bytes zeros(88, 0);
    EXPECT_EQ(CheckContainerHeader(zeros.data(), zeros.size(), kTreeContainerHeader), -5);
    EXPECT_EQ(CheckContainerHeader(zeros.data(), zeros.size(), kObjectContainerHeader), -9);
    const Bytes zeros200(200, 0);
    EXPECT_EQ(CheckContainerHeader(zeros200.data(), zeros200.size(), kObjectContainerHeader), -11);
}

TEST(ContainerHeaderTest, FreshHeaderWithoutTailSum) {
    uint8_t header[24] = {};
    // The magic is cut to its 14 bytes with no terminator. The version word holds the minor number
    // in its low half, stored at 16, and the version in its high half, stored at 18.
    WriteContainerHeader(header, "A_LONGER_MAGIC_THAN_14", 0x00030001);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 14), "A_LONGER_MAGIC");
    EXPECT_EQ(header[16], 1);
    EXPECT_EQ(header[18], 3);
    // The header ends right after headerSum at 20 to 23, so there is no room for a tailSum. The
    // codes are nonzero and distinct, so a failure would show which step it came from.
    const HeaderFormat format{"A_LONGER_MAGIC", 24, 3, false, false, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(CheckContainerHeader(header, 24, format), 0);
}

}  // namespace
