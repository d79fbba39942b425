// The start-up's map steps over the program's own map services: a device
// root holding complete test map sets, the map manager finding, checking and
// opening them. Every other service is the recording stand-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingServices.h"
#include "app/Application.h"
#include "app/ProgramServices.h"
#include "base/Path.h"
#include "graphics/ModelSet.h"
#include "mapdata/MapFolderSet.h"
#include "platform/clock.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"
#include "tools/ModelFileWriter.h"

namespace {

using Log = std::vector<std::string>;

// Passes the map steps of a start-up on to real program services, while calls not overridden here
// stay with the recording base. The fixture hands it to Application, runs the start-up over a
// temporary device root and then reads the shared log. The version and name queries pass straight
// through without a log line of their own, so the tests judge them by the selection, opening or
// message that follows.
class ProgramMaps : public RecordingServices {
public:
    explicit ProgramMaps(Log& log) : RecordingServices(log) {}

    // Both sides get a store: the map manager made in program works beside program's own settings,
    // while the tests read the recorded ones through s_->settings.
    void CreateSettingsStore(const std::string& user, const std::string& def) override {
        RecordingServices::CreateSettingsStore(user, def);
        program.CreateSettingsStore(user, def);
    }
    void CreateMapManager() override {
        RecordingServices::CreateMapManager();
        program.CreateMapManager();
    }
    int MapSetCount() override { return program.MapSetCount(); }
    std::string MapSetNameAt(int index) override { return program.MapSetNameAt(index); }
    // Noted before the call, so the line shows that a selection was tried, not that it succeeded.
    bool SelectMapSetByName(const std::string& name) override {
        Note("SelectMapSetByName " + name);
        return program.SelectMapSetByName(name);
    }
    int SupportedMapFormatVersion() override { return program.SupportedMapFormatVersion(); }
    int MapFormatVersion() override { return program.MapFormatVersion(); }
    void SetLargeScreen(bool large) override { program.SetLargeScreen(large); }
    // Noted after the call, because the line carries the outcome.
    bool LoadMapSet() override {
        const bool opened = program.LoadMapSet();
        Note(opened ? "LoadMapSet opened" : "LoadMapSet failed");
        return opened;
    }
    std::string MapSetName() override { return program.MapSetName(); }
    std::string MapSetFolder() override { return program.MapSetFolder(); }
    bool HasOpenedMapSet() override { return program.HasOpenedMapSet(); }

    // Deleted before the recording services go, as the program's shutdown
    // deletes the map manager before the settings.
    ProgramServices program;
};

class MapStartupTest : public ::testing::Test {
protected:
    MapStartupTest() {
        root_.SetProgramPath();
        WritePanelStyleFile("\\SDMMC\\Trovika");
    }
    // Runs before the fixture's members are destroyed, so the services end while log_, which they
    // were given by reference, still exists. The check covers tests that have already shut down or
    // never reached Run().
    void TearDown() override {
        if (Application::Current()) Application::Shutdown();
    }

    // Application takes ownership of the services and s_ only borrows them, so use s_ before
    // Application::Shutdown().
    int Run() {
        auto services = std::make_unique<ProgramMaps>(log_);
        s_ = services.get();
        // As in the program: no POI categories can be loaded yet.
        s_->a.categories = 0;
        Application::Create(nullptr, 0, "", std::move(services));
        return Application::Current()->Run();
    }

    // Matches a whole line anywhere in the log; order and repeats don't count.
    bool Logged(const std::string& line) const {
        return std::find(log_.begin(), log_.end(), line) != log_.end();
    }

    platform::ManualClock clock_{5000};
    // Must stay declared after clock_, since it is built from it and has to be destroyed first.
    platform::ScopedClock scoped_{clock_};
    TempDeviceRoot root_;
    Log log_;
    ProgramMaps* s_ = nullptr;
};

TEST_F(MapStartupTest, OpensTheOnlyMapSetAndGoesOnToThePoiCategories) {
    CompleteMapSetOptions demo;
    demo.folder = "\\SDMMC\\Trovika\\Demo";
    ASSERT_TRUE(WriteCompleteMapSet(demo));

    // A start-up that opens its map also ends in -1 here, stopped by the missing POI categories,
    // so only the log tells how far it got.
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(Logged("SelectMapSetByName Demo"));
    EXPECT_TRUE(Logged("LoadMapSet opened"));
    EXPECT_EQ(s_->settings["MapLastUsed"], "Demo");
    EXPECT_TRUE(Logged("Create StorageVolumes \\SDMMC\\Trovika\\Demo"));
    // The next step that stops: no POI categories exist yet.
    EXPECT_EQ(log_.back(), "ShowMessage 1311 24 -1 1312 13 icon");
}

TEST_F(MapStartupTest, StopsAtTheMapStepsWhenNoMapSetCanBeUsed) {
    const struct {
        const char* what;
        // 0x30000 gets past the format check and on to the style sets; 0x20000 is stopped by it.
        uint32_t version;  // 0: no map set at all
        bool styles;
        const char* message;
    } cases[] = {
        {"no map set", 0, true, "ShowMessage 2 24 -1 3 24 icon"},
        {"a map set of another format", 0x20000, true, "ShowMessage 1595 -1 1596 -1 13"},
        {"a map set without style sets", 0x30000, false, "ShowMessage 389 24 -1 390 13 icon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case keeps one case's map set from being found by the next, so the
        // panel style file has to be written again too.
        TempDeviceRoot root;
        root.SetProgramPath();
        WritePanelStyleFile("\\SDMMC\\Trovika");
        if (c.version != 0) {
            CompleteMapSetOptions set;
            set.folder = "\\SDMMC\\Trovika\\Old";
            set.containerVersion = c.version;
            ASSERT_TRUE(WriteCompleteMapSet(set));
            if (!c.styles) {
                DeletePath("\\SDMMC\\Trovika\\Old\\day.sty");
                DeletePath("\\SDMMC\\Trovika\\Old\\night.sty");
            }
        }
        // The log is shared by the cases; an earlier case's lines would otherwise count for this
        // one.
        log_.clear();
        EXPECT_EQ(Run(), -1);
        EXPECT_TRUE(std::find(log_.begin(), log_.end(), c.message) != log_.end());
        EXPECT_FALSE(Logged("LoadMapSet opened"));
        // Ends this case's Application before its root goes and before the next Run() creates
        // another.
        Application::Shutdown();
    }
}

}  // namespace

TEST_F(MapStartupTest, OpeningAMapSetAddsItsAreasLandmarkModelsAndShutdownDeletesThem) {
    CompleteMapSetOptions demo;
    demo.folder = "\\SDMMC\\Trovika\\Demo";
    ASSERT_TRUE(WriteCompleteMapSet(demo));
    const std::vector<uint8_t> models = BuildModelFile({ModelFileObject{}, ModelFileObject{}});
    // Only "pol" gets a model file, with two objects, so its own count and the total over all
    // areas must both be 2.
    root_.WriteFile("\\SDMMC\\Trovika\\Demo\\pol\\b3d.dx",
                    std::string(models.begin(), models.end()));

    EXPECT_EQ(Run(), -1);
    ASSERT_TRUE(ModelSet::InstanceExists());
    const int32_t pol = MapFolderSet::AreaCodeToIndex("pol");
    ASSERT_NE(ModelSet::Instance().Objects(pol), nullptr);
    EXPECT_EQ(ModelSet::Instance().Objects(pol)->size(), 2u);
    EXPECT_EQ(ModelSet::Instance().ObjectCount(), 2) << "\"eu\" has no model file";
    // Deletes the one service directly instead of shutting down, because s_ is still needed for
    // the Exists check below.
    s_->program.Delete(Service::ModelSet);
    EXPECT_FALSE(ModelSet::InstanceExists());
    EXPECT_FALSE(s_->program.Exists(Service::ModelSet));
}
