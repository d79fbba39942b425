// The place pools and the location history through the real start-up and
// shutdown: the application over the program's own services, on a device
// root with a complete map set. The program itself still stops at its skin
// check before the map set opens, so the skin check is the one thing
// answered here; the run then goes on through the map set, the pools and
// the history up to the POI categories, which cannot be loaded yet.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationServices.h"
#include "app/PlacePools.h"
#include "app/PlaceSearch.h"
#include "app/ProgramServices.h"
#include "base/Path.h"
#include "platform/clock.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\Trovika";
constexpr const char* kHistoryPool = "\\SDMMC\\Trovika\\hpool.txt";
constexpr const char* kPersonalPool = "\\SDMMC\\Trovika\\phpool.txt";
constexpr const char* kLocationHistory = "\\SDMMC\\Trovika\\lochist.txt";
const std::string kSig = "\xEF\xBB\xBF\x02";

class SkinnedProgram : public ProgramServices {
public:
    explicit SkinnedProgram(std::vector<std::string>& messages) : messages_(messages) {}
    bool CheckSkinResources() override { return true; }
    bool SelectSkin(const std::string&) override { return true; }
    int ShowMessage(int text, int, int, int caption, int, bool) override {
        messages_.push_back(std::to_string(text) + "/" + std::to_string(caption));
        return 0;
    }

private:
    std::vector<std::string>& messages_;
};

class PlaceFilesStartupTest : public ::testing::Test {
protected:
    PlaceFilesStartupTest() {
        root_.SetProgramPath();
        LinkHostFile(root_, "\\SDMMC\\Trovika\\Vera.ttf", VeraFile("Vera.ttf"));
        WritePanelStyleFile(kFolder);
        CompleteMapSetOptions demo;
        demo.folder = "\\SDMMC\\Trovika\\Demo";
        EXPECT_TRUE(WriteCompleteMapSet(demo));
    }
    void TearDown() override {
        if (Application::Current()) Application::Shutdown();
    }

    // Runs the start-up as far as it goes and looks at the pools before
    // shutting down.
    // Runs the start-up as far as it goes, lets `use` act on the place search
    // and looks at the pools before shutting down.
    void RunAndShutdown(const std::function<void(PlaceSearch&)>& use = {}) {
        Application::Create(nullptr, 0, "", std::make_unique<SkinnedProgram>(messages_));
        Application* app = Application::Current();
        EXPECT_EQ(app->Run(), -1);
        // The next step that stops: no POI categories exist yet.
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_.back(), "1311/1312");
        EXPECT_EQ(app->mapSetName, "Demo");  // copied when the pools were reloaded
        ApplicationServices* services = app->Services().GetApplicationServices();
        ASSERT_NE(services, nullptr);
        historyPoolState_ = services->Pools().HistoryPoolState();
        personalPoolState_ = services->Pools().PersonalPoolState();
        locationHistoryState_ = services->Pools().LocationHistoryState();
        logsDir_ = app->GetLogsDir();
        reminderFlagMade_ = app->reminderFlag != nullptr;
        if (use) {
            auto* program = dynamic_cast<ProgramServices*>(&app->Services());
            ASSERT_NE(program, nullptr);
            use(program->GetPlaceSearch());
        }
        Application::Shutdown();
    }

    platform::ManualClock clock_{5000};
    platform::ScopedClock scoped_{clock_};
    TempDeviceRoot root_;
    std::vector<std::string> messages_;
    std::string logsDir_;
    bool reminderFlagMade_ = false;
    PlacePools::FileState historyPoolState_ = PlacePools::FileState::kNotLoaded;
    PlacePools::FileState personalPoolState_ = PlacePools::FileState::kNotLoaded;
    PlacePools::FileState locationHistoryState_ = PlacePools::FileState::kNotLoaded;
};

TEST_F(PlaceFilesStartupTest, MissingFilesAreWrittenAtShutdown) {
    RunAndShutdown();
    EXPECT_EQ(historyPoolState_, PlacePools::FileState::kWritable);
    EXPECT_EQ(personalPoolState_, PlacePools::FileState::kWritable);
    EXPECT_EQ(locationHistoryState_, PlacePools::FileState::kWritable);
    // The empty pool and history in their text forms.
    EXPECT_EQ(root_.ReadFile(kHistoryPool), kSig + "XHistoryPool%" + kSig + "XHistory$0");
    EXPECT_EQ(root_.ReadFile(kPersonalPool), kSig + "XHistory$0");
    // An empty history is its signature and the "X".
    EXPECT_EQ(root_.ReadFile(kLocationHistory), "\xEF\xBB\xBF\x02X");
    // The add-ins folder was made beside the map set folder, announced and
    // remembered; the logs go beside it too.
    EXPECT_TRUE(root_.Exists("\\SDMMC\\Trovika\\TrovikaAddins"));
    EXPECT_EQ(messages_.front(), "1100/7");
    EXPECT_NE(root_.ReadFile("\\SDMMC\\Trovika\\trovika.opt")
                  .find("AddInsPath=\\SDMMC\\Trovika\\TrovikaAddins\r\n"),
              std::string::npos);
    EXPECT_EQ(logsDir_, "\\SDMMC\\Trovika\\LOGS");
    EXPECT_TRUE(reminderFlagMade_);
}

TEST_F(PlaceFilesStartupTest, ReadableFilesComeBackAsTheyWere) {
    const std::string town = kSig + "Object#city@1200@5000@1@0#Monaco##MONACO##7.424000#43.738000#8";
    const std::string street =
        kSig + "Object#street@0@6200@1@5000#Rue Grimaldi##RUE GRIMALDI#Monaco#7.420000#43.731000#0";
    const std::string historyPool = kSig + "XHistoryPool%" + kSig + "XHistory$1$" + town + "%" +
                                    town + "%" + kSig + "XHistory$1$" + street;
    const std::string personalPool = kSig + "XHistory$2$" + street + "$" + town;
    const std::string locationHistory = "\xEF\xBB\xBF\x02X2$1$2$Pinned$@3$4$5$Home$";
    root_.WriteFile(kHistoryPool, historyPool);
    root_.WriteFile(kPersonalPool, personalPool);
    root_.WriteFile(kLocationHistory, locationHistory);
    RunAndShutdown();
    EXPECT_EQ(historyPoolState_, PlacePools::FileState::kWritable);
    EXPECT_EQ(personalPoolState_, PlacePools::FileState::kWritable);
    EXPECT_EQ(locationHistoryState_, PlacePools::FileState::kWritable);
    EXPECT_EQ(root_.ReadFile(kHistoryPool), historyPool);
    EXPECT_EQ(root_.ReadFile(kPersonalPool), personalPool);
    EXPECT_EQ(root_.ReadFile(kLocationHistory), locationHistory);
}

TEST_F(PlaceFilesStartupTest, AnOversizedFileIsKeptByteForByte) {
    const struct {
        const char* what;
        const char* file;
        size_t size;
        bool kept;
    } cases[] = {
        {"history at the limit", kLocationHistory, 14998, false},
        {"history one byte over", kLocationHistory, 14999, true},
        {"history far over", kLocationHistory, 60000, true},
        {"history pool over", kHistoryPool, 14999, true},
        {"personal pool over", kPersonalPool, 15000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        // Bytes no text reader would take, with a zero in the middle.
        std::string bytes(c.size, 'x');
        for (size_t i = 3; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i % 251);
        // A history the reader takes, made as long as the case asks.
        if (!c.kept) bytes = "\xEF\xBB\xBF\x02X2$1$2$" + std::string(c.size - 12, 'n') + "$";
        root_.WriteFile(c.file, bytes);
        RunAndShutdown();
        const std::string file = c.file;
        const PlacePools::FileState state = file == kLocationHistory ? locationHistoryState_
                                            : file == kHistoryPool   ? historyPoolState_
                                                                     : personalPoolState_;
        EXPECT_EQ(state, c.kept ? PlacePools::FileState::kKept : PlacePools::FileState::kWritable);
        ASSERT_TRUE(root_.Exists(c.file));
        if (c.kept) {
            EXPECT_TRUE(root_.ReadFile(c.file) == bytes) << "the file was changed";
        }
        DeletePath(c.file);
    }
}

// Choices remembered by the real pool are read back at the next start; a name
// holding "#" is left out of the file instead of making it unreadable.
TEST_F(PlaceFilesStartupTest, RememberedPlacesComeBackAtTheNextStart) {
    SearchResult country;
    country.type = kResultCountry;
    country.areaId = 1;
    SearchResult town;
    town.type = kResultTown;
    town.name = town.key = "MONACO";
    town.subId = 5000;
    town.areaId = 1;
    SearchResult hashed = town;
    hashed.name = hashed.key = "RUE #5";
    hashed.subId = 5100;
    SearchResult street = town;
    street.type = kResultStreet;
    street.name = street.key = "RUE GRIMALDI";
    street.subId = 6200;
    RunAndShutdown([&](PlaceSearch& search) {
        search.Pool().Remember(town, &country);
        search.Pool().Remember(hashed, &country);
        search.Pool().Remember(street, &town);
        search.PersonalHistory().Add(hashed);
        search.PersonalHistory().Add(street);
    });
    size_t towns = 0;
    size_t parents = 0;
    size_t personal = 0;
    RunAndShutdown([&](PlaceSearch& search) {
        towns = search.Pool().Main().Entries().size();
        parents = search.Pool().ParentCount();
        personal = search.PersonalHistory().Entries().size();
    });
    EXPECT_EQ(historyPoolState_, PlacePools::FileState::kWritable);
    EXPECT_EQ(personalPoolState_, PlacePools::FileState::kWritable);
    EXPECT_EQ(towns, 1u);
    EXPECT_EQ(parents, 1u);
    EXPECT_EQ(personal, 1u);
}

}  // namespace
