// The favourites and the location history through the real start-up and
// shutdown: the application over the program's own services on a device
// root with a complete map set. The skin and POI category checks, which
// cannot pass yet, are answered here; the map screen is replaced by a step
// that looks at (and changes) the places while the program runs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ProgramServices.h"
#include "base/Location.h"
#include "platform/clock.h"
#include "search/FavouritesList.h"
#include "search/FavouritesStore.h"
#include "search/LocationHistory.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"
#include "tests/app/StartupProgram.h"
#include "tools/CompleteMapSet.h"
#include "tools/FavouritesFileWriter.h"

namespace {

constexpr const char* kPlacesStartupFolder = "\\SDMMC\\Trovika";
constexpr const char* kFav = "\\SDMMC\\Trovika\\fav";
constexpr const char* kPlacesStartupLocationHistory = "\\SDMMC\\Trovika\\lochist.txt";

// Each test gets a fresh device root holding what start-up needs. The root stays for the whole
// test, so a second RunOnce finds the files that the first one saved.
class PlacesStartupTest : public ::testing::Test {
protected:
    PlacesStartupTest() {
        root_.SetProgramPath();
        LinkHostFile(root_, "\\SDMMC\\Trovika\\Vera.ttf", VeraFile("Vera.ttf"));
        root_.WriteFile("\\SDMMC\\Trovika\\poi_VIZ.def", "");
        WritePanelStyleFile(kPlacesStartupFolder);
        CompleteMapSetOptions demo;
        demo.folder = "\\SDMMC\\Trovika\\Demo";
        // EXPECT rather than ASSERT, because googletest's fatal assertions return from the
        // function in a way that a constructor does not allow.
        EXPECT_TRUE(WriteCompleteMapSet(demo));
    }
    // RunOnce shuts the application down itself. This covers a run that was left early, and it
    // happens before the clock and the device root are destroyed.
    void TearDown() override {
        if (Application::Current()) Application::Shutdown();
    }

    // One run of the program from start-up to shutdown; true when it reached
    // the map screen.
    bool RunOnce(std::function<void(StartupProgram&)> mainView) {
        auto program = std::make_unique<StartupProgram>(std::move(mainView));
        // The application takes over the program, so a plain pointer is kept to read the outcome.
        // Both reachedMainView and messages are read before Shutdown, while the program is still
        // there.
        StartupProgram* p = program.get();
        Application::Create(nullptr, 0, "", std::move(program));
        Application::Current()->Run();
        const bool reached = p->reachedMainView;
        if (!reached) ADD_FAILURE() << "stopped with " << ::testing::PrintToString(p->messages);
        Application::Shutdown();
        return reached;
    }

    // The clock comes before the ScopedClock that refers to it, so it is destroyed after it.
    platform::ManualClock clock_{5000};
    platform::ScopedClock scoped_{clock_};
    TempDeviceRoot root_;
};

}  // namespace

TEST_F(PlacesStartupTest, TheFavouritesFileIsMadeAndThePlacesComeBackAtTheNextStart) {
    // An ASSERT inside the step leaves only the lambda. It marks the test as failed, but RunOnce
    // still returns true if the map screen was reached.
    ASSERT_TRUE(RunOnce([](StartupProgram& p) {
        ASSERT_NE(p.GetFavourites(), nullptr);
        FavouriteLocation home;
        home.name = "Home";
        home.x = 7420000;
        home.y = 43730000;
        EXPECT_EQ(p.GetFavourites()->AddFavourite(home), 1);
        LocationHistory& history = *p.GetLocationHistory();
        AddressLocation address;
        address.SetCityName("Monaco");
        address.SetStreetName("Rue Grimaldi");
        address.SetHouseNumber("5");
        address.countryIndex = 1;
        // Added before "Port", so it must come back second: the history lists the newest entry
        // first.
        history.Add(HistoryEntryOf(address));
        history.AddPlace(kHistoryPoint, 7420000, 43730000, "Port");
    }));
    // The map set shows favourites by default: the layer was made visible.
    const std::vector<uint8_t> withHome = BuildFavouritesFile({{742000, 4373000, 1, "Home", ""}});
    EXPECT_EQ(root_.ReadFile(kFav), std::string(withHome.begin(), withHome.end()));
    const std::string written = root_.ReadFile(kPlacesStartupLocationHistory);
    ASSERT_EQ(written.substr(0, 5), "\xEF\xBB\xBF\x02X");

    // Copies are collected outside the step because the program and its lists are gone once
    // RunOnce returns.
    std::vector<std::string> names;
    std::vector<std::string> favourites;
    bool visible = false;
    ASSERT_TRUE(RunOnce([&](StartupProgram& p) {
        for (const LocationHistoryEntry& e : p.GetLocationHistory()->Entries()) {
            names.push_back(e.name);
        }
        for (const FavouriteEntry& f : p.GetFavourites()->Entries()) {
            favourites.push_back(f.location.name);
        }
        visible = p.GetFavourites()->GetStore()->IsVisible();
    }));
    EXPECT_EQ(names, (std::vector<std::string>{"Port", "Monaco, Rue Grimaldi 5"}));
    EXPECT_EQ(favourites, std::vector<std::string>{"Home"});
    EXPECT_TRUE(visible);
    // The second run only looked at the places, so its save at shutdown must reproduce the first
    // file exactly.
    EXPECT_EQ(root_.ReadFile(kPlacesStartupLocationHistory), written);
}

TEST_F(PlacesStartupTest, ANewFavouritesFileIsTheGoldenBytes) {
    ASSERT_TRUE(RunOnce([](StartupProgram& p) {
        ASSERT_NE(p.GetFavourites(), nullptr);
        EXPECT_EQ(p.GetFavourites()->GetCount(), 0);
        EXPECT_EQ(p.GetFavourites()->GetMaxCount(), 50);
    }));
    const std::vector<uint8_t> golden = BuildFavouritesFile({});
    // Checks the writer used for comparison as well, so that an empty or cut result cannot pass as
    // the expected file.
    ASSERT_EQ(golden.size(), 40u);
    EXPECT_EQ(root_.ReadFile(kFav), std::string(golden.begin(), golden.end()));
}

TEST_F(PlacesStartupTest, AnOversizedOrUnsignedHistoryStaysUnchanged) {
    // The oversized text comes to 11 + 15000 + 1 = 15012 bytes. In the last case the literal is
    // split because a hex escape takes in every hex digit after it, so "\x02" followed directly by
    // "2" would be read as one escape.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"unsigned", "X2$1$2$Port$"},
        {"oversized", "\xEF\xBB\xBF\x02X2$1$2$" + std::string(15000, 'n') + "$"},
        {"no X",
         "\xEF\xBB\xBF\x02"
         "2$1$2$Port$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root_.WriteFile(kPlacesStartupLocationHistory, c.text);
        // Starts at -1 so that a step that never ran is not mistaken for an empty history.
        int entries = -1;
        ASSERT_TRUE(RunOnce([&](StartupProgram& p) {
            entries = p.GetLocationHistory()->Count();
            // Gives the shutdown something to save; without a new entry an unchanged file would
            // prove little.
            p.GetLocationHistory()->AddPlace(kHistoryPoint, 1, 1, "new");
        }));
        EXPECT_EQ(entries, 0);
        // Compares with == inside EXPECT_TRUE, so a failure prints the short message and not 15000
        // letters.
        EXPECT_TRUE(root_.ReadFile(kPlacesStartupLocationHistory) == c.text) << "the file was changed";
    }
}
