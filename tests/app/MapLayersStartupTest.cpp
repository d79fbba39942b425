// The layers the program lays over its map, as its own start-up wires them
// on the demo device: the user's favourites and own POIs, drawn where they
// are the moment they are added and gone the moment they are removed, and
// the traffic events, drawn once the map's settings switch them on. The
// frames are kept in the build folder (build/app-shots) for a person to look
// at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramMapPointServices.h"
#include "app/ProgramServices.h"
#include "base/CriticalSection.h"
#include "base/DateTime.h"
#include "base/Location.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/ObjectIdList.h"
#include "maprender/MapRenderer.h"
#include "maprender/TrafficJamLayer.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "platform/window.h"
#include "routing/TrafficInfoManager.h"
#include "search/FavouritesList.h"
#include "search/PoiCategories.h"
#include "search/UserPoiLayer.h"
#include "search/UserPoiManager.h"
#include "tests/app/DemoDeviceRun.h"

namespace {

// The box around the pixels of the map's box that two screen frames show
// otherwise, in the view's pixels, and how many there are.
struct Changed {
    int count = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

Changed ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int stride,
                      const UiRect& box) {
    Changed c;
    c.x0 = box.width;
    c.y0 = box.height;
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const size_t i = (size_t(y + box.y) * size_t(stride) + size_t(x + box.x)) * 4;
            if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
            ++c.count;
            c.x0 = std::min(c.x0, x);
            c.y0 = std::min(c.y0, y);
            c.x1 = std::max(c.x1, x);
            c.y1 = std::max(c.y1, y);
        }
    }
    return c;
}

// A place of the user's own that the program draws over its map: added at
// a point (degrees) through the program's store of it, and removed again.
struct OwnPlace {
    const char* name;
    std::function<bool(ScriptedProgram&, double lon, double lat)> add;
    std::function<bool(ScriptedProgram&, double lon, double lat)> remove;
};

// Deletes the one user POI at a point (degrees) through the program's
// manager; false unless exactly one stood there.
bool DeleteUserPoiAt(ScriptedProgram& program, double lon, double lat) {
    UserPoiManager* users = program.GetUserPoiManager();
    if (users == nullptr || users->Layer() == nullptr) return false;
    const int32_t x = int32_t(std::lround(lon * 1e5)), y = int32_t(std::lround(lat * 1e5));
    const Rect around{x - 2, y - 2, x + 2, y + 2};
    ObjectIdList hits;
    users->Layer()->Query(&around, &hits, nullptr, 0);
    return hits.Count() == 1 && users->DeletePoi(hits.IdAt(0));
}

const OwnPlace kOwnPlaces[] = {
    {"Favourite",
     [](ScriptedProgram& program, double lon, double lat) {
         FavouritesList* favourites = program.GetFavourites();
         if (favourites == nullptr) return false;
         FavouriteLocation place;
         place.x = int32_t(std::lround(lon * 1e6));
         place.y = int32_t(std::lround(lat * 1e6));
         place.name = "Here";
         return favourites->AddFavourite(place) == 1;
     },
     [](ScriptedProgram& program, double, double) {
         FavouritesList* favourites = program.GetFavourites();
         return favourites != nullptr && favourites->RemoveAt(favourites->FindByName("Here")) == 1;
     }},
    // Of the catalogue's first kind, stored with the icon the catalogue
    // names for it.
    {"UserPoi",
     [](ScriptedProgram& program, double lon, double lat) {
         UserPoiManager* users = program.GetUserPoiManager();
         const PoiCategories* catalogue = program.GetPoiCategories();
         if (users == nullptr || catalogue == nullptr || catalogue->GetSubcategoryCount() == 0) {
             return false;
         }
         const PoiSubcategory* kind = catalogue->GetSubcategoryAt(0);
         return users->AddPoi(lon, lat, kind->categoryId, kind->subcategoryId, "Here", 0, "", "",
                              "", "") == 1;
     },
     DeleteUserPoiAt},
    // Stored by an older catalogue, which named the kind's number as its
    // icon, a number the device has no picture of: the kind's own icon
    // stands in.
    {"UserPoiOfAnOlderCatalogue",
     [](ScriptedProgram& program, double lon, double lat) {
         UserPoiManager* users = program.GetUserPoiManager();
         const PoiCategories* catalogue = program.GetPoiCategories();
         if (users == nullptr || users->Layer() == nullptr || catalogue == nullptr ||
             catalogue->GetSubcategoryCount() == 0) {
             return false;
         }
         const PoiSubcategory* kind = catalogue->GetSubcategoryAt(0);
         UserPoiLayer& layer = *users->Layer();
         bool stored = false;
         {
             ScopedCriticalSection lock(*layer.GetLock());
             stored = layer.Database().Insert(lon, lat, kind->categoryId, kind->subcategoryId,
                                              kind->subcategoryId, "Here", "", "") == 0;
         }
         if (stored) layer.NotifyChanged();
         return stored;
     },
     DeleteUserPoiAt},
};

void PrintTo(const OwnPlace& place, std::ostream* out) { *out << place.name; }

class OwnPlaceOnTheMapTest : public DemoDeviceRun,
                             public ::testing::WithParamInterface<OwnPlace> {};

// Added on the map, the place's icon shows where it is, with no other event
// to draw the map again; removed, the map is as it was.
TEST_P(OwnPlaceOnTheMapTest, AddedItShowsWhereItIsAndRemovedItGoes) {
    const OwnPlace& place = GetParam();
    auto* program = new ScriptedProgram;
    bool added = false, removed = false;
    Changed shown, left;
    int32_t cx = 0, cy = 0;
    program->onMapScreen = [&](MainViewDlg& main) {
        platform::Window* screen = MainWindow::Main()->PlatformWindow();
        MapView* view = main.GetMapView();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(view, nullptr);
        const auto settled = [&] { return MapSettled(*screen, *view); };
        ASSERT_TRUE(PumpProgramUntil(settled, 60));
        // A street scale, where the map draws POIs of every category (and
        // so the user's own).
        view->SetCentreAndScale(view->GetCentreX(), view->GetCentreY(), 50);
        ASSERT_TRUE(PumpProgramUntil(settled, 60));
        // Each frame drawn anew adds the names that found room: drawn until
        // they stop changing, the map then changes only by the place.
        std::vector<uint8_t> before = screen->Frame();
        for (int frame = 0; frame < 8; ++frame) {
            view->MarkDirty();
            MainWindow::Main()->RedrawNow();
            if (screen->Frame() == before) break;
            before = screen->Frame();
        }
        const UiPoint at = view->GetAbsolutePos();
        const UiRect box{at.x, at.y, view->Width(), view->Height()};
        // Up and left of the middle, where the vehicle stands.
        cx = view->Width() / 2 - 50;
        cy = view->Height() / 2 - 40;
        double lon = 0, lat = 0;
        view->ScreenToMap(cx, cy, lon, lat);

        added = place.add(*program, lon, lat);
        PumpProgramUntil(
            [&] {
                shown = ChangedPixels(before, screen->Frame(), screen->Width(), box);
                return shown.count > 0 && settled();
            },
            10);
        KeepFrame(main, std::string("own-place-") + place.name);

        removed = place.remove(*program, lon, lat);
        ASSERT_TRUE(removed);
        PumpProgramUntil(
            [&] {
                left = ChangedPixels(before, screen->Frame(), screen->Width(), box);
                return left.count == 0 && settled();
            },
            10);
    };
    Run(program);
    ASSERT_TRUE(added);
    // An icon of a few dozen pixels, centred on the point.
    EXPECT_GE(shown.count, 30) << "no icon drawn";
    EXPECT_LE(shown.x1 - shown.x0, 40) << "more than the icon changed";
    EXPECT_LE(shown.y1 - shown.y0, 40) << "more than the icon changed";
    EXPECT_NEAR((shown.x0 + shown.x1) / 2, cx, 6);
    EXPECT_NEAR((shown.y0 + shown.y1) / 2, cy, 6);
    EXPECT_TRUE(removed);
    EXPECT_EQ(left.count, 0) << "the removed place is still drawn";
}

INSTANTIATE_TEST_SUITE_P(Places, OwnPlaceOnTheMapTest, ::testing::ValuesIn(kOwnPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

class MapLayersStartupTest : public DemoDeviceRun {
protected:
    // The program's user POI store with its map layer, and its catalogue
    // with at least one kind; a fatal failure where one is missing.
    static void TakeUserPoisAndKinds(ProgramServices& program, UserPoiManager*& users,
                                     const PoiCategories*& catalogue) {
        users = program.GetUserPoiManager();
        catalogue = program.GetPoiCategories();
        ASSERT_NE(users, nullptr);
        ASSERT_NE(users->Layer(), nullptr);
        ASSERT_NE(catalogue, nullptr);
        ASSERT_GT(catalogue->GetSubcategoryCount(), 0);
    }
};

// The user's own POIs are in the map screen's map, and a POI added or
// deleted through the program's store has the map drawn again with no other
// event. (OwnPlaceOnTheMapTest checks the icon's pixels.)
TEST_F(MapLayersStartupTest, AUserPoiAddedOrDeletedHasTheMapDrawnAgain) {
    auto* program = new ScriptedProgram;
    bool listed = false, added = false, deleted = false;
    bool drawnAfterAdd = false, drawnAfterDelete = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        platform::Window* screen = MainWindow::Main()->PlatformWindow();
        MapView* view = main.GetMapView();
        UserPoiManager* users = nullptr;
        const PoiCategories* catalogue = nullptr;
        ASSERT_NO_FATAL_FAILURE(TakeUserPoisAndKinds(*program, users, catalogue));
        listed = view->Layers().Contains("user_poi_layer");
        const auto settled = [&] {
            return screen->InvalidRect().Empty() && !view->IsRepaintPending() &&
                   !view->Renderer().IsDirty();
        };
        const auto redrawn = [&] {
            return view->Renderer().IsDirty() && !screen->InvalidRect().Empty();
        };
        ASSERT_TRUE(PumpProgramUntil(settled, 60));
        const double lon = view->GetCentreX(), lat = view->GetCentreY();
        const PoiSubcategory* kind = catalogue->GetSubcategoryAt(0);
        added = users->AddPoi(lon, lat, kind->categoryId, kind->subcategoryId, "Here", 0, "", "",
                              "", "") == 1;
        drawnAfterAdd = redrawn();
        ASSERT_TRUE(PumpProgramUntil(settled, 10));
        const int32_t x = int32_t(std::lround(lon * 1e5)), y = int32_t(std::lround(lat * 1e5));
        const Rect around{x - 2, y - 2, x + 2, y + 2};
        ObjectIdList hits;
        users->Layer()->Query(&around, &hits, nullptr, 0);
        ASSERT_EQ(hits.Count(), 1);
        deleted = users->DeletePoi(hits.IdAt(0));
        drawnAfterDelete = redrawn();
    };
    Run(program);
    EXPECT_TRUE(listed) << "the map shows no user POIs";
    ASSERT_TRUE(added);
    EXPECT_TRUE(drawnAfterAdd);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(drawnAfterDelete);
}

// A user POI shows at the scales the map shows its own POIs of that
// category: the demo map draws its first category's POIs at street scales
// only, and the user's POI of that category with them.
TEST_F(MapLayersStartupTest, AUserPoiShowsAtTheScalesTheMapShowsItsCategoryAt) {
    const struct {
        int32_t scale;
        bool shown;
    } scales[] = {{50, true}, {160, false}};
    constexpr size_t kScales = std::size(scales);
    auto* program = new ScriptedProgram;
    bool added = false;
    UiRect icons[kScales] = {};
    program->onMapScreen = [&](MainViewDlg& main) {
        MapView* view = main.GetMapView();
        UserPoiManager* users = nullptr;
        const PoiCategories* catalogue = nullptr;
        ASSERT_NO_FATAL_FAILURE(TakeUserPoisAndKinds(*program, users, catalogue));
        const PoiSubcategory* kind = catalogue->GetSubcategoryAt(0);
        ASSERT_EQ(kind->categoryId, 1);
        const double lon = view->GetCentreX(), lat = view->GetCentreY();
        added = users->AddPoi(lon, lat, kind->categoryId, kind->subcategoryId, "Here", 0, "", "",
                              "", "") == 1;
        ASSERT_TRUE(added);
        LayerInfo& layer = users->Layer()->info;
        for (size_t i = 0; i < kScales; ++i) {
            view->SetCentreAndScale(lon, lat, scales[i].scale);
            // The map with the user's layer, without it, and with it again.
            Bitmap with(view->Width(), view->Height());
            Bitmap without(view->Width(), view->Height());
            Bitmap again(view->Width(), view->Height());
            view->MarkDirty();
            view->RenderToImage(with);
            layer.visible = false;
            view->MarkDirty();
            view->RenderToImage(without);
            layer.visible = true;
            view->MarkDirty();
            view->RenderToImage(again);
            int32_t x = 0, y = 0;
            view->MapToScreen(lon, lat, x, y);
            icons[i] = Differing(with, again, without, {x - 30, y - 30, 60, 60});
        }
    };
    Run(program);
    ASSERT_TRUE(added);
    for (size_t i = 0; i < kScales; ++i) {
        SCOPED_TRACE(scales[i].scale);
        if (scales[i].shown) {
            EXPECT_GE(icons[i].width, 12) << "no icon drawn";
            EXPECT_LE(icons[i].width, 20);
        } else {
            EXPECT_EQ(icons[i].width, 0) << "drawn where the map hides its own";
        }
    }
}

// A user's events on the road beside the Casino, one kind after the other:
// once the map page's setting switches traffic events on, the map screen's
// map draws the traffic layer, and the event's symbol stands at the event's
// point, for the "other" events' symbol and an accident's own.
TEST_F(MapLayersStartupTest, TrafficEventsSwitchedOnShowTheirSymbolOnTheMap) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    const struct {
        const char* name;
        uint8_t category;  // the symbol's code less 9999000
    } kinds[] = {{"other", 1}, {"accident", 152}};
    constexpr size_t kKinds = std::size(kinds);
    auto* program = new ScriptedProgram;
    bool onRoad = false, listed = false;
    UiRect symbols[kKinds] = {};
    int32_t ex = 0, ey = 0;
    program->onMapScreen = [&](MainViewDlg& main) {
        TrafficInfoManager* traffic = program->GetTraffic();
        MapView* view = main.GetMapView();
        ASSERT_NE(traffic, nullptr);
        ProgramMapPointServices services(*program);
        MapPointServices::PickedRoad road;
        onRoad = services.RoadAt(7.4277, 43.7395, road);
        ASSERT_TRUE(onRoad) << "no road beside the Casino";
        view->SetCentreAndScale(road.x * 1e-5, road.y * 1e-5, 100);
        program->GetSettingsStore()->SetInt(SettingSection::Map, SettingKey::MapShowTrafficEvents,
                                            1);
        program->GetSettingsStore()->NotifySectionChanged(SettingSection::Map);
        listed = view->Layers().Contains("traffic_jam_layer");
        for (size_t k = 0; k < kKinds; ++k) {
            UserEventFields event;
            event.idLo = 77 + uint32_t(k);
            event.x = road.x;
            event.y = road.y;
            event.roadId = road.linkId;
            const DateTime now = DateTime::Now();
            event.start = {now.year - 1, 1, 1, 0};
            event.end = {now.year + 1, 12, 31, 24};
            event.type = 9;
            event.category = kinds[k].category;
            event.description = 1535;
            ASSERT_TRUE(traffic->AddUserEvent(event));
            // The map with the layer, without it, and with it again: what
            // differs is the layer's.
            Bitmap with(view->Width(), view->Height());
            Bitmap without(view->Width(), view->Height());
            Bitmap again(view->Width(), view->Height());
            view->MarkDirty();
            view->RenderToImage(with);
            view->ShowTrafficJams(false);
            view->MarkDirty();
            view->RenderToImage(without);
            view->ShowTrafficJams(true);
            view->MarkDirty();
            view->RenderToImage(again);
            view->MapToScreen(road.x * 1e-5, road.y * 1e-5, ex, ey);
            // Around the event: names elsewhere may take other places once
            // the layer is gone.
            symbols[k] = Differing(with, again, without, {ex - 40, ey - 40, 80, 80});
            KeepFrame(main, std::string("traffic-events-on-") + kinds[k].name);
            traffic->DeleteUserEvent(event.idLo, event.idHi);
        }
    };
    Run(program);
    ASSERT_TRUE(onRoad);
    EXPECT_TRUE(listed) << "the map shows no traffic layer";
    for (size_t k = 0; k < kKinds; ++k) {
        SCOPED_TRACE(kinds[k].name);
        const UiRect& symbol = symbols[k];
        ASSERT_GT(symbol.width, 0) << "nothing of the traffic layer drawn";
        // The warning triangle, some 18 pixels on the small screen, centred
        // on the event's point.
        EXPECT_GE(symbol.width, 10);
        EXPECT_LE(symbol.width, 30);
        EXPECT_NEAR(symbol.x + symbol.width / 2, ex, 6);
        EXPECT_NEAR(symbol.y + symbol.height / 2, ey, 6);
    }
}

}  // namespace
