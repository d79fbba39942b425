/*
 * Drives TuneMemoryDivision against fake coredll functions registered by name and records the page
 * count it asks for in g_setPages. An empty optional means that no set call was made, which
 * differs from a call with any number. The fakes are plain functions, so they share their state
 * with the tests through globals; the fixture resets these before each test and unregisters the
 * functions after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "base/TuneMemoryDivision.h"
#include "platform/dynlib.h"

namespace {

// A device's memory-division calls, as stand-ins.
struct StoreInformation {
    std::uint32_t storeSize;
    std::uint32_t freeSize;
};
std::optional<std::uint32_t> g_setPages;
bool g_storeQueryWorks = true;

int FakeGetDivision(std::uint32_t* store, std::uint32_t* ram, std::uint32_t* page) {
    *store = 4000;
    *ram = 4000;
    *page = 4096;
    return 1;
}
std::uint32_t FakeSetDivision(std::uint32_t pages) {
    g_setPages = pages;
    return 0;
}
int FakeGetStoreInformation(StoreInformation* info) {
    info->storeSize = 16384000;  // 4000 pages
    info->freeSize = 10000000;
    // The sizes are filled in even when the query reports failure, so a caller that ignored the
    // result would still set pages and be noticed.
    return g_storeQueryWorks ? 1 : 0;
}

class TuneMemoryDivisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_setPages.reset();
        g_storeQueryWorks = true;
    }
    void TearDown() override { Register(false); }
    static void Register(bool on) {
        platform::RegisterLibraryFunction("coredll.dll", "GetSystemMemoryDivision",
                                          on ? reinterpret_cast<void*>(&FakeGetDivision) : nullptr);
        platform::RegisterLibraryFunction("coredll.dll", "SetSystemMemoryDivision",
                                          on ? reinterpret_cast<void*>(&FakeSetDivision) : nullptr);
        platform::RegisterLibraryFunction(
            "coredll.dll", "GetStoreInformation",
            on ? reinterpret_cast<void*>(&FakeGetStoreInformation) : nullptr);
    }
};

TEST_F(TuneMemoryDivisionTest, LeavesTheStoreWhatItUsesPlusHalfAMegabyte) {
    Register(true);
    TuneMemoryDivision();
    // 16384000 - 10000000 gives 6384000 bytes in use; with 524288 added that is 6908288, and
    // dividing by 4096 rounds down to 1686 pages.
    EXPECT_EQ(g_setPages, (16384000u - 10000000u + 524288u) / 4096u);

    // A failing query changes nothing.
    g_setPages.reset();
    g_storeQueryWorks = false;
    TuneMemoryDivision();
    EXPECT_FALSE(g_setPages.has_value());
}

TEST_F(TuneMemoryDivisionTest, DoesNothingWhenACallIsMissing) {
    Register(true);
    // Only the store query is taken away here, while the get and set calls stay registered.
    platform::RegisterLibraryFunction("coredll.dll", "GetStoreInformation", nullptr);
    TuneMemoryDivision();
    EXPECT_FALSE(g_setPages.has_value());
    Register(false);
    TuneMemoryDivision();  // the host: no memory division at all
    EXPECT_FALSE(g_setPages.has_value());
}

}  // namespace
