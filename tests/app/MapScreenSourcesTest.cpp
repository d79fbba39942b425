// What the program hands the map screen's children, over its real services
// on a small device written by the writers: the kit skin, a POI catalogue,
// an icon and a voice with a warning sound in the program folder, the GPS
// receiver and the navigation controller made by start-up's own steps. Each
// source answers from the service that exists at the call and nothing once
// the service is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationServices.h"
#include "app/ProgramServices.h"
#include "base/Location.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/GpsReceiver.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "mapdata/MapManager.h"
#include "mapdata/PartStyleTable.h"
#include "mapscreen/ManeuverPageSource.h"
#include "mapscreen/PoiListServices.h"
#include "mapscreen/RowStreet.h"
#include "mapscreen/SatelliteSource.h"
#include "mapscreen/SpeedCameraStore.h"
#include "mapscreen/VehicleSources.h"
#include "navigation/NavigationController.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "search/PoiCategories.h"
#include "search/UserPoiManager.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/SkinKit.h"
#include "tools/WavWriter.h"

namespace {

// Follows the map screen's sources while the services behind them are created and deleted. The
// sources for vehicle, navigation state, POI list and speed cameras are fetched as references
// before their services exist and are asked again through the same references later, so they have
// to look the service up at each call. The satellite source, the manoeuvre feed and the row road
// signs are pointers instead, null while their service is missing. Tests write their files to the
// temporary device first and then create just the services they need, since several of these read
// the settings, the skin or the files.
constexpr const char* kSourcesFolder = "\\SDMMC\\Trovika";

std::string InSourcesFolder(const std::string& name) { return std::string(kSourcesFolder) + "\\" + name; }

// A subcategory named by two texts of the kit's language.
PoiSubcategory Sub(int32_t category, int32_t subcategory, int32_t icon, int32_t sound,
                   int32_t speedFlag, int32_t visibility) {
    PoiSubcategory s;
    s.categoryId = category;
    s.subcategoryId = subcategory;
    s.iconId = icon;
    s.soundId = sound;
    // Each entry gets the same two texts, so the tests tell entries apart by their ids; the camera
    // type's expected name "GPS" is the second of these texts.
    s.categoryTextId = 7;      // "Information"
    s.subcategoryTextId = 12;  // "GPS"
    s.speedFlag = speedFlag;
    s.visibility = visibility;
    return s;
}

// Keeps the calls in the order they arrive, so one comparison of the log shows which calls came
// and how many.
struct RecordingPage : ManeuverPageListener {
    void OnGuidanceFix() override { log.push_back("fix"); }
    void OnRouteRemoved() override { log.push_back("removed"); }
    std::vector<std::string> log;
};

class MapScreenSourcesTest : public ::testing::Test {
protected:
    // Runs after the clock and the device root are built; the skins folder is made before the
    // application starts. The destructor's body shuts the application down while those members
    // still exist.
    MapScreenSourcesTest() {
        root.SetProgramPath();
        root.MakeDir(InSourcesFolder("skins"));
        Application::Create(nullptr, 0, "");
    }
    ~MapScreenSourcesTest() override { Application::Shutdown(); }

    // The cast is unchecked and relies on the Application's services being a ProgramServices.
    ProgramServices& Program() {
        return static_cast<ProgramServices&>(Application::Current()->Services());
    }
    // Comes before any use of GetSettingsStore(), and in the callers of OpenKitSkin before the
    // skin is opened.
    void CreateSettings() {
        Program().CreateSettingsStore(InSourcesFolder("trovika.opt"), InSourcesFolder("default.opt"));
    }
    // The kit skin in English, whose texts name the catalogue's entries.
    void OpenKitSkin() {
        std::string error;
        // The kit has to be on the device before the skin manager looks for it, and the skin
        // selected before its language. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        ASSERT_TRUE(WriteKit(kSourcesFolder, error)) << error;
        ProgramServices& s = Program();
        s.CreateSkinManager();
        ASSERT_TRUE(s.CheckSkinResources());
        ASSERT_TRUE(s.SelectSkin(kKitSkinName));
        ASSERT_TRUE(s.SetLanguage("en_GB"));
    }
    // The callers write their entries to poi_VIZ.def in the same folder beforehand, and open the
    // skin first because the entries' names are texts of the skin.
    void CreateCatalogue() {
        Program().CreatePoiCategories(InSourcesFolder("poi_VIZ.txt"), InSourcesFolder("poi"), "", "");
    }

    platform::ManualClock clock{5000};
    platform::ScopedClock scoped{clock};
    TempDeviceRoot root;
};

TEST_F(MapScreenSourcesTest, TheVehicleIsTheReceiversAndTheStateTheControllersWhileTheyExist) {
    ProgramServices& s = Program();
    VehicleSource& vehicle = *s.GetVehicleSource();
    NavigationStateSource& navigation = *s.GetNavigationStateSource();
    // Three different values, so that a refused call that still wrote to one of them would show.
    int32_t x = 1, y = 2, course = 3;
    EXPECT_FALSE(vehicle.GetPosition(x, y, course));
    EXPECT_EQ((std::vector<int32_t>{x, y, course}), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(vehicle.IsStandingStill()) << "no receiver, so no standstill to wait for";
    EXPECT_EQ(navigation.State(), 0);
    EXPECT_EQ(s.GetSatelliteSource(), nullptr);

    CreateSettings();
    SettingsStore& settings = *s.GetSettingsStore();
    // The position is stored before the receiver is created, because the receiver takes it over
    // when it starts. The settings hold degrees and the source answers in millionths: 7.5 becomes
    // 7500000 and 43.75 becomes 43750000.
    settings.SetDouble(SettingSection::Gps, SettingKey::GpsX, 7.5);
    settings.SetDouble(SettingSection::Gps, SettingKey::GpsY, 43.75);
    settings.SetInt(SettingSection::Gps, SettingKey::GpsDir, 135);
    s.CreateGpsReceiver();
    GpsReceiver* gps = s.GetGpsReceiver();
    ASSERT_NE(gps, nullptr);
    // The receiver starts at its stored position, standing until it moves.
    ASSERT_TRUE(vehicle.GetPosition(x, y, course));
    EXPECT_EQ((std::vector<int32_t>{x, y, course}), (std::vector<int32_t>{7500000, 43750000, 135}));
    EXPECT_EQ(vehicle.Heading(), 135);
    EXPECT_TRUE(vehicle.IsStandingStill());
    // Compared by address: the satellite source is the receiver itself, seen through its base
    // class.
    EXPECT_EQ(s.GetSatelliteSource(), static_cast<SatelliteSource*>(gps));

    // The controller's state is its last event.
    s.CreateNavigation();
    NavigationController* controller = s.GetNavigation();
    ASSERT_NE(controller, nullptr);
    Location start = Location::MakePoint(true);
    start.x = 7500000;
    start.y = 43750000;
    Location destination = start;
    // 20000 millionths, so 0.02 degrees further east. No map set is loaded here; the calculation
    // only has to move the controller's state away from 0, whatever its outcome.
    destination.x += 20000;
    ASSERT_EQ(controller->SetStart(start), 1);
    ASSERT_EQ(controller->SetDestination(destination), 1);
    controller->CalculateRoute(false);
    EXPECT_NE(controller->State(), 0);
    EXPECT_EQ(navigation.State(), controller->State());

    s.Delete(Service::GpsReceiver);
    EXPECT_FALSE(vehicle.GetPosition(x, y, course));
    EXPECT_EQ(vehicle.Heading(), 0);
    EXPECT_EQ(s.GetSatelliteSource(), nullptr);
    EXPECT_EQ(navigation.State(), 0) << "the controller went with the receiver it tells";

    // The follower's heading: the first course at once, then 15 degrees a fix.
    std::unique_ptr<HeadingFilter> heading = s.MakeHeadingFilter();
    heading->Reset();
    std::vector<int32_t> shown;
    // The first course is shown as it is; the second is 90 degrees away but turns the heading by
    // 15 only, so 10 + 15 = 25.
    for (int32_t c : {10, 100}) {
        heading->Add(c);
        shown.push_back(heading->Get());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{10, 25}));
}

// Program folder: the catalogue (a speed camera with a speed value and a
// sound, a plain POI), the icon of the camera and the voice's sound for it.
TEST_F(MapScreenSourcesTest, ThePoiListHearsTheCatalogueTheIconsTheVoiceTheSkinAndTheReceiver) {
    // Set before the voice guide is created, so that sounds go to a sink whose played bytes can be
    // read back below.
    ScopedEnv audio("TROVIKA_AUDIO", "sink");
    WritePoiDefinitions(InSourcesFolder("poi_VIZ.def"),
                        {Sub(23, 231, 231001, 77, 1, 1), Sub(5, 51, 51001, 0, 1, 1)});
    // The picture is 6 pixels wide, which makes the halved width expected below 3.
    const std::vector<uint8_t> png = EncodeRgbaPng(std::vector<uint32_t>(6 * 4, 0xFF0000FF), 6, 4);
    root.WriteFile(InSourcesFolder("poi\\camera_231001.png"), std::string(png.begin(), png.end()));
    const std::vector<uint8_t> samples(300, 90);
    const std::string voice = InSourcesFolder("komunikaty\\en_GB\\woman\\");
    root.WriteFile(voice + "welcome.wav", MakeWav(WavSpec(), std::vector<uint8_t>(10, 1)));
    root.WriteFile(voice + "poi\\camera_77.wav", MakeWav(WavSpec(), samples));

    ProgramServices& s = Program();
    PoiListServices& list = *s.GetPoiListServices();
    PoiListServices::Subcategory sub;
    EXPECT_FALSE(list.FindSubcategory(231, sub)) << "no catalogue yet";
    EXPECT_EQ(list.TrafficEventText(9), "") << "no skin yet";
    int32_t x = 0, y = 0;
    list.GetGpsPosition(x, y);
    // GetGpsPosition returns nothing, so a missing receiver shows in the values: both zeros passed
    // in are replaced by kGpsUnknown.
    EXPECT_EQ((std::vector<int32_t>{x, y}), (std::vector<int32_t>{kGpsUnknown, kGpsUnknown}));

    CreateSettings();
    OpenKitSkin();
    s.CreateDeviceProfiles();
    s.CreateVoiceGuide();
    // The voices of the language have to be found before one can be selected by its folder's name.
    ASSERT_EQ(s.FindVoices("en_GB"), 1);
    ASSERT_TRUE(s.SelectVoice("woman"));
    CreateCatalogue();

    ASSERT_TRUE(list.FindSubcategory(231, sub));
    EXPECT_EQ((std::vector<int32_t>{sub.iconId, sub.soundId}), (std::vector<int32_t>{231001, 77}));
    EXPECT_FALSE(list.FindSubcategory(232, sub));
    EXPECT_TRUE(list.HasSpeedLimit(23, 231));
    EXPECT_FALSE(list.HasSpeedLimit(5, 51)) << "only speed cameras carry a speed";

    EXPECT_TRUE(list.HasIcon(231001));
    EXPECT_FALSE(list.HasIcon(231002));
    BitmapHandle icon;
    list.GetIcon(icon, 231001);
    ASSERT_FALSE(icon.IsEmpty());
    EXPECT_EQ(icon.Get()->width, 3) << "the program folder's picture, halved for the small screen";
    // No file was written for 51001, so the same handle is now filled from the skin instead of the
    // program folder.
    list.GetIcon(icon, 51001);
    ASSERT_FALSE(icon.IsEmpty());
    EXPECT_EQ(icon.Key().id, 341) << "the skin's default POI picture";

    const struct {
        int32_t code;
        const char* text;
    } events[] = {{9, "Accident"}, {12, "Slow traffic"}, {13, "Traffic event"}};
    for (const auto& e : events) {
        SCOPED_TRACE(e.code);
        EXPECT_EQ(list.TrafficEventText(e.code), e.text);
    }

    // The id picks the file ending in _77 in the selected voice's poi folder; 78 has no file there
    // and gives an empty path.
    const std::string sound = list.GetSoundPath(77);
    EXPECT_EQ(sound, voice + "poi\\camera_77.wav");
    EXPECT_EQ(list.GetSoundPath(78), "");
    const platform::SinkRecordKept kept;
    // Throws away what the sink has recorded so far, so that the bytes collected below begin with
    // this sound.
    platform::TakeSinkPlayedBytes();
    list.PlaySound(sound);
    std::vector<uint8_t> played;
    // The bytes may come in portions after PlaySound has returned, so the loop asks every 5 ms and
    // appends what is new, for 10 seconds at the longest. The limit uses the steady clock because
    // the fixture's own clock moves only by hand and would never reach it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (played.size() < samples.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::vector<uint8_t> more = platform::TakeSinkPlayedBytes();
        played.insert(played.end(), more.begin(), more.end());
    }
    // Ends the test if too little was played, since begin() + 300 below would otherwise pass the
    // end. The sink may hold more than the sound's 300 bytes; only the first 300 are compared.
    ASSERT_GE(played.size(), samples.size());
    EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.begin() + 300), samples);

    // Again stored before the receiver is created; until then the list answered with unknown
    // coordinates.
    s.GetSettingsStore()->SetDouble(SettingSection::Gps, SettingKey::GpsX, 7.5);
    s.GetSettingsStore()->SetDouble(SettingSection::Gps, SettingKey::GpsY, 43.75);
    s.CreateGpsReceiver();
    list.GetGpsPosition(x, y);
    EXPECT_EQ((std::vector<int32_t>{x, y}), (std::vector<int32_t>{7500000, 43750000}));

    // The path in `sound` was fetched earlier and still names a file, so the last call tests
    // PlaySound without a guide rather than with an empty path.
    s.Delete(Service::PoiCategories);
    s.Delete(Service::VoiceGuide);
    EXPECT_FALSE(list.FindSubcategory(231, sub));
    EXPECT_EQ(list.GetSoundPath(77), "");
    list.PlaySound(sound);  // no guide: nothing, and no crash
}

// Another language's voices (as a change of language in the options finds
// them) give the POI warnings that voice's sounds, not the old language's.
TEST_F(MapScreenSourcesTest, ThePoiWarningsSoundsFollowTheVoicesOfANewLanguage) {
    WritePoiDefinitions(InSourcesFolder("poi_VIZ.def"), {Sub(23, 231, 231001, 77, 1, 1)});
    const std::string english = InSourcesFolder("komunikaty\\en_GB\\woman\\");
    const std::string polish = InSourcesFolder("komunikaty\\pl_PL\\kobieta\\");
    // The file name is the same in both languages, so only the folder tells which voice answered.
    // One letter is enough as content because nothing is played.
    root.WriteFile(english + "poi\\camera_77.wav", "x");
    root.WriteFile(polish + "poi\\camera_77.wav", "x");

    ProgramServices& s = Program();
    PoiListServices& list = *s.GetPoiListServices();
    CreateSettings();
    OpenKitSkin();
    s.CreateDeviceProfiles();
    s.CreateVoiceGuide();
    // No voice is selected by name here: finding a language's voices is enough for the sound paths
    // to come from one of them.
    ASSERT_EQ(s.FindVoices("en_GB"), 1);
    CreateCatalogue();
    ASSERT_EQ(list.GetSoundPath(77), english + "poi\\camera_77.wav");
    // Only the voices change; neither the catalogue nor the list source is made again, so a path
    // remembered from the English voice would fail the next check.
    ASSERT_EQ(s.FindVoices("pl_PL"), 1);
    EXPECT_EQ(list.GetSoundPath(77), polish + "poi\\camera_77.wav");
}

// The manoeuvre page's feed exists while both the controller and the
// receiver do, and is gone (unregistered from the receiver) before either.
TEST_F(MapScreenSourcesTest, TheGuidanceFeedGoesBeforeTheControllerOrTheReceiver) {
    ProgramServices& s = Program();
    CreateSettings();
    s.CreateNavigation();
    ASSERT_NE(s.GetNavigation(), nullptr);
    EXPECT_EQ(s.GetManeuverPageSource(), nullptr) << "no receiver";
    // The controller is deleted before the receiver is created, so that each of the two is tried
    // alone before the rounds with both.
    s.Delete(Service::NavigationController);
    s.CreateGpsReceiver();
    GpsReceiver* gps = s.GetGpsReceiver();
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(s.GetManeuverPageSource(), nullptr) << "no controller";

    const Service goes[] = {Service::NavigationController, Service::GpsReceiver};
    for (Service service : goes) {
        SCOPED_TRACE(ServiceName(service));
        // The first round deletes only the controller and leaves the receiver, so the second round
        // reuses it and makes just a new controller.
        if (s.GetGpsReceiver() == nullptr) s.CreateGpsReceiver();
        gps = s.GetGpsReceiver();
        s.CreateNavigation();
        ManeuverPageSource* feed = s.GetManeuverPageSource();
        ASSERT_NE(feed, nullptr);
        RecordingPage page;
        // The page is not taken off the feed again; that is in order because the feed goes with
        // the deleted service, while the page lives until the end of the round.
        feed->AddPageListener(&page);
        gps->NotifyPosition();
        EXPECT_EQ(page.log, std::vector<std::string>{"fix"});
        s.Delete(service);
        EXPECT_EQ(s.GetManeuverPageSource(), nullptr);
        // Only the first round gets here with a receiver. A feed still registered with it would
        // add a second "fix" to the log; in the second round the receiver itself is gone. The
        // unchanged log also shows that deleting a service does not report a removed route.
        if (GpsReceiver* kept = s.GetGpsReceiver()) kept->NotifyPosition();
        EXPECT_EQ(page.log, std::vector<std::string>{"fix"}) << "the feed left the receiver";
    }
}

// The user-POI store is made anew when its database opens, after the
// catalogue in this run: the dialog's store follows both.
TEST_F(MapScreenSourcesTest, SpeedCamerasGoIntoTheUserPoisOpenedAfterTheCatalogue) {
    // The two entries differ in both flags: 231 has the speed flag and is hidden, 232 lacks the
    // flag and is visible. Only 231 may therefore appear among the camera types, and it starts
    // hidden on the map.
    WritePoiDefinitions(InSourcesFolder("poi_VIZ.def"),
                        {Sub(23, 231, 231001, 0, 1, 0), Sub(23, 232, 232001, 0, 0, 1)});
    ProgramServices& s = Program();
    SpeedCameraStore& cameras = *s.GetSpeedCameraStore();
    EXPECT_TRUE(cameras.CameraTypes().empty());
    EXPECT_FALSE(cameras.AddSpeedCamera(7.5, 43.75, 231, 50));

    CreateSettings();
    s.SetSetting(appsetting::kAddInsPath, InSourcesFolder("AddIns"));
    OpenKitSkin();
    s.CreateUserPoiManager();
    CreateCatalogue();
    // The types come from the catalogue alone, so they are listed although the user-POI database
    // is not open yet; adding a camera needs both.
    const std::vector<SpeedCameraType> types = cameras.CameraTypes();
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].subcategoryId, 231);
    EXPECT_EQ(types[0].name, "GPS");
    EXPECT_FALSE(cameras.AddSpeedCamera(7.5, 43.75, 231, 50)) << "the store is not open";

    ASSERT_TRUE(s.OpenUserPoiDatabase());
    s.LoadCsvLayers(nullptr);  // hands the catalogue to the store, as start-up does
    EXPECT_TRUE(cameras.AddSpeedCamera(7.5, 43.75, 231, 50));
    ASSERT_NE(s.GetUserPoiManager(), nullptr);
    // Two attempts were refused before this one; a count of 1 shows that they left nothing behind.
    EXPECT_EQ(s.GetUserPoiManager()->PoiCount(), 1);

    EXPECT_TRUE(cameras.IsHiddenOnMap(231));
    // Changes the catalogue's own entry: its visibility goes from 0 to 1, which the lookup below
    // reads directly.
    cameras.ShowOnMap(231);
    EXPECT_FALSE(cameras.IsHiddenOnMap(231));
    EXPECT_EQ(s.GetPoiCategories()->FindSubcategory(231)->visibility, 1);

    // The services go one at a time: without the store no camera can be added, and without the
    // catalogue the types are gone too.
    s.Delete(Service::UserPoiManager);
    EXPECT_FALSE(cameras.AddSpeedCamera(7.5, 43.75, 231, 50));
    s.Delete(Service::PoiCategories);
    EXPECT_TRUE(cameras.CameraTypes().empty());
}

// List rows draw road numbers in the open map set's panel styles ("mm.rn"
// of the program folder), for as long as the map manager exists.
TEST_F(MapScreenSourcesTest, RowRoadSignsUseTheMapManagersPanelStyles) {
    // The style file belongs in the program folder, not in the map set's folder, and is written
    // before the set is loaded.
    ASSERT_TRUE(WritePanelStyleFile(kSourcesFolder));
    CompleteMapSetOptions demo;
    demo.folder = InSourcesFolder("Demo");
    ASSERT_TRUE(WriteCompleteMapSet(demo));
    ProgramServices& s = Program();
    CreateSettings();
    s.CreateMapManager();
    ASSERT_TRUE(s.SelectMapSetByName("Demo"));
    ASSERT_TRUE(s.LoadMapSet());
    const PartStyleTable* styles = RowRoadSignStyles();
    // The addresses are compared, so the rows must use the map manager's own table and not a copy.
    // The ASSERT also guards the use of the pointer in the next check.
    ASSERT_EQ(styles, &s.GetMapManager()->GetPanelStyles());
    EXPECT_EQ(styles->Get(2)->kind, PartStyle::kDiamond);
    // The table belongs to the map manager, so `styles` must not be used after this; the function
    // has to answer null instead of the old address.
    s.Delete(Service::MapManager);
    EXPECT_EQ(RowRoadSignStyles(), nullptr);
}

}  // namespace
