/*
 * Checks the limits of the object container encoder and how the writer splits objects into blocks.
 * The helpers build a three-column layout and objects that fit it, and the tests then push one
 * limit at a time past its edge. EncodeObjectBlock is tried on single blocks, while AddObjects has
 * to spread a longer list over several.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tools/ObjectContainerWriter.h"

namespace {

ObjectContainerOptions Options() {
    ObjectContainerOptions o;
    // The widths set the refusals tested below: 5 bits hold 0 to 31, so a type of 32 fails, and 1
    // bit cannot hold a flag of 2.
    o.columns = {{"", 5, kColumnGamma, false, {}},
                 {"flag", 1, kColumnBit, false, {}},
                 {"kind", 8, kColumnGamma, true, {10, 20}}};
    return o;
}

WrittenObject Point(uint32_t flag = 0, uint32_t kind = 10) {
    return {{1, flag, kind}, {1, {{5, 5}}, {}}};
}

WrittenObject LongLine(int points) {
    WrittenObject line{{2, 0, 0}, {2, {}, {}}};
    // Neighbouring points lie far apart, so the record grows quickly with the count. The int
    // product i * 40503 overflows from i = 53021 on.
    for (int i = 0; i < points; ++i)
        line.geometry.points.emplace_back(i * 40503 % 1000003, i * 7919 % 999983);
    return line;
}

TEST(ObjectContainerWriterTest, RefusesWhatNoBlockCanHold) {
    struct Case {
        const char* what;
        std::vector<WrittenObject> objects;
        bool fits;
    };
    const Case cases[] = {
        {"256 objects", std::vector<WrittenObject>(256, Point()), true},
        {"257 objects", std::vector<WrittenObject>(257, Point()), false},
        {"a bit column of 2", {Point(2)}, false},
        {"a type of 32", {{{32, 0, 10}, {1, {{5, 5}}, {}}}}, false},
        {"a value outside the lookup table", {Point(0, 30)}, false},
        {"0 in a lookup column", {Point(0, 0)}, true},
        {"a record over 65535 bytes", {LongLine(20000)}, false},
        {"objects too far from their offset entries", std::vector<WrittenObject>(40, LongLine(300)),
         false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record;
        EXPECT_EQ(EncodeObjectBlock(Options(), c.objects, record), c.fits) << c.what;
        // A refused block must also leave the record empty.
        EXPECT_EQ(record.empty(), !c.fits) << c.what;
    }
    ObjectContainerOptions shifted = Options();
    shifted.coordShift = 2;
    std::vector<uint8_t> record;
    // A shift of 2 means a grid of 4: 8 and -4 lie on it, -3 does not.
    EXPECT_TRUE(EncodeObjectBlock(shifted, {{{1, 0, 10}, {1, {{8, -4}}, {}}}}, record));
    EXPECT_FALSE(EncodeObjectBlock(shifted, {{{1, 0, 10}, {1, {{8, -3}}, {}}}}, record))
        << "a point off the grid of the shift";
}

TEST(ObjectContainerWriterTest, AddObjectsFillsBlocksInOrder) {
    ObjectContainerWriter writer(Options());
    std::vector<WrittenObject> objects(600, Point());
    for (size_t i = 0; i < objects.size(); i += 7) objects[i] = LongLine(300);
    const std::vector<uint32_t> blocks = writer.AddObjects(objects);
    ASSERT_FALSE(blocks.empty());
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i], i + 1);
    // At 256 objects a block, 600 need at least three; the long lines may force more.
    EXPECT_GE(blocks.size(), 3u);
    EXPECT_EQ(writer.BlockCount(), blocks.size());
    // One object that no block can hold stops the run.
    ObjectContainerWriter refused(Options());
    EXPECT_TRUE(refused.AddObjects({Point(), LongLine(20000)}).empty());
}

}  // namespace
