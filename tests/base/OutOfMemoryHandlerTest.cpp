#include <gtest/gtest.h>

#include <cstdlib>

#include "base/ChunkArena.h"
#include "base/LowMemoryRegistry.h"
#include "base/OutOfMemoryHandler.h"

namespace {

class GenerousClient : public LowMemoryClient {
public:
    std::size_t Release(std::size_t wanted) override {
        ++calls;
        return wanted;
    }
    int calls = 0;
};

TEST(OutOfMemoryHandlerTest, RetriesWhenTheClientsFreeEnough) {
    GenerousClient client;
    LowMemoryRegistry::Instance().Register(&client);
    EXPECT_EQ(OutOfMemoryHandler(4096), 1);
    LowMemoryRegistry::Instance().Unregister(&client);
    EXPECT_EQ(client.calls, 1);
}

TEST(OutOfMemoryHandlerDeathTest, EndsTheProcessWithCode666WhenNothingHelps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The host keeps the low 8 bits of an exit code: 666 is seen as 154.
    EXPECT_EXIT(OutOfMemoryHandler(4096), ::testing::ExitedWithCode(kOutOfMemoryExitCode & 0xFF),
                "");
}

// Each case runs in a child process of its own, so that installing the
// handler reaches no other test; the child's exit code tells what it saw.
TEST(OutOfMemoryHandlerDeathTest, FailedHeapBlocksGoThroughTheHandlerOnceInstalled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Not installed: a refused block is null, and the arena has no chunk.
    EXPECT_EXIT(
        {
            FailNextHeapBlocksForTest(2);
            const bool blockNull = AllocateHeapBlock(64) == nullptr;
            ChunkArena arena(16, 8, nullptr);
            std::_Exit(blockNull && arena.Allocate(4, 1) == nullptr ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    // Installed: the clients are asked for the size of the refused request
    // and the request is tried again; the arena's malloc goes the same way.
    EXPECT_EXIT(
        {
            InstallOutOfMemoryHandler();
            struct Client : LowMemoryClient {
                std::size_t asked = 0;
                std::size_t Release(std::size_t wanted) override {
                    asked += wanted;
                    return wanted;
                }
            } client;
            LowMemoryRegistry::Instance().Register(&client);
            FailNextHeapBlocksForTest(1);
            void* block = AllocateHeapBlock(64);
            const bool blockOk = block != nullptr && client.asked == 64;
            std::free(block);
            FailNextHeapBlocksForTest(1);
            ChunkArena arena(16, 8, nullptr);  // one chunk of 128 bytes
            const bool arenaOk = arena.Allocate(4, 1) != nullptr && client.asked == 64 + 128;
            std::_Exit(blockOk && arenaOk ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    // Installed, and nothing helps: the process ends with 666.
    EXPECT_EXIT(
        {
            InstallOutOfMemoryHandler();
            FailNextHeapBlocksForTest(1);
            AllocateHeapBlock(64);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(kOutOfMemoryExitCode & 0xFF), "");
}

}  // namespace
