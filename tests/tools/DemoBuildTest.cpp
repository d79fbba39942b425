// The README's run command builds only what the demo needs: the program, the
// demo-device command and the libraries they link, never a test or a
// benchmark (those double the first run on a small machine).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestPaths.h"

namespace {

TEST(DemoBuild, CompilesNoTestOrBenchmark) {
    const std::filesystem::path build(BinaryDir());
    if (!std::filesystem::exists(build / "build.ninja")) GTEST_SKIP() << "not a Ninja build";
    // The commands that would build the demo's targets from nothing.
    const std::string cmd =
        "ninja -C '" + build.string() + "' -t commands trovika4 trovika_demo_device 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    ASSERT_NE(out.find("trovika4"), std::string::npos) << "the program is not among them";
    for (const char* unwanted : {"/tests/", "/bench/", "gtest", "benchmark"}) {
        SCOPED_TRACE(unwanted);
        const size_t at = out.find(unwanted);
        EXPECT_EQ(at, std::string::npos)
            << "the demo would build: " << out.substr(out.rfind('\n', at) + 1, 300);
    }
}

}  // namespace
