#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/LayerFileSet.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "search/GeosetLayerSource.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tools/MapSetBuilder.h"
#include "tools/PoiIndexWriter.h"

namespace {

constexpr const char* kBase = "\\SDMMC\\Trovika\\mini";

WrittenObject Point(int32_t x, int32_t y, uint32_t n) { return {{1, n}, {1, {{x, y}}, {}}}; }

// Two countries meeting at x = 100000 around the search point (100000,
// 50000), and a third one 20 degrees away:
//   pol (map 1): P1 1000 units west, P2 10000 west, P3 50000 west
//   deu (map 3): D1 500 units east, D2 5000 east
//   fra (map 5): F1 far away, but its index claims it lies on the point
// Layer "b1" holds plain objects, layer "poi" the POIs.
struct BorderMaps {
    TempDeviceRoot root;
    MapSetBuilder builder{kBase};
    MapFolderSet folders;
    std::unique_ptr<LayerFileSet> set;

    BorderMaps() {
        builder.AddLayer("b1", 0);
        builder.AddLayer("poi", 1);
        EXPECT_TRUE(builder.WriteArea("pol", 0, 1, GridObjects(40, 0, 0, 100000, 4, 1)));
        EXPECT_TRUE(builder.WriteArea(
            "pol", 1, 1, {Point(99000, 50000, 1), Point(90000, 50000, 2), Point(50000, 50000, 3)}));
        EXPECT_TRUE(
            builder.WriteArea("deu", 1, 3, {Point(100500, 50000, 1), Point(105000, 50000, 2)}));
        EXPECT_TRUE(builder.WriteArea("fra", 1, 5, {Point(2000000, 50000, 1)}));
        EXPECT_TRUE(builder.WriteLayerConfig());
        WriteIndex("pol", {"Apteka", "Bar", "Cafe"});
        WriteIndex("deu", {"Apotheke", "Backerei"});
        WriteIndex("fra", {"Abbaye"}, true);
        EXPECT_EQ(folders.Scan(kBase), 3);
        set = std::make_unique<LayerFileSet>(folders);
        EXPECT_EQ(set->Load(), 0);
    }

    // One row per POI object of the folder, with its record number and
    // position; `onThePoint` places them all at the search point.
    void WriteIndex(const std::string& folder, const std::vector<std::string>& names,
                    bool onThePoint = false) {
        std::vector<PoiIndexRecord> records;
        for (const BuiltObject& o : builder.Objects()) {
            if (o.layer != 1 || o.folder != folder) continue;
            const std::string& name = names[records.size()];
            records.push_back({uint32_t(o.id), onThePoint ? 100000 : o.bounds.x0,
                               onThePoint ? 50000 : o.bounds.y0, 5, 1, name});
        }
        if (folder == "pol") {
            // A row whose record is not in the map file: dropped.
            records.push_back({0x7FFF00, 100000, 50000, 5, 1, "Ghost"});
        }
        WritePoiIndex(std::string(kBase) + "\\" + folder + "\\i.idf", records);
    }

    // The name of a POI id, from its position (the fixture's POIs lie apart).
    std::string NameOf(PoiIndexLayer& layer, int64_t id) {
        std::unique_ptr<MapObject> object(layer.CreateObject(id));
        if (object == nullptr) return "?";
        std::unique_ptr<Geometry> g(object->GetGeometry());
        static const std::pair<int32_t, const char*> kNames[] = {{99000, "P1"},  {90000, "P2"},
                                                                 {50000, "P3"},  {100500, "D1"},
                                                                 {105000, "D2"}, {2000000, "F1"}};
        for (const auto& [x, name] : kNames) {
            if (g != nullptr && g->PointCount() > 0 && g->X(0) == x) return name;
        }
        return "?";
    }
};

TEST(PoiIndexLayerTest, NearestPoisOfBothCountriesByMetresCutToTheLimit) {
    BorderMaps m;
    PoiIndexLayer layer("1", *m.set);
    EXPECT_EQ(layer.GetLayerIndex(), 1);
    ASSERT_NE(layer.GetLock(), nullptr);
    struct Case {
        const char* what;
        int32_t category;
        std::string name;
        int32_t limit;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"limit 3 over both maps", 5, "", 3, {"D1", "P1", "D2"}},
        {"all; the far map is not asked, the ghost dropped",
         5,
         "",
         10,
         {"D1", "P1", "D2", "P2", "P3"}},
        {"name in both countries", 0, "apot", 10, {"D1"}},
        {"one-byte name refused", 5, "a", 10, {}},
        {"name and category", 5, "ck", 10, {"D2"}},
        {"nothing to search by", 0, "", 10, {}},
        {"other category", 6, "", 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FindNearRequest request;
        request.category = c.category;
        request.name = c.name;
        request.limit = c.limit;
        ScopedCriticalSection hold(layer.GetLock());
        EXPECT_EQ(layer.FindNear(100000, 50000, 0, request), int(c.found.size()));
        std::vector<std::string> names;
        for (int64_t id : request.ids) names.push_back(m.NameOf(layer, id));
        EXPECT_EQ(names, c.found);
        // Beside each id, the metres from the point to the object's point.
        const UnitCoordinateSystem units(100000);
        std::vector<int32_t> metres;
        for (int64_t id : request.ids) {
            std::unique_ptr<MapObject> object(layer.CreateObject(id));
            int32_t x = 0, y = 0;
            ASSERT_TRUE(object != nullptr && object->GetFirstPoint(x, y));
            metres.push_back(units.DistanceUnits(x, y, 100000, 50000));
        }
        EXPECT_EQ(request.metres, metres);
    }
}

TEST(PoiIndexLayerTest, SearchesOnTwoThreadsUnderTheLockAgree) {
    BorderMaps m;
    PoiIndexLayer layer("1", *m.set);
    // Each search and the objects made from it under the lock, as the POI
    // search task and the UI thread do.
    const auto search = [&layer](std::vector<int64_t>& first) {
        for (int i = 0; i < 40; ++i) {
            ScopedCriticalSection hold(layer.GetLock());
            FindNearRequest request;
            request.category = 5;
            request.limit = 4;
            layer.FindNear(100000, 50000, 0, request);
            for (int64_t id : request.ids) std::unique_ptr<MapObject>(layer.CreateObject(id));
            if (i == 0) first = request.ids;
            if (request.ids != first) return false;
        }
        return true;
    };
    std::vector<int64_t> workerIds, mainIds;
    bool workerAgreed = false;
    std::thread worker([&] { workerAgreed = search(workerIds); });
    const bool mainAgreed = search(mainIds);
    worker.join();
    EXPECT_TRUE(workerAgreed);
    EXPECT_TRUE(mainAgreed);
    EXPECT_EQ(workerIds.size(), 4u);
    EXPECT_EQ(workerIds, mainIds);
}

TEST(PoiIndexLayerTest, MissingIndexContributesNothingAndIsNotCreated) {
    BorderMaps m;
    std::filesystem::remove(m.root.HostPath(std::string(kBase) + "\\deu\\i.idf"));
    PoiIndexLayer layer("1", *m.set);
    FindNearRequest request;
    request.category = 5;
    request.limit = 10;
    EXPECT_EQ(layer.FindNear(100000, 50000, 0, request), 3);
    EXPECT_EQ(m.NameOf(layer, request.ids.at(0)), "P1");
    EXPECT_FALSE(m.root.Exists(std::string(kBase) + "\\deu\\i.idf"));
}

// The indexes open at the layer's first search, not when it is made (a
// start draws its map without them): an index that arrives in between is
// searched, and one that is no database gives nothing, the others answer.
TEST(PoiIndexLayerTest, IndexesOpenAtTheFirstSearchAndADamagedOneGivesNothing) {
    BorderMaps m;
    const std::string pol = std::string(kBase) + "\\pol\\i.idf";
    std::filesystem::remove(m.root.HostPath(pol));
    PoiIndexLayer layer("1", *m.set);
    m.WriteIndex("pol", {"Apteka", "Bar", "Cafe"});
    m.root.WriteFile(std::string(kBase) + "\\deu\\i.idf", std::string(4096, 'x'));
    FindNearRequest request;
    request.category = 5;
    request.limit = 10;
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        request.ids.clear();
        request.metres.clear();
        ASSERT_EQ(layer.FindNear(100000, 50000, 0, request), 3);
        EXPECT_EQ(m.NameOf(layer, request.ids.at(0)), "P1");
    }
}

TEST(PoiIndexLayerTest, DataLayerServesTheBuildersObjects) {
    BorderMaps m;
    GeosetLayerSource layer(" 0", *m.set);
    EXPECT_EQ(layer.GetLayerIndex(), 0);
    EXPECT_GE(layer.GetSchema()->ColumnCount(), 1);
    FindNearRequest request;
    request.category = 5;
    request.limit = 10;
    EXPECT_EQ(layer.FindNear(100000, 50000, 0, request), 0);
    EXPECT_EQ(layer.GetLock(), nullptr);
    const Rect area{0, 0, 60000, 60000};
    ObjectIdList found;
    ASSERT_EQ(layer.Query(&area, &found, nullptr, 0), 0);
    std::set<int64_t> ids, expected;
    for (int32_t i = 0; i < found.Count(); ++i) ids.insert(found.IdAt(i));
    for (const BuiltObject& o : m.builder.ObjectsIn(area)) {
        if (o.layer == 0) expected.insert(o.id);
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(ids, expected);
    std::unique_ptr<MapObject> object(layer.CreateObject(*expected.begin()));
    ASSERT_NE(object, nullptr);
    std::unique_ptr<Geometry> geometry(object->GetGeometry());
    ASSERT_NE(geometry, nullptr);
    EXPECT_GT(geometry->PointCount(), 0);
    // Points, lines and areas alike: the first point read without a
    // geometry is the geometry's.
    for (int64_t id : expected) {
        std::unique_ptr<MapObject> a(layer.CreateObject(id)), b(layer.CreateObject(id));
        ASSERT_TRUE(a != nullptr && b != nullptr);
        int32_t x = 0, y = 0;
        EXPECT_TRUE(a->GetFirstPoint(x, y));
        std::unique_ptr<Geometry> g(b->GetGeometry());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(g->X(0), g->Y(0)));
    }
    EXPECT_EQ(layer.CreateObject(int64_t{0x7FFF00}), nullptr);

    GeosetLayerSource outside("7", *m.set);
    EXPECT_EQ(outside.Query(&area, &found, nullptr, 0), -1);
    EXPECT_EQ(outside.CreateObject(*expected.begin()), nullptr);
}

// The map manager loads the layer files again after it made the layers (to
// keep only the areas of its products); the layers must use the new files
// (a layer holding on to the old ones reads freed memory, which ASan shows).
TEST(PoiIndexLayerTest, ALayerServesItsObjectsAfterTheSetIsLoadedAgain) {
    BorderMaps m;
    GeosetLayerSource layer("0", *m.set);
    const int64_t id = m.builder.Objects().front().id;
    m.set->Close();
    ASSERT_EQ(m.set->Load(), 0);
    const Rect area{0, 0, 60000, 60000};
    ObjectIdList found;
    ASSERT_EQ(layer.Query(&area, &found, nullptr, 0), 0);
    EXPECT_GT(found.Count(), 0);
    std::unique_ptr<MapObject> object(layer.CreateObject(id));
    EXPECT_NE(object, nullptr);
}

}  // namespace

namespace {

TEST(PoiNearCommand, ListsTheNearestPoisWithMetres) {
    BorderMaps m;
    const std::string command = std::string(BinaryDir()) + "/tools/trovika_poi_near '" +
                                m.root.HostRoot() + "' '" + kBase + "' 1.0 0.5 5 ck";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    // D2, 5000 units (0.05 degrees) east of the point on the map's plane.
    PoiIndexLayer layer("1", *m.set);
    FindNearRequest request;
    request.category = 5;
    request.name = "ck";
    request.limit = 1;
    ASSERT_EQ(layer.FindNear(100000, 50000, 0, request), 1);
    const UnitCoordinateSystem units(100000);
    EXPECT_EQ(out, std::to_string(request.ids[0]) + "\t" +
                       std::to_string(units.DistanceUnits(105000, 50000, 100000, 50000)) + "\n");
}

}  // namespace
