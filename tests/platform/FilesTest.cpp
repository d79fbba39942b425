#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

// A host folder outside the device root, removed with its contents.
class OutsideFolder {
public:
    OutsideFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "outside-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~OutsideFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    OutsideFolder(const OutsideFolder&) = delete;
    OutsideFolder& operator=(const OutsideFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Links inside the root that lead outside it: nothing is made, written,
// copied, renamed or removed there through them; links that stay inside
// work, and a link is renamed or removed itself.
TEST(FilesTest, LinksLeadingOutsideTheRootAreNotFollowed) {
    namespace fs = std::filesystem;
    TempDeviceRoot root;
    OutsideFolder outside;
    ASSERT_FALSE(outside.Path().empty());
    const fs::path out(outside.Path());
    { std::ofstream(out / "file.txt") << "outside"; }
    fs::create_directory(out / "sub");
    root.WriteFile("\\SDMMC\\real\\f.txt", "inside");
    const fs::path sd(root.HostPath("\\SDMMC"));
    fs::create_directory_symlink(out, sd / "out");
    fs::create_symlink(out / "file.txt", sd / "outfile");
    fs::create_symlink(out / "new.txt", sd / "dangling");
    fs::create_directory_symlink(sd / "real", sd / "inside");
    fs::create_directory_symlink("../..", sd / "up");  // relative, to the root's parent

    using platform::OpenDisposition;
    auto open = [](const char* path, OpenDisposition d) {
        platform::FileHandle h = platform::kNoFile;
        const int err = platform::OpenFile(path, d, h);
        platform::CloseFile(h);
        return err;
    };
    struct Case {
        const char* what;
        std::function<int()> op;
        int error;
    };
    const Case cases[] = {
        {"create in a linked folder",
         [&] { return open("\\SDMMC\\out\\x.txt", OpenDisposition::kOpenAlways); }, 5},
        {"create through a dangling link",
         [&] { return open("\\SDMMC\\dangling", OpenDisposition::kCreateAlways); }, 5},
        {"write a linked file",
         [&] { return open("\\SDMMC\\outfile", OpenDisposition::kOpenExisting); }, 5},
        {"read a linked file",
         [&] { return open("\\SDMMC\\outfile", OpenDisposition::kReadExisting); }, 5},
        {"a linked file named in another case",
         [&] { return open("\\sdmmc\\OUTFILE", OpenDisposition::kOpenExisting); }, 5},
        {"create through a relative link upwards",
         [&] { return open("\\SDMMC\\up\\trovika-escape.txt", OpenDisposition::kCreateAlways); },
         5},
        {"create beside the root through a relative link",
         [&] { return open("\\SDMMC\\Up\\trovika-escape2.txt", OpenDisposition::kCreateNew); }, 5},
        {"make a folder", [] { return platform::CreateDirectory("\\SDMMC\\out\\d"); }, 5},
        {"remove a folder", [] { return platform::RemoveDirectory("\\SDMMC\\out\\sub"); }, 5},
        {"delete a file", [] { return platform::DeleteFile("\\SDMMC\\out\\file.txt"); }, 5},
        {"move into",
         [] { return platform::MoveFile("\\SDMMC\\real\\f.txt", "\\SDMMC\\out\\f.txt"); }, 5},
        {"move out of",
         [] { return platform::MoveFile("\\SDMMC\\out\\file.txt", "\\SDMMC\\f2.txt"); }, 5},
        {"copy onto", [] { return platform::CopyFile("\\SDMMC\\real\\f.txt", "\\SDMMC\\outfile"); },
         5},
        {"copy from", [] { return platform::CopyFile("\\SDMMC\\outfile", "\\SDMMC\\real\\g.txt"); },
         5},
        {"resolve",
         [] {
             std::string host;
             return platform::ResolvePath("\\SDMMC\\out\\x.txt", host);
         },
         5},
        {"create through an inside link",
         [&] { return open("\\SDMMC\\inside\\y.txt", OpenDisposition::kOpenAlways); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.op(), c.error);
    }
    // The outside folder is as it was.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.txt", "sub"}));
    EXPECT_EQ(root.ReadFile("\\SDMMC\\real\\y.txt"), "");
    const fs::path beside = fs::path(root.HostRoot()).parent_path();
    EXPECT_FALSE(fs::exists(beside / "trovika-escape.txt"));
    EXPECT_FALSE(fs::exists(beside / "trovika-escape2.txt"));
    std::ifstream kept(out / "file.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "outside");

    // Links themselves are renamed and removed, never what they lead to.
    EXPECT_EQ(platform::MoveFile("\\SDMMC\\dangling", "\\SDMMC\\moved"), 0);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(sd / "moved")));
    EXPECT_EQ(platform::DeleteFile("\\SDMMC\\outfile"), 0);
    EXPECT_TRUE(fs::exists(out / "file.txt"));
}

// The demo device's fonts are links to the host's shared data: they are read
// through the namespace, but never written.
TEST(FilesTest, LinkedSharedDataFilesAreReadOnly) {
    namespace fs = std::filesystem;
    fs::path shared;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/share", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        if (it->is_regular_file(ec) && access(it->path().c_str(), R_OK) == 0) {
            shared = it->path();
            break;
        }
    }
    if (shared.empty()) GTEST_SKIP() << "no readable file under /usr/share";
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC");
    fs::create_symlink(shared, fs::path(root.HostPath("\\SDMMC")) / "font.ttf");
    platform::FileHandle h = platform::kNoFile;
    EXPECT_EQ(platform::OpenFile("\\SDMMC\\font.ttf", platform::OpenDisposition::kReadExisting, h),
              0);
    platform::CloseFile(h);
    uint32_t attributes = 0;
    EXPECT_EQ(platform::GetAttributes("\\SDMMC\\font.ttf", attributes), 0);
    EXPECT_EQ(platform::OpenFile("\\SDMMC\\font.ttf", platform::OpenDisposition::kOpenExisting, h),
              5);
    EXPECT_EQ(platform::CopyFile("\\SDMMC\\font.ttf", "\\SDMMC\\copy.ttf"), 0);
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

// The inotify descriptors this process holds.
int InotifyDescriptors() {
    namespace fs = std::filesystem;
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        n += fs::read_symlink(e.path(), error).string() == "anon_inode:inotify";
    }
    return n;
}

// Switches the folder watch for one test; back on at the end.
class FolderWatchScope {
public:
    explicit FolderWatchScope(bool on) { platform::SetFolderWatch(on); }
    ~FolderWatchScope() { platform::SetFolderWatch(true); }
};

// Each look-up sees the folder as it is, whether the layer watches the
// folder (and keeps its names) or asks the system every time.
void ExpectLookUpsSeeEveryChangeOfTheFolder() {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\LOGS");
    const std::string r = root.HostRoot();
    const std::string logs = r + "/SDMMC/LOGS";
    auto make = [](const std::string& host) { std::ofstream(host) << "x"; };
    namespace fs = std::filesystem;
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string expected;  // the host path "\SDMMC\Logs\TRACK.GPX" resolves to
    };
    const Step steps[] = {
        {"a name made", [&] { make(logs + "/Track.gpx"); }, logs + "/Track.gpx"},
        {"a twin in another case", [&] { make(logs + "/TRACK.gpx"); }, logs + "/TRACK.gpx"},
        {"the twin removed", [&] { fs::remove(logs + "/TRACK.gpx"); }, logs + "/Track.gpx"},
        {"renamed to another case", [&] { fs::rename(logs + "/Track.gpx", logs + "/track.gpx"); },
         logs + "/track.gpx"},
        {"removed", [&] { fs::remove(logs + "/track.gpx"); }, logs + "/TRACK.GPX"},
        {"made through the layer",
         [&] {
             platform::FileHandle h = platform::kNoFile;
             ASSERT_EQ(platform::OpenFile("\\SDMMC\\Logs\\track.Gpx",
                                          platform::OpenDisposition::kCreateNew, h),
                       0);
             platform::CloseFile(h);
         },
         logs + "/track.Gpx"},
        {"the folder replaced",
         [&] {
             fs::remove_all(logs);
             fs::create_directory(logs);
             make(logs + "/tRACK.GPX");
         },
         logs + "/tRACK.GPX"},
        {"a folder above moved away and made again",
         [&] {
             fs::rename(r + "/SDMMC", r + "/Card");
             fs::create_directories(logs);
         },
         logs + "/TRACK.GPX"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        std::string host;
        ASSERT_EQ(platform::ResolvePath("\\SDMMC\\Logs\\TRACK.GPX", host), 0);
        EXPECT_EQ(host, step.expected);
    }
}

// The names of a folder looked in are kept between look-ups: every change
// made since, by the layer or behind its back, must be seen by the next
// look-up ignoring case, twins in two cases included (the first in byte
// order wins), as must a folder replaced by another at the same path.
TEST(FilesTest, CaseInsensitiveLookUpsSeeEveryChangeOfTheFolder) {
    ExpectLookUpsSeeEveryChangeOfTheFolder();
    EXPECT_GE(InotifyDescriptors(), 1);
}

// Switched off, as a one-shot command does, the layer holds no watch (the
// one it held is dropped) and still answers every look-up.
TEST(FilesTest, WithoutTheFolderWatchLookUpsGoToTheSystem) {
    {
        TempDeviceRoot root;
        std::string host;
        ASSERT_EQ(platform::ResolvePath("\\SDMMC\\x", host), 0);
    }
    FolderWatchScope off(false);
    EXPECT_EQ(InotifyDescriptors(), 0);
    ExpectLookUpsSeeEveryChangeOfTheFolder();
    EXPECT_EQ(InotifyDescriptors(), 0);
}

// Folders once resolved are not looked at again on every call: each change
// on the way, by this layer, by the host or by another process, must still
// be seen at the next look-up.
TEST(FilesTest, ResolvedFoldersSeeEveryChangeOnTheirWay) {
    TempDeviceRoot root;
    OutsideFolder outside;
    ASSERT_FALSE(outside.Path().empty());
    root.WriteFile("\\SDMMC\\Maps\\Demo\\map.inf", "");
    const std::string r = root.HostRoot();
    const std::string card = r + "/SDMMC";
    namespace fs = std::filesystem;
    fs::create_directories(outside.Path() + "/Demo");
    std::ofstream(outside.Path() + "/Demo/map.inf") << "x";
    auto shell = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0); };
    struct Step {
        const char* what;
        std::function<void()> change;
        int error;
        std::string expected;  // the host path "\sdmmc\maps\demo\MAP.INF" resolves to
    };
    const Step steps[] = {
        {"the first look", [] {}, 0, card + "/Maps/Demo/map.inf"},
        {"the same look again", [] {}, 0, card + "/Maps/Demo/map.inf"},
        {"a folder on the way renamed through the layer",
         [] { ASSERT_EQ(platform::MoveFile("\\SDMMC\\Maps", "\\SDMMC\\Old"), 0); }, 0,
         card + "/maps/demo/MAP.INF"},
        {"made again in another case by another process",
         [&] {
             shell("mkdir -p '" + card + "/MAPS/Demo' && touch '" + card + "/MAPS/Demo/map.inf'");
         },
         0, card + "/MAPS/Demo/map.inf"},
        {"a twin in the case asked for made on the way",
         [&] { fs::create_directories(card + "/maps/demo"); }, 0, card + "/maps/demo/MAP.INF"},
        {"the twin removed through the layer",
         [] {
             ASSERT_EQ(platform::RemoveDirectory("\\SDMMC\\maps\\demo"), 0);
             ASSERT_EQ(platform::RemoveDirectory("\\SDMMC\\maps"), 0);
         },
         0, card + "/MAPS/Demo/map.inf"},
        {"a folder on the way replaced by a link leading outside",
         [&] {
             fs::rename(card + "/MAPS", card + "/Kept");
             fs::create_directory_symlink(outside.Path(), card + "/MAPS");
         },
         platform::kErrorAccessDenied, ""},
        {"the link removed and the folder put back by another process",
         [&] { shell("rm '" + card + "/MAPS' && mv '" + card + "/Kept' '" + card + "/Maps'"); }, 0,
         card + "/Maps/Demo/map.inf"},
        {"the first folder moved away and made again",
         [&] {
             fs::rename(card, r + "/Card");
             fs::create_directories(card + "/Maps/Demo");
         },
         0, card + "/Maps/Demo/MAP.INF"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        std::string host;
        ASSERT_EQ(platform::ResolvePath("\\sdmmc\\maps\\demo\\MAP.INF", host), step.error);
        if (step.error == 0) {
            EXPECT_EQ(host, step.expected);
        }
    }
}

// What a name answers when it is asked for its attributes, links and paths
// beneath a file included.
TEST(FilesTest, AttributesOfFilesFoldersLinksAndPathsBeneathAFile) {
    TempDeviceRoot root;
    root.WriteFile("\\SDMMC\\Trovika\\map.inf", "");
    const std::string r = root.HostRoot();
    std::filesystem::create_symlink(r + "/SDMMC/Trovika/map.inf", r + "/SDMMC/Trovika/link.inf");
    std::filesystem::create_directory_symlink(r + "/SDMMC/Trovika", r + "/SDMMC/Linked");
    struct Case {
        const char* device;
        int error;
        uint32_t attributes;
    };
    const Case cases[] = {
        {"\\SDMMC", 0, platform::kAttrDirectory | platform::kAttrTemporary},
        {"\\sdmmc\\trovika", 0, platform::kAttrDirectory},
        {"\\SDMMC\\Trovika\\MAP.INF", 0, platform::kAttrArchive},
        {"\\SDMMC\\Trovika\\link.inf", 0, platform::kAttrArchive},  // what it leads to
        {"\\SDMMC\\Linked\\map.inf", 0, platform::kAttrArchive},
        {"\\SDMMC\\Trovika\\missing.inf", platform::kErrorFileNotFound, 0},
        {"\\SDMMC\\Trovika\\map.inf\\g", platform::kErrorPathNotFound, 0},
        {"\\SDMMC\\Trovika\\map.inf\\g\\h", platform::kErrorPathNotFound, 0},
        {"\\SDMMC\\none\\map.inf", platform::kErrorPathNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        uint32_t attributes = 0;
        EXPECT_EQ(platform::GetAttributes(c.device, attributes), c.error);
        EXPECT_EQ(attributes, c.attributes);
    }
}

// A file that must exist is told apart from a folder that does not, also
// when it is asked for again after it was made meanwhile.
TEST(FilesTest, OpeningAMissingFileOrAFileInAMissingFolder) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Maps");
    struct Case {
        const char* device;
        platform::OpenDisposition disposition;
        int error;
    };
    const Case cases[] = {
        {"\\SDMMC\\Maps\\map.inf", platform::OpenDisposition::kReadExisting, 2},
        {"\\sdmmc\\maps\\map.inf", platform::OpenDisposition::kOpenExisting, 2},
        {"\\SDMMC\\None\\map.inf", platform::OpenDisposition::kReadExisting, 3},
        {"\\SDMMC\\None\\map.inf", platform::OpenDisposition::kOpenExisting, 3},
        {"\\SDMMC\\None\\map.inf", platform::OpenDisposition::kCreateNew, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        platform::FileHandle h = platform::kNoFile;
        EXPECT_EQ(platform::OpenFile(c.device, c.disposition, h), c.error);
        EXPECT_EQ(h, platform::kNoFile);
    }
    root.WriteFile("\\SDMMC\\Maps\\MAP.INF", "x");
    platform::FileHandle h = platform::kNoFile;
    ASSERT_EQ(
        platform::OpenFile("\\SDMMC\\Maps\\map.inf", platform::OpenDisposition::kReadExisting, h),
        0);
    platform::CloseFile(h);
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
