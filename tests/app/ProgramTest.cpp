// The program as a process: started headless on a device root.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/instance.h"
#include "support/TempDeviceRoot.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string stderrText;
};

constexpr char kFolder[] = "\\SDMMC\\Trovika\\";
constexpr char kProgram[] = "\\SDMMC\\Trovika\\trovika4";
constexpr char kStderr[] = "\\stderr.txt";

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = fs::path(TROVIKA_BINARY_DIR) / "app" / "trovika4";
        if (!fs::exists(program_)) GTEST_SKIP() << "trovika4 is not built";
        root_.MakeDir(kFolder);
        fs::create_symlink(program_, root_.HostPath(kProgram));
        instance_ = "trovika-program-test." + std::to_string(getpid());
    }

    // Runs the program by its link in the device root; standard error is kept.
    Result Start() {
        const std::string cmd = "env TROVIKA_HEADLESS=1 TROVIKA_INSTANCE_NAME=" + instance_ + " '" +
                                root_.HostPath(kProgram) + "' >/dev/null 2>'" +
                                root_.HostPath(kStderr) + "'";
        Result r;
        int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.stderrText = root_.ReadFile(kStderr);
        return r;
    }

    fs::path program_;
    TempDeviceRoot root_;
    std::string instance_;
};

TEST_F(ProgramTest, WithoutFontsStopsWithTheStartupError) {
    Result r = Start();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "Trovika startup error: Missing font application components.\n");
}

TEST_F(ProgramTest, WithFontsStopsAtTheSkinAndStillSavesTheSettings) {
    // Any file named *.ttf passes the folder check until the font engine exists.
    root_.WriteFile(std::string(kFolder) + "Face.TTF", "");
    Result r = Start();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "Trovika startup error: Missing core application components.\n");
    EXPECT_TRUE(root_.Exists(std::string(kFolder) + "trovika.opt"));
    EXPECT_TRUE(root_.Exists("\\registry.ini"));
}

// The run stops at the skin, before the map set opens and the place files
// are read; shutdown must then leave every one of them as it was, a readable
// one as much as one too long to be read. (How they are read and saved once
// a map set opens: PlaceFilesStartupTest.)
TEST_F(ProgramTest, PlaceFilesAreAsTheyWereAfterTheRun) {
    std::string oversized(20000, 'h');
    oversized[100] = '\0';
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"Face.ttf", ""},
        {"hpool.txt", "pool entry\r\n"},
        {"phpool.txt", "personal entry\r\n"},
        {"lochist.txt", oversized},
    };
    auto read = [&](const char* name) {
        const std::string path = std::string(kFolder) + name;
        return root_.Exists(path) ? root_.ReadFile(path) : std::string("(missing)");
    };
    for (const auto& file : files) root_.WriteFile(std::string(kFolder) + file.name, file.bytes);
    Result r = Start();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "Trovika startup error: Missing core application components.\n");
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(read(file.name) == file.bytes) << "changed by the run";
    }
}

TEST_F(ProgramTest, SecondInstanceAsksTheFirstToRaiseAndExits) {
    std::atomic<int> raises{0};
    platform::InstanceGuard first(instance_, [&] { ++raises; });
    ASSERT_TRUE(first.IsFirst());
    Result r = Start();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "");  // it never got to the font check
    for (int i = 0; i < 500 && raises == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(raises, 1);
}

}  // namespace
