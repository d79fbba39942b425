#include <gtest/gtest.h>

#include <optional>

#include "base/TuneMemoryDivision.h"

namespace {

TEST(TuneMemoryDivisionTest, LeavesTheStoreWhatItUsesPlusHalfAMegabyte) {
    std::optional<std::uint32_t> set;
    MemoryDivisionCalls calls;
    calls.getDivision = [](std::uint32_t* store, std::uint32_t* ram, std::uint32_t* page) {
        *store = 4000;
        *ram = 4000;
        *page = 4096;
        return true;
    };
    calls.getStoreInformation = [](std::uint32_t* size, std::uint32_t* free) {
        *size = 16384000;  // 4000 pages
        *free = 10000000;
        return true;
    };
    calls.setDivision = [&](std::uint32_t pages) {
        set = pages;
        return true;
    };
    TuneMemoryDivision(calls);
    EXPECT_EQ(set, (16384000u - 10000000u + 524288u) / 4096u);

    // A failing query changes nothing.
    set.reset();
    calls.getStoreInformation = [](std::uint32_t*, std::uint32_t*) { return false; };
    TuneMemoryDivision(calls);
    EXPECT_FALSE(set.has_value());
}

TEST(TuneMemoryDivisionTest, AHostHasNoMemoryDivision) {
    MemoryDivisionCalls calls = LookupMemoryDivisionCalls();
    EXPECT_FALSE(calls.getDivision || calls.setDivision || calls.getStoreInformation);
    TuneMemoryDivision();  // does nothing, and does not fail
}

}  // namespace
