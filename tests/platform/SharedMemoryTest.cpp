#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shm.h"

namespace {

using platform::SharedMemory;

// A name of this process's own, so parallel runs never meet.
std::string TestName(const char* what) {
    return std::string("trovika-shm-test-") + what + "-" + std::to_string(getpid());
}

TEST(SharedMemoryTest, AWrittenBlockIsReadByNameUntilItIsClosed) {
    const std::string name = TestName("image");
    SharedMemory block;
    ASSERT_TRUE(block.Create(name, 16));
    EXPECT_TRUE(block.IsOpen());
    // Created anew: zero bytes.
    EXPECT_EQ(std::vector<uint8_t>(block.Data(), block.Data() + 16), std::vector<uint8_t>(16, 0));
    const uint8_t pixels[4] = {1, 2, 3, 4};
    EXPECT_TRUE(block.Write(pixels, 12, 4));

    SharedMemory reader;
    ASSERT_TRUE(reader.Open(name, 16));
    EXPECT_EQ(std::vector<uint8_t>(reader.Data() + 12, reader.Data() + 16),
              std::vector<uint8_t>(pixels, pixels + 4));
    SharedMemory tooLarge;
    EXPECT_FALSE(tooLarge.Open(name, 17));

    // While the name exists nobody creates it again, the owner included.
    SharedMemory other;
    EXPECT_FALSE(other.Create(name, 16));
    EXPECT_FALSE(block.Create(name, 16));

    EXPECT_TRUE(block.Close());
    EXPECT_FALSE(block.Close());
    EXPECT_FALSE(block.IsOpen());
    // The reader keeps its mapping; the name is gone and can be made anew.
    EXPECT_EQ(reader.Data()[15], 4);
    SharedMemory late;
    EXPECT_FALSE(late.Open(name, 16));
    EXPECT_TRUE(block.Create(name, 8));
    EXPECT_EQ(block.Size(), 8u);
}

TEST(SharedMemoryTest, WritesOutsideTheBlockAreRefused) {
    SharedMemory block;
    const uint8_t bytes[8] = {};
    EXPECT_FALSE(block.Write(bytes, 0, 1));  // not open
    ASSERT_TRUE(block.Create(TestName("bounds"), 8));
    struct Case {
        size_t offset, size;
        bool ok;
    };
    const Case cases[] = {
        {0, 8, true},  {8, 0, true},  {7, 1, true},
        {7, 2, false}, {9, 0, false}, {SIZE_MAX, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
        EXPECT_EQ(block.Write(bytes, c.offset, c.size), c.ok);
    }
}

TEST(SharedMemoryTest, NamesThatAreNotOneWordAndEmptyBlocksAreRefused) {
    const std::string tail = TestName("");
    for (const std::string& name :
         {std::string(""), std::string("."), std::string(".."), "a/" + tail, "../" + tail,
          "/" + tail, std::string(300, 'n'), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        SharedMemory block;
        EXPECT_FALSE(block.Create(name, 16));
        EXPECT_FALSE(block.Open(name, 16));
        EXPECT_FALSE(block.IsOpen());
    }
    SharedMemory empty;
    EXPECT_FALSE(empty.Create(TestName("empty"), 0));
}

}  // namespace
