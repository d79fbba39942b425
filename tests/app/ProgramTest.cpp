// The program as a process: started headless on a device root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/instance.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string stderrText;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = fs::path(TROVIKA_BINARY_DIR) / "app" / "trovika4";
        if (!fs::exists(program_)) GTEST_SKIP() << "trovika4 is not built";
        root_ = fs::path(::testing::TempDir()) / ("trovika-root-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "SDMMC" / "Trovika");
        fs::create_symlink(program_, root_ / "SDMMC" / "Trovika" / "trovika4");
        instance_ = "trovika-program-test." + std::to_string(getpid());
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }

    // Runs the program by its link in the device root; standard error is kept.
    Result Start() {
        const fs::path err = root_ / "stderr.txt";
        const std::string cmd = "env TROVIKA_HEADLESS=1 TROVIKA_INSTANCE_NAME=" + instance_ + " '" +
                                (root_ / "SDMMC" / "Trovika" / "trovika4").string() +
                                "' >/dev/null 2>'" + err.string() + "'";
        Result r;
        int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        FILE* f = std::fopen(err.c_str(), "r");
        if (f) {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.stderrText.append(buf, n);
            std::fclose(f);
        }
        return r;
    }

    fs::path program_;
    fs::path root_;
    std::string instance_;
};

TEST_F(ProgramTest, WithoutFontsStopsWithTheStartupError) {
    Result r = Start();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "Trovika startup error: Missing font application components.\n");
}

TEST_F(ProgramTest, WithFontsStopsAtTheSkinAndStillSavesTheSettings) {
    const fs::path folder = root_ / "SDMMC" / "Trovika";
    // Any file named *.ttf passes the folder check until the font engine exists.
    std::FILE* f = std::fopen((folder / "Face.TTF").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Result r = Start();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "Trovika startup error: Missing core application components.\n");
    EXPECT_TRUE(fs::exists(folder / "trovika.opt"));
    EXPECT_TRUE(fs::exists(root_ / "registry.ini"));
}

// The run stops at the skin, before the map set opens and the place files
// are read; shutdown must then leave every one of them as it was, a readable
// one as much as one too long to be read. (How they are read and saved once
// a map set opens: PlaceFilesStartupTest.)
TEST_F(ProgramTest, PlaceFilesAreAsTheyWereAfterTheRun) {
    const fs::path folder = root_ / "SDMMC" / "Trovika";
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
        std::string text;
        std::FILE* f = std::fopen((folder / name).c_str(), "rb");
        if (f == nullptr) return std::string("(missing)");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
        return text;
    };
    for (const auto& file : files) {
        std::FILE* f = std::fopen((folder / file.name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.bytes.data(), 1, file.bytes.size(), f);
        std::fclose(f);
    }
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
