#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"

namespace {

// Clears TROVIKA_ROOT and the root and program set by others for one test.
class DefaultRootScope {
public:
    DefaultRootScope() {
        root_ = platform::SetDeviceRoot("");
        program_ = platform::SetProgramHostPath("");
    }
    ~DefaultRootScope() {
        platform::SetDeviceRoot(root_);
        platform::SetProgramHostPath(program_);
    }

private:
    ScopedEnv env_{"TROVIKA_ROOT", nullptr};
    std::string root_, program_;
};

TEST(FilesTest, TheRootLiesTwoLevelsAboveTheProgramUnlessTheEnvironmentNamesIt) {
    DefaultRootScope scope;
    platform::SetProgramHostPath("/media/card/SDMMC/Trovika/trovika4");
    EXPECT_EQ(platform::GetDeviceRoot(), "/media/card");
    EXPECT_EQ(platform::GetProgramDevicePath(), "\\SDMMC\\Trovika\\trovika4");

    // Unless told otherwise the path the process was started by counts.
    platform::SetProgramHostPath("");
    EXPECT_EQ(platform::GetProgramHostPath().front(), '/');
    EXPECT_NE(platform::GetProgramHostPath().find("test_platform"), std::string::npos);

    platform::SetProgramHostPath("/dev-root/SDMMC/./Trovika//trovika4");
    setenv("TROVIKA_ROOT", "/dev-root/", 1);
    EXPECT_EQ(platform::GetDeviceRoot(), "/dev-root");
    EXPECT_EQ(platform::GetProgramDevicePath(), "\\SDMMC\\Trovika\\trovika4");

    // A program outside the root shows only its name.
    platform::SetProgramHostPath("/somewhere/else/trovika4");
    EXPECT_EQ(platform::GetProgramDevicePath(), "\\trovika4");

    // An explicit root wins over the environment.
    platform::SetDeviceRoot("/explicit");
    EXPECT_EQ(platform::GetDeviceRoot(), "/explicit");
}

TEST(FilesTest, ResolvesCaseInsensitivelyAndRefusesToLeaveTheRoot) {
    TempDeviceRoot root;
    root.WriteFile("\\SDMMC\\Trovika\\map.inf", "");
    const std::string r = root.HostRoot();
    struct Case {
        std::string device;
        int error;
        std::string host;
    };
    const Case cases[] = {
        {"\\SDMMC\\Trovika\\map.inf", 0, r + "/SDMMC/Trovika/map.inf"},
        {"\\sdmmc\\TROVIKA\\MAP.INF", 0, r + "/SDMMC/Trovika/map.inf"},
        {"/SDMMC/trovika/Map.Inf", 0, r + "/SDMMC/Trovika/map.inf"},
        {"\\sdmmc\\new\\File.TXT", 0, r + "/SDMMC/new/File.TXT"},  // missing parts as written
        {"SDMMC\\.\\x\\..\\Trovika", 0, r + "/SDMMC/Trovika"},
        {"\\", 0, r},
        {"\\..", 3, ""},
        {"\\SDMMC\\..\\..\\etc", 3, ""},
        {"", 3, ""},
        {"\\bad\xFF", 3, ""},  // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        std::string host;
        EXPECT_EQ(platform::ResolvePath(c.device, host), c.error);
        if (c.error == 0) {
            EXPECT_EQ(host, c.host);
        }
    }
}

TEST(FilesTest, WildcardPatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*", "anything", true},         {"*.*", "noext", true},
        {"*.sty", "day.sty", true},      {"*.sty", "DAY.STY", true},
        {"*.sty", "day.sty.bak", false}, {"*.dx", "b3d.dx", true},
        {"?.txt", "a.txt", true},        {"?.txt", "ab.txt", false},
        {"?.txt", "\xC3\xA9.txt", true},  // one character of two bytes
        {"a*b*c", "aXbYc", true},        {"a*b*c", "aXbY", false},
        {"map.inf", "MAP.INF", true},    {"map.inf", "map.in", false},
        {"*1", "roads.ldf1", true},      {"", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(platform::MatchesPattern(c.pattern, c.name), c.matches);
    }
}

TEST(FilesTest, WatchSeesNameChangesOfItsFolderOnly) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\deep");
    platform::ChangeWatch* watch =
        platform::WatchFolder("\\", platform::kNotifyFileName | platform::kNotifyDirName);
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(platform::HasChanged(watch));

    root.WriteFile("\\SDMMC\\deep\\inner.txt", "x");  // a sub-folder: not seen
    EXPECT_FALSE(platform::HasChanged(watch));

    std::filesystem::rename(root.HostPath("\\SDMMC"), root.HostPath("\\gone"));
    EXPECT_TRUE(platform::HasChanged(watch));
    EXPECT_TRUE(platform::HasChanged(watch));  // stays until re-armed
    platform::RearmWatch(watch);
    EXPECT_FALSE(platform::HasChanged(watch));

    root.WriteFile("\\new.txt", "");
    EXPECT_TRUE(platform::HasChanged(watch));
    platform::CloseWatch(watch);

    EXPECT_EQ(platform::WatchFolder("\\missing", 3), nullptr);
}

}  // namespace
