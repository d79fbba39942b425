#include <gtest/gtest.h>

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

}  // namespace
