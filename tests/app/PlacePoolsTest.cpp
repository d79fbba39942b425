/*
 * Loads place files from a temporary device folder through PlacePools, changes the entries in
 * memory, saves, and compares the bytes left on disk. Loading a file also settles its state:
 * kWritable lets the next save replace it, kKept makes the save leave it alone. A store that was
 * not loaded is not saved, so the load has to come first. The tests hold the stores as fakes whose
 * entries they can set and read directly, except for one that runs the program's own stores to pin
 * the real file format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LocationHistoryAdapter.h"
#include "app/PlacePools.h"
#include "app/PlaceSearch.h"
#include "base/ReplacingSave.h"
#include "search/LocationHistory.h"
#include "support/TempDeviceRoot.h"
#include "tests/app/PlaceFakes.h"

namespace {

constexpr char kDir[] = "\\SDMMC\\Trovika";

// The fakes are declared before pools because its initializer takes them, and members are built in
// declaration order. PlacePools works on these same objects, so a test sees a load in entries and
// a save picks up what the test puts there. The folder is made only after pools has been
// constructed.
struct Fixture {
    TempDeviceRoot root;
    FakePool historyPool, personalPool;
    FakeLocationHistory history;
    PlacePools pools{kDir, historyPool, personalPool, history};

    Fixture() { root.MakeDir(kDir); }
    std::string Path(const char* name) const { return std::string(kDir) + "\\" + name; }
};

// Marks a case without a file. An empty string cannot do that, since an existing file of zero
// bytes is a case of its own.
const std::string kMissing = "<missing>";

}  // namespace

TEST(PlacePoolsTest, APoolFileIsReadOrKeptAndOnlyReadOrNewFilesAreSaved) {
    struct Case {
        const char* what;
        std::string content;  // kMissing: no file
        std::vector<std::string> loaded;
        PlacePools::FileState state;
    };
    // The longest text that is still read: 14996 letters plus ";b" make 14998 bytes and give two
    // entries. The case that appends "c" has 14999 and is refused whole, not cut.
    const std::string longest = std::string(14998 - 2, 'a') + ";b";
    // Each row gives the file, the entries expected after loading and the resulting state. The
    // zero byte row passes the length 9 because a std::string built from the bare literal would
    // stop after "Nice" and never put the zero in the file. An empty or missing file holds nothing
    // to lose, so both stay writable.
    const Case cases[] = {
        {"missing", kMissing, {}, PlacePools::FileState::kWritable},
        {"clean", "Paris;Lyon", {"Paris", "Lyon"}, PlacePools::FileState::kWritable},
        {"14998 bytes", longest, {std::string(14996, 'a'), "b"}, PlacePools::FileState::kWritable},
        {"cut at a zero byte",
         std::string("Nice\0Rome", 9),
         {"Nice"},
         PlacePools::FileState::kWritable},
        {"empty", "", {}, PlacePools::FileState::kWritable},
        {"14999 bytes", longest + "c", {}, PlacePools::FileState::kKept},
        {"a read problem", "ERR:Paris", {}, PlacePools::FileState::kKept},
        {"the error flag", "FLAG", {}, PlacePools::FileState::kKept},
    };
    for (bool personal : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (personal ? " (personal)" : ""));
            Fixture f;
            const char* name =
                personal ? PlacePools::kPersonalPoolFile : PlacePools::kHistoryPoolFile;
            FakePool& pool = personal ? f.personalPool : f.historyPool;
            if (c.content != kMissing) f.root.WriteFile(f.Path(name), c.content);
            // Loading must clear the pool even when it takes nothing from the file; otherwise this
            // entry would show up in the comparison for the missing, empty and kept cases.
            pool.entries = {"left over"};
            personal ? f.pools.LoadPersonalPool() : f.pools.LoadHistoryPool();
            EXPECT_EQ(pool.entries, c.loaded);
            EXPECT_EQ(personal ? f.pools.PersonalPoolState() : f.pools.HistoryPoolState(), c.state);
            // Nothing is deleted on loading.
            EXPECT_EQ(f.root.Exists(f.Path(name)), c.content != kMissing);

            // Makes the pool differ from the file, so a save that wrongly ran on a kept file would
            // show. For "Paris;Lyon" the save has to add Oslo; for "ERR:Paris" the old bytes must
            // remain.
            pool.entries.push_back("Oslo");
            f.pools.SavePlacePools();
            const bool kept = c.state == PlacePools::FileState::kKept;
            EXPECT_EQ(f.root.ReadFile(f.Path(name)), kept ? c.content : pool.ToText());
            // The other pool was never loaded: no file appears for it.
            EXPECT_FALSE(f.root.Exists(
                f.Path(personal ? PlacePools::kHistoryPoolFile : PlacePools::kPersonalPoolFile)));
        }
    }
}

TEST(PlacePoolsTest, AFileThatCannotBeOpenedIsKept) {
    Fixture f;
    // A directory under the pool file's name exists but cannot be opened as a file. This has to
    // count as kept, not as missing, or the save would try to write there.
    f.root.MakeDir(f.Path(PlacePools::kHistoryPoolFile));
    f.pools.LoadHistoryPool();
    EXPECT_EQ(f.pools.HistoryPoolState(), PlacePools::FileState::kKept);
    f.pools.SavePlacePools();
    EXPECT_TRUE(f.root.Exists(f.Path(PlacePools::kHistoryPoolFile) + "\\"));
}

TEST(PlacePoolsTest, TheLocationHistoryIsAddedBackToFrontWithoutEmptyEntries) {
    Fixture f;
    // Entries are separated by "@" and each has a number and "$" before its text. "0$" and "4$"
    // have different texts after them: the first is empty and is skipped, "4$middle" is taken. The
    // newest entry stands first in the file and must be first in memory too, which is why the
    // entries are added starting from the oldest.
    f.root.WriteFile(f.Path(PlacePools::kLocationHistoryFile), "X1$newest@0$@4$middle@2$oldest");
    f.history.entries = {"left over"};
    f.pools.LoadLocationHistory(true);
    EXPECT_EQ(f.history.entries, (std::vector<std::string>{"newest", "middle", "oldest"}));

    // The front is the newest place, so the new entry must come out first in the saved text.
    f.history.entries.insert(f.history.entries.begin(), "added");
    f.pools.SaveLocationHistory();
    EXPECT_EQ(f.history.lastLimit, 14998);
    EXPECT_EQ(f.root.ReadFile(f.Path(PlacePools::kLocationHistoryFile)),
              "X1$added@1$newest@1$middle@1$oldest");
}

TEST(PlacePoolsTest, AnUnreadableLocationHistoryIsStillThereUnchangedAfterARun) {
    struct Case {
        const char* what;
        std::string content;
        bool hasMapData;
    };
    // Three reasons to keep the file: no signature, a length of 3 + 14999 = 15002 bytes against
    // the 14998 allowed, and a readable history that cannot be taken in without map data.
    const Case cases[] = {
        {"not a history", "garbage without the signature", true},
        {"too long", "X1$" + std::string(14999, 'n'), true},
        {"no map data to take it in", "X1$home", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const std::string path = f.Path(PlacePools::kLocationHistoryFile);
        f.root.WriteFile(path, c.content);
        // Start-up, a destination chosen, shutdown.
        f.pools.LoadLocationHistory(c.hasMapData);
        EXPECT_TRUE(f.history.entries.empty());
        f.history.entries.push_back("work");
        f.pools.SaveLocationHistory();
        EXPECT_EQ(f.root.ReadFile(path), c.content);
        EXPECT_EQ(f.pools.LocationHistoryState(), PlacePools::FileState::kKept);
    }
}

TEST(PlacePoolsTest, AMissingOrEmptyLocationHistoryIsWrittenAnew) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        Fixture f;
        const std::string path = f.Path(PlacePools::kLocationHistoryFile);
        if (empty) f.root.WriteFile(path, "");
        f.pools.SaveLocationHistory();  // before loading: nothing is written
        // The file exists here only if the test itself wrote it; saving before loading must not
        // create one.
        EXPECT_EQ(f.root.Exists(path), empty);
        f.pools.LoadLocationHistory(true);
        f.history.entries.push_back("home");
        f.pools.SaveLocationHistory();
        EXPECT_EQ(f.root.ReadFile(path), "X1$home");
    }
}

TEST(PlacePoolsTest, TheProgramsStoresWriteTheFilesBackByteForByte) {
    TempDeviceRoot root;
    root.MakeDir(kDir);
    HistoryPlaceStore<HistoryPool> historyPool;
    HistoryPlaceStore<History> personalPool;
    LocationHistory locationHistory;
    LocationHistoryAdapter history(locationHistory);
    PlacePools pools(kDir, historyPool, personalPool, history);
    const std::string hpool = "\xEF\xBB\xBF\x02XHistoryPool%\xEF\xBB\xBF\x02XHistory$0",
                      lochist = "\xEF\xBB\xBF\x02X2$2$3$a$@3$4$5$b$";
    root.WriteFile(std::string(kDir) + "\\hpool.txt", hpool);
    root.WriteFile(std::string(kDir) + "\\lochist.txt", lochist);
    pools.LoadHistoryPool();
    // There is no phpool.txt yet. Loading still matters, because it makes the pool writable and
    // the save then creates the file with the text of an empty store.
    pools.LoadPersonalPool();
    pools.LoadLocationHistory(true);
    pools.SavePlacePools();
    pools.SaveLocationHistory();
    EXPECT_EQ(root.ReadFile(std::string(kDir) + "\\hpool.txt"), hpool);
    EXPECT_EQ(root.ReadFile(std::string(kDir) + "\\phpool.txt"), "\xEF\xBB\xBF\x02XHistory$0");
    EXPECT_EQ(root.ReadFile(std::string(kDir) + "\\lochist.txt"), lochist);
}

TEST(PlacePoolsTest, AFailedSaveLeavesEveryPlaceFileByteForByte) {
    const struct {
        const char* what;
        SaveFault fault;
    } cases[] = {
        {"temporary file not writable", SaveFault::kTemporaryFile},
        {"short write", SaveFault::kShortWrite},
        {"replace refused", SaveFault::kReplace},
    };
    const char* files[] = {PlacePools::kHistoryPoolFile, PlacePools::kPersonalPoolFile,
                           PlacePools::kLocationHistoryFile};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.root.WriteFile(f.Path(files[0]), "Paris;Lyon");
        f.root.WriteFile(f.Path(files[1]), "Home");
        f.root.WriteFile(f.Path(files[2]), "X1$newest");
        f.pools.LoadHistoryPool();
        f.pools.LoadPersonalPool();
        f.pools.LoadLocationHistory(true);
        f.historyPool.entries.push_back("Oslo");
        f.personalPool.entries.push_back("Work");
        f.history.entries.push_back("added");
        {
            // The fault lasts until the end of this block, so both saves run into it while the
            // checks and the later save do not.
            ScopedSaveFault fault(c.fault);
            f.pools.SavePlacePools();
            f.pools.SaveLocationHistory();
        }
        EXPECT_EQ(f.root.ReadFile(f.Path(files[0])), "Paris;Lyon");
        EXPECT_EQ(f.root.ReadFile(f.Path(files[1])), "Home");
        EXPECT_EQ(f.root.ReadFile(f.Path(files[2])), "X1$newest");
        for (const char* file : files) {
            EXPECT_FALSE(f.root.Exists(f.Path(file) + kReplacingSaveSuffix)) << file;
        }
        // The next save goes through.
        f.pools.SavePlacePools();
        // Oslo is still in memory and the state is still writable: a failed save must neither drop
        // the entries nor turn the file into a kept one.
        EXPECT_EQ(f.root.ReadFile(f.Path(files[0])), "Paris;Lyon;Oslo");
    }
}
