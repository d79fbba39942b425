// The traffic dialogs over the kit skin in the headless window, with a real
// traffic manager over a device root: a user event entered on a road closes
// that road for routing until its end day, is re-typed and re-dated through
// the choice lists and the calendar, and is deleted; dates that would end an
// event before it starts are refused; the settings page offers its switches
// and download only for the map ids online traffic exists for, writes what
// changed when left, and downloads from the tests' own HTTP server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "base/DateTime.h"
#include "base/SettingsKeys.h"
#include "base/SettingsObserver.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "dialogs/CalendarDlg.h"
#include "dialogs/ChoiceListDlg.h"
#include "dialogs/TrafficEventDlg.h"
#include "dialogs/TrafficEventListDlg.h"
#include "dialogs/TrafficInfoDlg.h"
#include "navigation/RouteTrafficList.h"
#include "ui/Clepsydra.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapPicker.h"
#include "maprender/TrafficJamLayer.h"
#include "platform/clock.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficDownload.h"
#include "routing/TrafficInfoManager.h"
#include "routing/TrafficStore.h"
#include "routing/UserTrafficStore.h"
#include "support/HttpTestServer.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "tools/TrafficFileWriter.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ImageButton.h"
#include "ui/LayoutLoader.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"

namespace {

constexpr uint32_t kMapId = 0x00ABCD00;
constexpr uint32_t kLink = 9001;  // the road's routing link ("mescal_id")

int64_t Ms(int year, int month, int day, int hour) {
    return DateTime(year, month, day, hour, 0, 0).seconds * 1000;
}

class TrafficDialogsTest : public ::testing::Test {
protected:
    TrafficDialogsTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        kit.Root().MakeDir("\\addins");
        kit.Root().MakeDir("\\maps");
        settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    }
    ~TrafficDialogsTest() override { FreeLayouts(); }

    std::unique_ptr<TrafficInfoManager> MakeManager(TrafficDownloader* downloader = nullptr) {
        folders_.Scan("\\maps");
        TrafficManagerSetup setup;
        setup.settings = &settings_;
        setup.folders = &folders_;
        setup.addinsFolder = "\\addins";
        setup.graphMapId = kMapId;
        setup.downloader = downloader;
        return std::make_unique<TrafficInfoManager>(setup);
    }

    // The picker's record of the event, as the map-point dialog hands it on.
    static MapInfoRecord RecordOf(TrafficInfoManager& traffic, const TrafficObjectId& id) {
        const int64_t key = int64_t(id.lo) | int64_t(uint64_t(id.hi) << 32);
        MapInfoRecord record{kInfoTraffic, key, {}, 0};
        std::unique_ptr<MapObject> object(traffic.Layer()->CreateObject(key));
        EXPECT_NE(object, nullptr);
        if (!object) return record;
        for (int32_t a = 1; a <= 33; ++a)
            record.texts.push_back(std::to_string(object->GetIntAttribute(a)));
        return record;
    }

    // The top dialog as a T (a failed check when it is not one).
    template <typename T>
    static T* Top(UiHarness& h) {
        auto* top = dynamic_cast<T*>(h.TopDialog());
        EXPECT_NE(top, nullptr);
        return top;
    }
    // Chooses the row of the choice list on top, once it was laid out: a tap
    // on a row of the first page (three rows), a row further down as a tap
    // after scrolling to it would.
    void ChooseRow(int row) {
        ui.Wait(1).Then([row](UiHarness& h) {
            auto* choice = Top<ChoiceListDlg>(h);
            ASSERT_NE(choice, nullptr);
            ListBox* list = choice->List();
            ASSERT_LT(size_t(row), list->Rows().size());
            if (row < 3) {
                TapOn(h, list->Rows()[size_t(row)]);
            } else {
                list->SelectRow(row);
                choice->OnControlEvent(list, ListBox::kTap);
            }
        });
    }
    // Picks the day in the calendar on top and confirms it.
    void PickDay(int day) {
        ui.Then([day](UiHarness& h) {
            auto* calendar = Top<CalendarDlg>(h);
            ASSERT_NE(calendar, nullptr);
            TapOn(h, calendar->Cell(calendar->FirstWeekday() - 2 + day));
        });
        ui.Then([](UiHarness& h) { TapOn(h, Top<CalendarDlg>(h)->OkButton()); });
    }
    // Answers the message box on top, noting its text.
    void Answer(std::string* text) {
        ui.Then([text](UiHarness& h) {
            auto* box = Top<MessageDlg>(h);
            ASSERT_NE(box, nullptr);
            *text = box->TextLabel()->Text();
            TapOn(h, box->Button1());
        });
    }

    platform::ManualClock clock{1000, Ms(2026, 12, 13, 5)};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings_{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    MapFolderSet folders_;
};

TEST_F(TrafficDialogsTest, AUserEventClosesItsRoadUntilItsEndAndIsRetypedRedatedAndDeleted) {
    auto traffic = MakeManager();
    BlockedRoadMap blocked(traffic->Layer()->SharedTable());
    const TrafficObjectId id = TrafficObjectId::User(UserTrafficStore::kFirstSlot);

    // A new event on the picked road: a closure from the hour before now to
    // the end of tomorrow.
    {
        TrafficEventDlg d(*traffic);
        d.SetNewEvent(0x1234, 0x40 | 1, kLink, 700, 800);
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(d.FromButton()->Text(), "13-12-2026  4:00");
            EXPECT_EQ(d.ToButton()->Text(), "14-12-2026  24:00");
            EXPECT_EQ(d.TypeButton()->Text(), "Traffic event");
            EXPECT_EQ(d.LengthButton()->Text(), "Road closed");
            EXPECT_TRUE(d.TypeButton()->IsEnabled());
            TapOn(h, d.OkButton());
        });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBackToMap);
    }
    EXPECT_TRUE(traffic->IsUserEvent(id.lo, id.hi));
    EXPECT_EQ(blocked.StateOf(kLink, 0), BlockedRoadMap::kAdded) << "closed for routing";
    UserEventRecord stored;
    RoadStateEntry road;
    ASSERT_EQ(traffic->UserStore()->ReadSlot(UserTrafficStore::kFirstSlot, stored, road), 0);
    EXPECT_EQ(stored.event.roadObject, 0x1234u);
    EXPECT_EQ(stored.area, 1u);
    EXPECT_EQ(stored.event.type, 1);
    EXPECT_EQ(stored.event.category, 1);
    EXPECT_EQ(stored.event.start, (TrafficDate{26, 12, 13, 4}));
    EXPECT_EQ(stored.event.end, (TrafficDate{26, 12, 14, 24}));

    // Re-typed: another kind starts again at its first type, which is no
    // closure; the road opens.
    {
        TrafficEventDlg d(*traffic);
        d.SetEvent(RecordOf(*traffic, id));
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(d.Category(), 0);
            EXPECT_EQ(d.ToButton()->Text(), "14-12-2026  24:00") << "the stored end";
            d.ChooseType(0);
            TapOn(h, d.TypeButton());
        });
        ChooseRow(4);  // slow traffic
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(d.Category(), 4);
            EXPECT_EQ(d.Subtype(), 0);
            EXPECT_EQ(d.TypeButton()->Text(), "Slow traffic");
            TapOn(h, d.LengthButton());
        });
        ChooseRow(2);
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(d.LengthButton()->Text(), "Stationary traffic");
            TapOn(h, d.OkButton());
        });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBackToMap);
    }
    ASSERT_EQ(traffic->UserStore()->ReadSlot(UserTrafficStore::kFirstSlot, stored, road), 0);
    // The record's "type" holds the category code, its "category" the symbol.
    EXPECT_EQ(stored.event.type, 12);
    EXPECT_EQ(stored.event.category, 52);  // 9999052
    EXPECT_EQ(stored.event.description, 11454u);
    EXPECT_NE(blocked.StateOf(kLink, 0), BlockedRoadMap::kAdded) << "no closure any more";

    // Back to a closure, re-dated on the calendar: the end moves to the
    // 20th; a start after that end is refused with a message.
    {
        TrafficEventDlg d(*traffic);
        d.SetEvent(RecordOf(*traffic, id));
        std::string refusal;
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(d.Category(), 4);
            EXPECT_EQ(d.LengthButton()->Text(), "Stationary traffic") << "the stored type";
            d.ChooseCategory(0);
        });
        ui.Then([&](UiHarness& h) { TapOn(h, d.ToButton()); });
        PickDay(20);
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(d.ToButton()->Text(), "20-12-2026  24:00");
            TapOn(h, d.FromButton());
        });
        PickDay(21);
        Answer(&refusal);
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(d.FromButton()->Text(), "13-12-2026  4:00") << "refused";
            TapOn(h, d.OkButton());
        });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBackToMap);
        EXPECT_EQ(refusal, "The event must end on a later day than it starts.");
    }
    ASSERT_EQ(traffic->UserStore()->ReadSlot(UserTrafficStore::kFirstSlot, stored, road), 0);
    EXPECT_EQ(stored.event.end, (TrafficDate{26, 12, 20, 24}));
    EXPECT_EQ(stored.event.start, (TrafficDate{26, 12, 13, 4}));
    EXPECT_EQ(blocked.StateOf(kLink, 0), BlockedRoadMap::kAdded);

    // Closed until its end day: a day later the road is still closed, past
    // the end the event is gone and the road open.
    clock.SetUtcMs(Ms(2026, 12, 19, 12));
    traffic->UpdateTime();
    EXPECT_EQ(blocked.StateOf(kLink, 0), BlockedRoadMap::kAdded);
    clock.SetUtcMs(Ms(2026, 12, 21, 2));
    traffic->UpdateTime();
    EXPECT_NE(blocked.StateOf(kLink, 0), BlockedRoadMap::kAdded);
    EXPECT_EQ(traffic->UserStore()->Count(), 0u);

    // Deleted: a second event goes with its closure.
    clock.SetUtcMs(Ms(2026, 12, 13, 5));
    traffic->UpdateTime();
    {
        TrafficEventDlg d(*traffic);
        d.SetNewEvent(0x1234, 0x40 | 1, kLink, 700, 800);
        ui.Then([&](UiHarness& h) { TapOn(h, d.OkButton()); });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBackToMap);
    }
    EXPECT_EQ(blocked.StateOf(kLink, 0), BlockedRoadMap::kAdded);
    traffic->DeleteUserEvent(id.lo, id.hi);
    EXPECT_EQ(traffic->UserStore()->Count(), 0u);
    EXPECT_NE(blocked.StateOf(kLink, 0), BlockedRoadMap::kAdded);
}

TEST_F(TrafficDialogsTest, DatesThatWouldEndBeforeTheStartAreRefused) {
    auto traffic = MakeManager();
    // Start 13 December (hour 4), end 14 December (hour 24).
    const struct {
        const char* name;
        bool start;
        int day, month, year;
        bool taken;
    } cases[] = {
        {"start on the end day", true, 14, 12, 2026, false},
        {"start after the end", true, 1, 1, 2027, false},
        {"start earlier", true, 30, 11, 2026, true},
        {"end on the start day", false, 13, 12, 2026, false},
        {"end before the start, a later month of an earlier year", false, 31, 12, 2025, false},
        {"end later", false, 1, 1, 2027, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficEventDlg d(*traffic);
        const TrafficEventDlg::Date before = c.start ? d.Start() : d.End();
        const bool taken = c.start ? d.ChooseStart(c.day, c.month, c.year)
                                   : d.ChooseEnd(c.day, c.month, c.year);
        EXPECT_EQ(taken, c.taken);
        const TrafficEventDlg::Date after = c.start ? d.Start() : d.End();
        EXPECT_EQ(after.day, c.taken ? c.day : before.day);
        EXPECT_EQ(after.year, c.taken ? c.year : before.year);
        EXPECT_EQ(after.hour, before.hour) << "the hour stays";
    }
}

TEST_F(TrafficDialogsTest, EveryKindOffersItsTypesAndAnotherKindStartsAtItsFirst) {
    const struct {
        int index;
        int code;
        int types;
        int firstCode;
    } cases[] = {{0, 1, 1, 9999001},
                 {1, 9, 11, 9999152},
                 {2, 10, 12, 9999010},
                 {3, 11, 6, 9999011},
                 {4, 12, 8, 9999012}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const TrafficEventCategory& category = TrafficCategory(c.index);
        EXPECT_EQ(category.code, c.code);
        EXPECT_EQ(category.typeCount, c.types);
        EXPECT_EQ(category.types[0].code, c.firstCode);
        EXPECT_EQ(TrafficCategoryIndex(c.code), c.index);
    }
    EXPECT_EQ(TrafficCategoryIndex(14), 0) << "an unknown code is the general kind";
    // Accident types 4 to 11 are one symbol under eight names.
    const TrafficEventCategory& accidents = TrafficCategory(1);
    for (int i = 3; i < accidents.typeCount; ++i) {
        EXPECT_EQ(accidents.types[i].code, 9999152);
        EXPECT_EQ(accidents.types[i].nameText, 11480 + (i - 3));
    }

    auto traffic = MakeManager();
    TrafficEventDlg d(*traffic);
    ui.Then([&](UiHarness& h) {
        d.ChooseCategory(2);
        d.ChooseType(5);
        TapOn(h, d.TypeButton());
    });
    ChooseRow(3);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(d.Category(), 3);
        EXPECT_EQ(d.Subtype(), 0);
        EXPECT_EQ(d.LengthButton()->Text(), "Road closed");
    });
    ui.RunThenClose(d);
}

// Without a route there is nothing to search: the list is ready at once,
// empty, and no step timer is left running.
TEST_F(TrafficDialogsTest, TheTrafficListWithoutARouteEndsItsSearchAtOnce) {
    int prepared = 0;
    TrafficEventListDlg d([&prepared]() -> std::unique_ptr<RouteTrafficList> {
        ++prepared;
        return nullptr;
    });
    ui.Then([&](UiHarness& h) {
        EXPECT_EQ(prepared, 1);
        EXPECT_FALSE(d.Searching());
        EXPECT_FALSE(d.Hourglass()->IsVisible());
        EXPECT_TRUE(d.List()->IsEnabled());
        EXPECT_TRUE(d.List()->Rows().empty());
        EXPECT_FALSE(d.DeleteButton()->IsEnabled());
        EXPECT_FALSE(h.HasTimer(&d));
        TapOn(h, d.BackButton());
    });
    EXPECT_EQ(ui.Run(d), Dialog::kEndBack);
}

// Counts the notices of section Map.
class MapNotices : public SettingsObserver {
public:
    void OnSectionChanged(SettingsStore&, int32_t section) override {
        if (section == SettingSection::Map) ++count;
    }
    int count = 0;
};

TEST_F(TrafficDialogsTest, SwitchesChangeOnlyForTheMapIdsOnlineTrafficExistsFor) {
    const struct {
        uint32_t id;
        bool available;
    } ids[] = {
        {0x00080102, true},  {0x000801FF, true},  {0x0008FF02, true},
        {0x00080101, false},  // low byte below 2
        {0x00080002, false},  // middle byte 0
        {0x00090102, false},  // upper 16 bits not 8
        {0x01080102, false},  {kMapId, false},
    };
    for (const auto& c : ids) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(TrafficInfoDlg::OnlineAvailableFor(c.id), c.available);
    }

    auto traffic = MakeManager();
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available ? "available" : "not available");
        settings_.SetInt(SettingSection::Map, SettingKey::MapTrafficInfo, 1);
        settings_.SetInt(SettingSection::Map, SettingKey::MapAvoidBlockade, 0);
        MapNotices notices;
        settings_.AddObserver(&notices);
        bool layer = false;
        int layerCalls = 0;
        TrafficInfoServices s;
        s.settings = &settings_;
        s.traffic = traffic.get();
        s.graphMapId = available ? 0x00080102 : kMapId;
        s.setTrafficLayer = [&](bool on) {
            layer = on;
            ++layerCalls;
        };
        TrafficInfoDlg d(s);
        std::string message;
        ui.Then([&](UiHarness& h) {
            ASSERT_EQ(d.PageCount(), 1);
            EXPECT_EQ(d.Switch(0)->CurrentState(), available ? 1 : 0);
            EXPECT_EQ(d.DownloadButton()->IsEnabled(), available);
            EXPECT_EQ(d.DownloadButton()->Text(), "Download");
            TapOn(h, d.Switch(0));  // traffic jams off
        });
        if (!available) Answer(&message);
        ui.Then([&](UiHarness& h) { TapOn(h, d.Switch(3)); });  // avoid blockades
        if (!available) Answer(&message);
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(d.Switch(0)->CurrentState(), available ? 0 : 0);
            EXPECT_EQ(d.Switch(3)->CurrentState(), available ? 1 : 0);
            TapOn(h, d.BackButton());
        });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBack);
        settings_.RemoveObserver(&notices);
        if (available) {
            EXPECT_EQ(settings_.GetInt(SettingSection::Map, SettingKey::MapTrafficInfo), 0);
            EXPECT_EQ(settings_.GetInt(SettingSection::Map, SettingKey::MapAvoidBlockade), 1);
            EXPECT_EQ(notices.count, 1) << "one notice for both";
            EXPECT_EQ(layerCalls, 1);
            EXPECT_FALSE(layer);
        } else {
            EXPECT_EQ(message, "Online traffic is not available for this map.");
            EXPECT_EQ(settings_.GetInt(SettingSection::Map, SettingKey::MapTrafficInfo), 1);
            EXPECT_EQ(settings_.GetInt(SettingSection::Map, SettingKey::MapAvoidBlockade), 0);
            EXPECT_EQ(notices.count, 0);
            EXPECT_EQ(layerCalls, 0);
        }
    }
}

// An event file of area 1 in the map set and the same area, version 7, on
// the tests' own HTTP server.
class TrafficDownloadTest : public TrafficDialogsTest {
protected:
    static std::string EventFile(uint32_t version, uint32_t road) {
        const auto bytes = WriteClosureEventFile(1, kMapId, version, road);
        return std::string(bytes.begin(), bytes.end());
    }
    void SetUp() override {
        kit.Root().MakeDir("\\maps\\eu");
        kit.Root().MakeDir("\\maps\\pol");
        kit.Root().WriteFile("\\maps\\pol\\tj.1", EventFile(3, 501));
        char pattern[] = "/tmp/trovika-traffic-dlg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        serverRoot_ = pattern;
        std::filesystem::create_directories(serverRoot_ + "/blokady/1/abcd");
        std::ofstream(serverRoot_ + "/blokady/1/abcd/getVersion") << "7";
        std::ofstream(serverRoot_ + "/blokady/1/abcd/get", std::ios::binary) << EventFile(7, 777);
        std::filesystem::create_directories(serverRoot_ + "/blokady/1/1");
        std::ofstream(serverRoot_ + "/blokady/1/1/getVersion") << "1";
    }
    void TearDown() override { std::filesystem::remove_all(serverRoot_); }
    std::string serverRoot_;
};

TEST_F(TrafficDownloadTest, DownloadFetchesFromTheServiceAndTheStateAndDateShow) {
    HttpTestServer server(serverRoot_);
    ASSERT_NE(server.Port(), 0);
    TrafficServiceConfig config;
    config.baseUrl = "http://127.0.0.1:" + std::to_string(server.Port());
    TrafficHttpDownloader http(config);
    auto traffic = MakeManager(&http);
    BlockedRoadMap blocked(traffic->Layer()->SharedTable());
    EXPECT_EQ(blocked.StateOf(501, 1), BlockedRoadMap::kAdded);

    TimerQueue timers;
    TrafficInfoServices s;
    s.settings = &settings_;
    s.traffic = traffic.get();
    s.timers = &timers;
    s.graphMapId = 0x00080102;
    s.testConnection = [&http] { return http.TestConnection() == 1; };
    TrafficInfoDlg d(s);
    ui.Then([&](UiHarness& h) {
        EXPECT_EQ(d.StatusLine(), "Online data of ") << "no online data yet";
        TapOn(h, d.DownloadButton());
    });
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(traffic->GetOnlineState(), TrafficStore::kOnlinePending);
        EXPECT_FALSE(d.DownloadButton()->IsEnabled()) << "while the download runs";
        EXPECT_EQ(d.DownloadButton()->Text(), "Downloading...");
    });
    // The status timer: every 10 s until the worker is done.
    ui.Then([&](UiHarness&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (traffic->GetOnlineState() == TrafficStore::kOnlinePending &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clock.Advance(TrafficInfoDlg::kStatusMs + 1);
            timers.Dispatch();
        }
        EXPECT_EQ(traffic->GetOnlineState(), TrafficStore::kOnlineOk);
        EXPECT_TRUE(d.DownloadButton()->IsEnabled());
        EXPECT_EQ(d.DownloadButton()->Text(), "Download");
        const std::string date = traffic->GetLastOnlineDate().Format("Y-M-D h:m");
        EXPECT_FALSE(date.empty());
        EXPECT_EQ(d.StatusLine(), "Online data of " + date);
        EXPECT_EQ(d.Switch(4)->GetStateText(), "Online check off\r\nOnline data of " + date);
    });
    ui.RunThenClose(d);
    EXPECT_EQ(blocked.StateOf(777, 1), BlockedRoadMap::kAdded) << "the downloaded closure";
}

TEST_F(TrafficDownloadTest, AServiceThatCannotBeReachedIsReportedAndTheStateStays) {
    auto traffic = MakeManager();
    TrafficInfoServices s;
    s.settings = &settings_;
    s.traffic = traffic.get();
    s.graphMapId = 0x00080102;
    s.testConnection = [] { return false; };
    TrafficInfoDlg d(s);
    std::string message;
    const int32_t before = traffic->GetOnlineState();
    ui.Then([&](UiHarness& h) { TapOn(h, d.DownloadButton()); });
    Answer(&message);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(traffic->GetOnlineState(), before);
        EXPECT_TRUE(d.DownloadButton()->IsEnabled());
        EXPECT_EQ(d.DownloadButton()->Text(), "Download");
    });
    ui.RunThenClose(d);
    EXPECT_EQ(message, "The traffic service cannot be reached.");
}

}  // namespace
