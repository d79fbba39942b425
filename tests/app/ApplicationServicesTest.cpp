#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ApplicationServices.h"
#include "support/TempDeviceRoot.h"
#include "tests/app/PlaceFakes.h"

namespace {

constexpr char kDir[] = "\\SDMMC\\Trovika";

struct Fixture {
    TempDeviceRoot root;
    FakeHost host;
    RecordingSearch search;
    FakePool historyPool, personalPool;
    FakeLocationHistory history;
    ApplicationServices services{kDir, host, search, historyPool, personalPool, history};

    Fixture() { root.MakeDir(std::string(kDir) + "\\eu"); }
};

}  // namespace

TEST(ApplicationServicesTest, ReloadingThePlacePoolsSavesTheOldOnesAndRebuildsTheSearches) {
    Fixture f;
    f.root.WriteFile("\\SDMMC\\Trovika\\hpool.txt", "Paris");
    f.host.settings = {{"RouteVehicle", "1"}, {"CountryIdx", "4"}};
    f.host.mapSetName = "eu";
    f.services.ReloadPlacePools();
    EXPECT_EQ(f.services.LoadedMapSetName(), "eu");
    EXPECT_EQ(f.historyPool.entries, std::vector<std::string>{"Paris"});
    EXPECT_EQ(f.host.log, std::vector<std::string>{"SetMatchingMap pedestrian"});
    EXPECT_EQ(f.search.log,
              (std::vector<std::string>{"ReplaceResultResolver", "DeleteSearchControllers",
                                        "SetMapDataProvider map", "CreatePlaceSearchController 4",
                                        "CreateMapSearch", "CreatePersonalSearchController",
                                        "ApplyPoiShowType"}));

    // The next map set: the pools of the previous one are saved first.
    f.historyPool.entries.push_back("Lyon");
    f.host.settings = {};
    f.host.hasMapData = false;
    f.host.mapSetName = "pl";
    f.search.log.clear();
    f.host.log.clear();
    f.services.ReloadPlacePools();
    EXPECT_EQ(f.root.ReadFile("\\SDMMC\\Trovika\\hpool.txt"), "Paris;Lyon");
    EXPECT_EQ(f.root.ReadFile("\\SDMMC\\Trovika\\phpool.txt"), "");
    EXPECT_EQ(f.historyPool.entries, (std::vector<std::string>{"Paris", "Lyon"}));
    EXPECT_EQ(f.services.LoadedMapSetName(), "pl");
    EXPECT_EQ(f.host.log, std::vector<std::string>{"SetMatchingMap car"});
    EXPECT_EQ(f.search.log[2], "SetMapDataProvider none");
    EXPECT_EQ(f.search.log[3], "CreatePlaceSearchController -1");
}

TEST(ApplicationServicesTest, TheAddinsFolder) {
    struct Case {
        const char* what;
        std::string setting;
        bool dialogOpen;
        bool result;
        std::string path;  // AddInsPath afterwards
        std::vector<std::string> log;
    };
    const std::string beside = "\\SDMMC\\Trovika\\TrovikaAddins";
    const Case cases[] = {
        {"unset",
         "",
         true,
         true,
         beside,
         {"SetSetting AddInsPath=" + beside, "ShowMessage 1100 24 -1 7 24 icon"}},
        {"unset, no dialog", "", false, true, beside, {"SetSetting AddInsPath=" + beside}},
        {"a folder that is gone",
         "\\Storage\\Gone",
         true,
         true,
         beside,
         {"SetSetting AddInsPath=" + beside, "ShowMessage 1100 24 -1 7 24 icon"}},
        {"an existing folder", "\\SDMMC\\Trovika\\eu", true, true, "\\SDMMC\\Trovika\\eu", {}},
        {"a file in the way",
         "\\SDMMC\\Trovika\\file",
         true,
         false,
         "\\SDMMC\\Trovika\\file",
         {"ShowMessage 1376 24 -1 1095 24 icon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.root.WriteFile("\\SDMMC\\Trovika\\file", "x");
        if (!c.setting.empty()) f.host.settings["AddInsPath"] = c.setting;
        f.host.dialogOpen = c.dialogOpen;
        EXPECT_EQ(f.services.PrepareAddinsDir(), c.result);
        EXPECT_EQ(f.host.settings["AddInsPath"], c.path);
        EXPECT_EQ(f.host.log, c.log);
        // A second call finds the folder.
        f.host.log.clear();
        if (c.result) {
            EXPECT_TRUE(f.root.Exists(c.path));
            EXPECT_TRUE(f.services.PrepareAddinsDir());
            EXPECT_TRUE(f.host.log.empty());
        }
    }
}

TEST(ApplicationServicesTest, FoldersNamesAndVersions) {
    Fixture f;
    f.host.mapSetFolder = "\\SDMMC\\Trovika\\eu\\";
    EXPECT_EQ(f.services.GetLogsDir(), "\\SDMMC\\Trovika\\LOGS");
    f.host.mapSetName = "eu";
    EXPECT_EQ(f.services.GetMapSetName(), "eu");
    EXPECT_EQ(ApplicationServices::GetBuildNumber(), "8952");
    EXPECT_EQ(ApplicationServices::GetVersionText(), "7.4.1.8952");
}

TEST(ApplicationServicesTest, TheDateAndTimeComeFromAFixWhileFixesArrive) {
    struct Case {
        int state;
        bool hasFix;
        bool fromFix;
    };
    const Case cases[] = {
        {1, true, true}, {2, true, true}, {0, true, false}, {3, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << c.hasFix);
        Fixture f;
        f.host.gpsState = c.state;
        f.host.hasFix = c.hasFix;
        f.host.fix = DateTime(2013, 1, 1, 12, 30, 0);
        DateTime now;
        f.services.GetDateTime(now);
        ASSERT_TRUE(now.IsValid());
        EXPECT_EQ(now.seconds == f.host.fix.seconds, c.fromFix);
    }
}

TEST(ApplicationServicesTest, TheMapUpgradeReminder) {
    struct Case {
        const char* what;
        std::string nextDate;
        std::string updateAvail;
        std::vector<std::string> products;
        std::string storedNext;
        bool waiting;
    };
    // The fix is 2013-01-01; four months before it is 2012-09-01 plus 16 hours.
    const Case cases[] = {
        {"first run stores a date 45 days ahead", "", "1", {"20100101"}, "20130215", false},
        {"a date that does not parse is replaced", "2013-1", "1", {"20100101"}, "20130215", false},
        {"date reached, old map", "20130101", "1", {"20121231", "20120901"}, "20130101", true},
        {"date reached, a map without a date", "20121201", "1", {"x"}, "20121201", true},
        {"date reached, recent maps", "20121201", "1", {"20120902", "20121231"}, "20121201", false},
        {"reminders off", "20121201", "0", {"20100101"}, "20121201", false},
        {"date ahead", "20130102", "1", {"20100101"}, "20130102", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.hasFix = true;
        host.fix = DateTime(2013, 1, 1, 18, 45, 10);
        if (!c.nextDate.empty()) host.settings["MapUpgradeMsgNextDate"] = c.nextDate;
        host.settings["UpdateAvailMsg"] = c.updateAvail;
        host.productDates = c.products;
        uint8_t once = 0;
        CheckMapUpgradeReminder(&once, host);
        EXPECT_EQ(once, 1);
        EXPECT_EQ(host.settings["MapUpgradeMsgNextDate"], c.storedNext);
        EXPECT_EQ(host.settings["UpdateAvailMsgWaiting"], c.waiting ? "1" : "");
    }
}

TEST(ApplicationServicesTest, TheReminderRunsOncePerFlagAndNeedsAFixDate) {
    FakeHost host;
    host.settings = {{"UpdateAvailMsg", "1"}, {"MapUpgradeMsgNextDate", "20000101"}};
    host.productDates = {"19990101"};
    CheckMapUpgradeReminder(nullptr, host);
    uint8_t once = 0;
    CheckMapUpgradeReminder(&once, host);  // no fix yet: the flag is spent all the same
    EXPECT_EQ(once, 1);
    host.hasFix = true;
    host.fix = DateTime(2013, 1, 1, 0, 0, 0);
    CheckMapUpgradeReminder(&once, host);
    EXPECT_TRUE(host.log.empty());
    uint8_t fresh = 0;
    CheckMapUpgradeReminder(&fresh, host);
    EXPECT_EQ(host.log, std::vector<std::string>{"SetSetting UpdateAvailMsgWaiting=1"});
}
