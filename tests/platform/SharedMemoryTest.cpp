#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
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

// A child process that creates the block and keeps it open until the
// returned descriptor is closed (then it ends without closing the block,
// as a crash would); -1 when it could not be started.
int HoldInAChild(const std::string& name, pid_t& child) {
    int go[2];
    if (pipe(go) != 0) return -1;
    int made[2];
    if (pipe(made) != 0) return -1;
    child = fork();
    if (child == 0) {
        close(go[1]);
        close(made[0]);
        SharedMemory block;
        const char ok = block.Create(name, 64) ? 1 : 0;
        if (write(made[1], &ok, 1) != 1) _exit(2);
        char byte = 0;
        while (read(go[0], &byte, 1) > 0) {
        }
        _exit(0);  // the block is never closed
    }
    close(go[0]);
    close(made[1]);
    char ok = 0;
    const bool created = child > 0 && read(made[0], &ok, 1) == 1 && ok == 1;
    close(made[0]);
    if (!created) {
        close(go[1]);
        return -1;
    }
    return go[1];
}

bool Exists(const std::string& name) {
    const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// A block whose creator ended with it open goes; one a live process holds,
// this process's own, one of a longer name and one not ending in the
// random word stay.
TEST(SharedMemoryTest, OnlyBlocksWhoseCreatorIsGoneAreRemoved) {
    const std::string prefix = TestName("left") + ".";
    const std::string crashed = prefix + "00000000000000aa";
    const std::string heldElsewhere = prefix + "00000000000000bb";
    const std::string ownName = prefix + "00000000000000cc";
    const std::string longer = prefix + "x.00000000000000dd";
    const std::string notAWord = prefix + "00000000000000zz";

    pid_t gone = -1, alive = -1;
    const int goneFd = HoldInAChild(crashed, gone);
    ASSERT_GE(goneFd, 0);
    close(goneFd);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const int aliveFd = HoldInAChild(heldElsewhere, alive);
    ASSERT_GE(aliveFd, 0);
    SharedMemory own;
    ASSERT_TRUE(own.Create(ownName, 64));
    std::vector<std::string> leftByCrashes = {longer, notAWord};
    for (const std::string& name : leftByCrashes) {
        pid_t child = -1;
        const int fd = HoldInAChild(name, child);
        ASSERT_GE(fd, 0);
        close(fd);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(Exists(crashed));

    EXPECT_EQ(SharedMemory::RemoveAbandoned(prefix), 1u);
    EXPECT_FALSE(Exists(crashed));
    EXPECT_TRUE(Exists(heldElsewhere));
    EXPECT_TRUE(Exists(ownName));
    EXPECT_TRUE(Exists(longer));
    EXPECT_TRUE(Exists(notAWord));
    // Nothing more to remove: the same call again removes nothing.
    EXPECT_EQ(SharedMemory::RemoveAbandoned(prefix), 0u);

    close(aliveFd);
    waitpid(alive, nullptr, 0);
    EXPECT_EQ(SharedMemory::RemoveAbandoned(prefix), 1u);
    EXPECT_FALSE(Exists(heldElsewhere));
    for (const std::string& name : leftByCrashes) shm_unlink(("/" + name).c_str());
}

// Another user's block is never removed, even one its creator left: made
// here as root and given to another user.
TEST(SharedMemoryTest, AnotherUsersLeftBlockStays) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a block to another user";
    const std::string prefix = TestName("foreign") + ".";
    const std::string name = prefix + "00000000000000ee";
    pid_t child = -1;
    const int fd = HoldInAChild(name, child);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const int block = shm_open(("/" + name).c_str(), O_RDWR, 0);
    ASSERT_GE(block, 0);
    ASSERT_EQ(fchown(block, 65534, 65534), 0);
    close(block);
    EXPECT_EQ(SharedMemory::RemoveAbandoned(prefix), 0u);
    EXPECT_TRUE(Exists(name));
    shm_unlink(("/" + name).c_str());
}

}  // namespace
