#include <gtest/gtest.h>

#include <string>

#include "base/SystemQueries.h"
#include "support/ScopedEnv.h"

namespace {

TEST(SystemQueriesTest, OemTextComesFromTheEnvironment) {
    {
        ScopedEnv env("TROVIKA_OEM", "Maker NAV-4300 (model 65)");
        EXPECT_EQ(GetOemInfo(), "Maker NAV-4300 (model 65)");
    }
    {
        ScopedEnv env("TROVIKA_OEM", nullptr);
        EXPECT_FALSE(GetOemInfo().empty());
    }
}

TEST(SystemQueriesTest, ScreenOfTheDevice) {
    {
        ScopedEnv env("TROVIKA_SCREEN", "480x272");
        EXPECT_EQ(GetScreenWidth(), 480);
        EXPECT_EQ(GetScreenHeight(), 272);
    }
    {
        ScopedEnv env("TROVIKA_SCREEN", nullptr);
        EXPECT_EQ(GetScreenWidth(), 640);
        EXPECT_EQ(GetScreenHeight(), 480);
    }
    int x = 0, y = 0;
    GetScreenDpi(x, y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    EXPECT_EQ(GetColorDepth(), 32);
    EXPECT_EQ(GetMaxDestinations(), 8);
}

TEST(SystemQueriesTest, BacklightRequestFailsWithoutTouchingTheHolder) {
    uintptr_t holder = 5;
    EXPECT_EQ(RequestBacklightOn(holder), 2);
    EXPECT_EQ(ReleaseBacklightRequest(holder), 2);
    EXPECT_EQ(holder, 5u);
}

TEST(SystemQueriesTest, ToLowerChangesOnlyAsciiLetters) {
    std::string text = "MAP.INF \xC3\x89tude Z\xC5\xBB 09@[`{";
    ToLower(text);
    EXPECT_EQ(text, "map.inf \xC3\x89tude z\xC5\xBB 09@[`{");
}

}  // namespace
