// Map sets cut short, through the program's own start-up on the demo device
// (the kit skin, Monaco compiled from the extract as "Demo"): a compile of a
// second set stopped at each of its writing steps leaves the device with
// only whole sets to offer, so the map chooser offers the two whole ones and
// the chosen one opens; a set that was cut short in another way (an older
// compile, a copy cut off: its information there, its styles not) is told
// about in the program's own box when it is the one chosen, and the start
// goes on with the next set that opens; only when none opens does the start
// stop with "The map could not be opened."
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/PlaceSearch.h"
#include "app/ProgramServices.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/MapChooserDlg.h"
#include "mapdata/MapManager.h"
#include "support/FolderSnapshot.h"
#include "support/TestPaths.h"
#include "tests/app/DemoDeviceRun.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmSampleExtract.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProgramFolder[] = "\\SDMMC\\Trovika";
constexpr char kSecondSet[] = "\\SDMMC\\Trovika\\Zweite";
constexpr char kHalfSet[] = "\\SDMMC\\Trovika\\Halb";

// The folder name a chooser state shows: its second line, up to the date.
std::string ShownFolder(const std::string& state) {
    const size_t line = state.find("\r\n");
    if (line == std::string::npos) return state;
    const std::string second = state.substr(line + 2);
    return second.substr(0, second.find(','));
}

// What a run saw; it outlives the program, which the shutdown deletes.
struct StartRun {
    std::string wanted;  // the folder the chooser is set to, else its own choice
    std::string chooserShot;
    std::vector<std::string> offered;
    std::vector<std::string> messages;
    std::string opened;
    int placeCountry = 0;  // the country the address search starts in
    bool reachedMapScreen = false;
};

// The program's own services; the chooser is worked once it is ready: every
// set it offers is noted and the wanted one taken; the map screen notes which
// set is open and closes the window.
class StartingProgram : public ProgramServices {
public:
    explicit StartingProgram(StartRun& run) : run_(run) {}

    int ShowMessage(int text, int, int, int caption, int, bool) override {
        run_.messages.push_back(std::to_string(text) + "/" + std::to_string(caption));
        return 0;
    }
    int RunMapChooser() override {
        WhenOnTop<MapChooserDlg> chooser([](MapChooserDlg& d) { return d.IsEnabled(); },
                                         [this](MapChooserDlg& d) { Choose(d); });
        return ProgramServices::RunMapChooser();
    }
    int RunMainView() override {
        run_.reachedMapScreen = true;
        run_.opened = GetMapManager()->GetMapSetName();
        run_.placeCountry = GetPlaceSearch().PlaceController()->Slot(1).id;
        return 4;
    }

private:
    void Choose(MapChooserDlg& chooser) {
        if (!run_.chooserShot.empty()) DemoDeviceRun::KeepFrame(chooser, run_.chooserShot);
        LabelButton* map = chooser.MapButton();
        for (int i = 0; i < map->StateCount(); ++i) {
            run_.offered.push_back(ShownFolder(map->GetStateText()));
            TapThrough(chooser, map);
        }
        for (int i = 0; i < map->StateCount() && ShownFolder(map->GetStateText()) != run_.wanted;
             ++i) {
            TapThrough(chooser, map);
        }
        TapThrough(chooser, chooser.OkButton());
    }

    StartRun& run_;
};

// The box on top of the start-up, when one comes: its caption and text,
// kept as a picture; OK ends it.
struct Notice {
    bool shown = false;
    std::string caption;
    std::string text;
};

class InterruptedCompileStartupTest : public DemoDeviceRun {
protected:
    void SetUp() override {
        DemoDeviceRun::SetUp();
        RemoveOtherSets();
    }
    void TearDown() override { RemoveOtherSets(); }

    static void RemoveOtherSets() {
        for (const char* name : {"Zweite", ".Zweite.new", ".Zweite.old", "Halb"})
            fs::remove_all(root_->HostPath(std::string(kProgramFolder) + "\\" + name));
    }

    // A set whose information is there but whose styles are not: what an
    // older compile killed before its styles, or a copy cut off, leaves.
    static void WriteHalfSet() {
        ASSERT_NO_FATAL_FAILURE(AddTownSet(kHalfSet, "Halbe Karte"));
        for (const auto& entry : fs::directory_iterator(root_->HostPath(kHalfSet))) {
            if (entry.path().extension() == ".sty") fs::remove(entry.path());
        }
    }

    // Runs the program's start-up with the last used set given, and the
    // country of the address search when `country` is set; `notice` hears
    // the box that comes on top during it.
    void Start(StartRun& run, const std::string& lastUsed, Notice* notice = nullptr,
               const std::string& country = {}) {
        root_->WriteFile(
            kOptions,
            "[Map]\r\nMapLastUsed=" + lastUsed + "\r\n\r\n" +
                (country.empty() ? "" : "[LastAddress]\r\nCountryIdx=" + country + "\r\n\r\n"));
        Application::Create(nullptr, 0, "", std::make_unique<StartingProgram>(run));
        std::unique_ptr<WhenOnTop<MessageDlg>> box;
        if (notice != nullptr) {
            box = std::make_unique<WhenOnTop<MessageDlg>>(
                [](MessageDlg& d) { return d.IsEnabled(); },
                [notice](MessageDlg& d) {
                    notice->shown = true;
                    notice->caption = d.CaptionLabel() ? d.CaptionLabel()->Text() : "";
                    notice->text = d.TextLabel() ? d.TextLabel()->Text() : "";
                    KeepFrame(d, "map-set-not-opened");
                    d.SetEndCode(0);
                    d.Close();
                });
        }
        Application::Current()->Run();
        box.reset();
        Application::Shutdown();
    }
};

// Each step at which the compile reports having written something, in
// order, from a compile of the small extract that runs through.
std::vector<std::string> WritingSteps(const std::string& extract, const std::string& target) {
    std::vector<std::string> steps;
    OsmCompileOptions options;
    options.input = extract;
    options.target = target;
    options.onStep = [&steps](const std::string& step) {
        if (step.ends_with(" written")) steps.push_back(step);
    };
    std::string error;
    EXPECT_TRUE(CompileOsmMap(options, nullptr, error)) << error;
    return steps;
}

// The failure injected into a compile as one of its steps ends.
struct CompileStopped {};

// Compiles the extract in place of `target`, stopped as the step ends: what
// the compile would do next is left undone, as when its process is killed
// there (only the destructors of what it holds run: its temporary files
// go, the folder it writes stays). True when it was stopped.
bool CompileStoppedAt(const std::string& extract, const std::string& target,
                      const std::string& step) {
    OsmCompileOptions options;
    options.input = extract;
    options.target = target;
    options.onStep = [&step](const std::string& done) {
        if (done == step) throw CompileStopped{};
    };
    std::string error;
    try {
        CompileOsmMap(options, nullptr, error);
    } catch (const CompileStopped&) {
        return true;
    }
    return false;
}

TEST_F(InterruptedCompileStartupTest, ACompileStoppedAtAnyWritingStepLeavesOnlyWholeSetsToOffer) {
    const std::string extract = root_->HostPath("\\small.osm.pbf");
    root_->WriteFile("\\small.osm.pbf", OsmXmlToPbf(SmallOsmExtract()));
    const std::vector<std::string> steps = WritingSteps(extract, root_->HostPath("\\scratch"));
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps.back(), "map.inf written");
    ASSERT_NO_FATAL_FAILURE(AddTownSet(kSecondSet, "Zweite Karte"));
    const std::string staged = root_->HostPath(std::string(kProgramFolder) + "\\.Zweite.new");
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        // The second set is being replaced when the compile stops.
        ASSERT_TRUE(CompileStoppedAt(extract, root_->HostPath(kSecondSet), step));
        ASSERT_TRUE(fs::exists(staged)) << "the stop left nothing half written";
        StartRun run;
        run.wanted = "Zweite";
        if (step == steps.back()) run.chooserShot = "map-chooser-after-stopped-compile";
        Start(run, "Demo");
        std::sort(run.offered.begin(), run.offered.end());
        EXPECT_EQ(run.offered, (std::vector<std::string>{"Demo", "Zweite"}));
        EXPECT_TRUE(run.reachedMapScreen) << ::testing::PrintToString(run.messages);
        EXPECT_EQ(run.opened, "Zweite");
    }
    fs::remove_all(root_->HostPath("\\scratch"));
    fs::remove(extract);
}

// trovika_osm_compile --steps run as a process of its own and held at the
// end of each step. Its standard error is a pipe of one page that is kept
// full: the line the compile writes as a step ends waits there (a line is
// written whole or waits for room). To let one line through, the compile
// is stopped (SIGSTOP), the page taken out, all of it but the waiting
// line's room put back, and the compile let go on: its line fills the page
// again, and the next one waits in turn. A kill while a line waits stops
// the compile right after that step, with nothing of the next one done.
class HeldCompile {
public:
    explicit HeldCompile(const std::vector<std::string>& args) {
        page_ = sysconf(_SC_PAGESIZE);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        read_ = ends[0];
        write_ = ends[1];
        if (fcntl(write_, F_SETPIPE_SZ, int(page_)) != page_ || !PutBack(page_)) return;
        std::vector<std::string> words{std::string(BinaryDir()) + "/tools/trovika_osm_compile",
                                       "--steps"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, write_, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    HeldCompile(const HeldCompile&) = delete;
    HeldCompile& operator=(const HeldCompile&) = delete;
    ~HeldCompile() {
        if (pid_ > 0) Kill();
        if (read_ >= 0) close(read_);
        if (write_ >= 0) close(write_);
    }

    // Waits until the compile is held at the end of a step: true; false
    // when it ended first (its exit status in Status()) or was not held
    // within a minute.
    bool Held() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                return false;
            }
            if ((waiting_ = WaitingLine()) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Lets the held line through; false when the compile could not be
    // stopped and let go on as above.
    bool Release() {
        int status = 0;
        if (kill(pid_, SIGSTOP) != 0 || waitpid(pid_, &status, WUNTRACED) != pid_ ||
            !WIFSTOPPED(status)) {
            return false;
        }
        std::string page(size_t(page_), '\0');
        for (ssize_t got = 0, n = 0; got < page_; got += n) {
            if ((n = read(read_, page.data() + got, size_t(page_ - got))) <= 0) return false;
        }
        seen_ += page;
        const bool putBack = PutBack(page_ - waiting_);
        kill(pid_, SIGCONT);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int queued = 0;
        while (putBack && ioctl(read_, FIONREAD, &queued) == 0 && queued < page_) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return putBack;
    }
    // Kills the compile where it is held.
    void Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = -1;
        pid_ = -1;
    }
    // The exit status of a compile that ended by itself; -1 for a kill.
    int Status() const { return status_; }
    // The steps whose lines went through, in order, once the compile has
    // ended.
    std::vector<std::string> Steps() {
        if (write_ >= 0) close(write_);
        write_ = -1;
        char buffer[4096];
        for (ssize_t n; (n = read(read_, buffer, sizeof buffer)) > 0;)
            seen_.append(buffer, size_t(n));
        std::vector<std::string> steps;
        for (size_t at = 0, end; at < seen_.size(); at = end + 1) {
            end = std::min(seen_.find('\n', at), seen_.size());
            if (end > at)
                steps.push_back(seen_.substr(at, std::min(seen_.find(':', at), end) - at));
        }
        return steps;
    }

private:
    // Fills the pipe's page with line ends, `bytes` of them.
    bool PutBack(long bytes) {
        const std::string filler(size_t(bytes), '\n');
        return write(write_, filler.data(), filler.size()) == bytes;
    }
    // The length of the line a thread of the compile waits to write to its
    // standard error; 0 when none waits.
    long WaitingLine() const {
        std::error_code ec;
        const fs::path tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (fs::directory_iterator it(tasks, ec), end; !ec && it != end; it.increment(ec)) {
            std::ifstream in(it->path() / "syscall");
            std::string call, file, buffer, length;
            if (in >> call >> file >> buffer >> length && call == std::to_string(SYS_write) &&
                file == "0x2") {
                return std::stol(length, nullptr, 16);
            }
        }
        return 0;
    }

    pid_t pid_ = -1;
    int read_ = -1;
    int write_ = -1;
    long page_ = 0;
    long waiting_ = 0;
    int status_ = -1;
    std::string seen_;
};

// The compile killed as a user's kill would, right after each of its
// writing steps, in place of an older set: the set is then the older one
// whole until the new one is in place, and the new one whole after; the
// program offers and opens only whole sets; and the next compile clears
// what the killed one left before it reads the extract.
TEST_F(InterruptedCompileStartupTest, ACompileKilledAfterAnyWritingStepLeavesOneWholeSet) {
    const std::string extract = root_->HostPath("\\small.osm.pbf");
    root_->WriteFile("\\small.osm.pbf", OsmXmlToPbf(SmallOsmExtract()));
    const fs::path programFolder = root_->HostPath(kProgramFolder);
    const fs::path scratch = root_->HostPath("\\scratch");
    const fs::path second = root_->HostPath(kSecondSet);
    ASSERT_NO_FATAL_FAILURE(AddTownSet(kSecondSet, "Zweite Karte"));
    const auto older = FolderSnapshot(second);
    // The steps of a compile that runs through in place of that set, and
    // the set it writes.
    fs::copy(second, scratch, fs::copy_options::recursive);
    HeldCompile whole({extract, scratch.string(), "Neu"});
    while (whole.Held()) ASSERT_TRUE(whole.Release());
    ASSERT_EQ(whole.Status(), 0);
    const std::vector<std::string> steps = whole.Steps();
    const auto read = std::find(steps.begin(), steps.end(), "arc flags computed");
    ASSERT_NE(read, steps.end()) << ::testing::PrintToString(steps);
    ASSERT_EQ(steps.back(), "map set in place");
    const auto newer = FolderSnapshot(scratch);
    // Where the file system lets two folders change places in one rename,
    // no moment passes without a set at the target.
    const fs::path a = scratch / "a", b = scratch / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "older set moved aside"), 0);
    }
    // The second set's folder and whatever lies beside it under its name.
    const auto leftovers = [&programFolder] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(programFolder)) {
            const std::string name = entry.path().filename().string();
            if (name.find("Zweite") != std::string::npos) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };

    for (auto step = read + 1; step != steps.end(); ++step) {
        SCOPED_TRACE("killed after " + *step);
        HeldCompile run({extract, second.string(), "Neu"});
        // Held at its first step, it has cleared what the last kill left.
        ASSERT_TRUE(run.Held());
        EXPECT_EQ(leftovers(), std::vector<std::string>{"Zweite"});
        EXPECT_TRUE(FolderSnapshot(second) == older) << "the older set is not whole";
        for (auto done = steps.begin(); done != step; ++done) {
            ASSERT_TRUE(run.Release() && run.Held()) << "not held after " << *done;
        }
        run.Kill();
        EXPECT_EQ(run.Steps(), std::vector<std::string>(steps.begin(), step));
        if (*step == "older set moved aside") {
            // Where the two sets cannot change places in one rename.
            EXPECT_FALSE(fs::exists(second));
            EXPECT_TRUE(FolderSnapshot(programFolder / ".Zweite.old") == older);
        } else {
            EXPECT_TRUE(FolderSnapshot(second) == (*step == "map set in place" ? newer : older))
                << "not a whole set";
        }
        StartRun start;
        start.wanted = "Zweite";
        Start(start, "Demo");
        std::sort(start.offered.begin(), start.offered.end());
        const bool gone = !fs::exists(second);
        // With one set left the program takes it without asking.
        const std::vector<std::string> wholeSets =
            gone ? std::vector<std::string>{} : std::vector<std::string>{"Demo", "Zweite"};
        EXPECT_EQ(start.offered, wholeSets);
        EXPECT_TRUE(start.reachedMapScreen) << ::testing::PrintToString(start.messages);
        EXPECT_EQ(start.opened, gone ? "Demo" : "Zweite");
    }
    // The next compile that runs through clears what the last kill left
    // (the older set, which had changed places with the new one) and puts
    // the same new set in place.
    HeldCompile last({extract, second.string(), "Neu"});
    while (last.Held()) ASSERT_TRUE(last.Release());
    EXPECT_EQ(last.Status(), 0);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"Zweite"});
    EXPECT_TRUE(FolderSnapshot(second) == newer);
    fs::remove_all(scratch);
    fs::remove(extract);
}

TEST_F(InterruptedCompileStartupTest, AChosenSetThatCannotBeOpenedIsToldAboutAndTheNextOneOpens) {
    ASSERT_NO_FATAL_FAILURE(WriteHalfSet());
    StartRun run;
    run.wanted = "Halb";
    Notice notice;
    Start(run, "Halb", &notice, "3");
    EXPECT_EQ(run.offered.size(), 2u);
    ASSERT_TRUE(run.reachedMapScreen) << ::testing::PrintToString(run.messages);
    EXPECT_EQ(run.opened, "Demo");
    // The address search starts in Demo's own area, not in the country
    // kept for Halb.
    EXPECT_EQ(run.placeCountry, -1);
    EXPECT_EQ(std::count(run.messages.begin(), run.messages.end(), "389/390"), 0);
    ASSERT_TRUE(notice.shown) << "no box was on top";
    EXPECT_EQ(notice.caption, "Trovika");
    EXPECT_EQ(notice.text,
              "The map set \"Halb\" could not be opened: it is incomplete or damaged. \"Demo\" is "
              "opened instead.");
    // The next start goes to the set that opened.
    SettingsStore saved(kOptions, "\\SDMMC\\Trovika\\none.opt");
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetString(SettingSection::Map, SettingKey::MapLastUsed), "Demo");
}

TEST_F(InterruptedCompileStartupTest, WhenNoSetOpensTheStartStopsAsBefore) {
    ASSERT_NO_FATAL_FAILURE(WriteHalfSet());
    // The only whole set hidden from the scan, as a folder being written is.
    const fs::path demo = root_->HostPath("\\SDMMC\\Trovika\\Demo");
    const fs::path hidden = root_->HostPath("\\SDMMC\\Trovika\\.Demo.hidden");
    fs::rename(demo, hidden);
    StartRun run;
    Notice notice;
    Start(run, "Halb", &notice);
    fs::rename(hidden, demo);
    EXPECT_FALSE(run.reachedMapScreen);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back(), "389/390");
    EXPECT_FALSE(notice.shown);
}

}  // namespace
