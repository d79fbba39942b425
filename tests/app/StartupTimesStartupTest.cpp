// The start-up milestones of the program's own start on the demo device,
// asked for as a person timing a start asks for them: each step says how
// long the start took by then and what the process holds in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "DemoDeviceRun.h"
#include "support/ScopedEnv.h"

namespace {

class StartupTimesStartupTest : public DemoDeviceRun {};

TEST_F(StartupTimesStartupTest, EachStepOfTheStartSaysWhatTheProcessHoldsInMemory) {
    // Read once per process: this test's process starts only this program.
    ScopedEnv times{"TROVIKA_STARTUP_TIMES", "1"};
    ::testing::internal::CaptureStderr();
    Run(new ScriptedProgram);
    const std::string written = ::testing::internal::GetCapturedStderr();

    int steps = 0;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);) {
        char what[64] = {};
        long long anonymous = -1, file = -1, shared = -1, peak = -1;
        if (std::sscanf(line.c_str(),
                        "startup: memory by %63[^:]: anonymous %lld KiB, file %lld KiB, shared "
                        "%lld KiB, peak %lld KiB",
                        what, &anonymous, &file, &shared, &peak) != 5) {
            continue;
        }
        SCOPED_TRACE(line);
        ++steps;
        // The program's own heap and pictures, and the pages of the program
        // and its libraries, are in memory at every step.
        EXPECT_GT(anonymous, 1024);
        EXPECT_GT(file, 1024);
        EXPECT_GE(shared, 0);
        EXPECT_GE(peak, anonymous + file + shared);
        if (std::string(what) == "map set loaded") {
            // By then the window, the skin and the map set are open.
            EXPECT_GT(anonymous, 2048);
        }
    }
    // Every step from the main window to the map set, and on.
    EXPECT_GE(steps, 4) << written;
    EXPECT_NE(written.find("startup: memory by map set loaded: "), std::string::npos) << written;
}

}  // namespace
