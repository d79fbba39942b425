#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapdata/FakeMapLayers.h"
#include "mapdata/Geometry.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"
#include "platform/clock.h"
#include "search/Stopwatch.h"
#include "search/UserPoiLayer.h"
#include "support/TempDeviceRoot.h"
#include "tools/UserPoiWriter.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\AddIns";

// The heap, counting what is handed out and not yet given back.
class CountingBufferAllocator : public HeapBufferAllocator {
public:
    void* AllocateBytes(size_t n) override {
        ++outstanding;
        return HeapBufferAllocator::AllocateBytes(n);
    }
    void FreeBytes(void* bytes) override {
        --outstanding;
        HeapBufferAllocator::FreeBytes(bytes);
    }
    void* Allocate(size_t n) override {
        ++outstanding;
        return HeapBufferAllocator::Allocate(n);
    }
    void Free(void* object, size_t n) override {
        --outstanding;
        HeapBufferAllocator::Free(object, n);
    }
    int outstanding = 0;
};

class UserPoiLayerTest : public ::testing::Test {
protected:
    UserPoiLayerTest() { root_.MakeDir(kFolder); }
    TempDeviceRoot root_;
};

}  // namespace

TEST_F(UserPoiLayerTest, ObjectsSplitTheAddressAndInfoFillsItsTexts) {
    const struct {
        const char* address;
        const char* city;
        const char* street;
        const char* number;
    } cases[] = {
        {"3;Springfield;Main Street;12b", "Springfield", "Main Street", "12b"},
        {";Springfield", "Springfield", "", ""},
        {"", "", "", ""},
        {"no separators", "", "", ""},
        {"1;;;", "", "", ""},
        {"1;c;s;n;extra;more", "c", "s", "n;extra;more"},
    };
    std::vector<UserPoiFileRecord> records;
    for (const auto& c : cases) {
        records.push_back({1.5, 2.5, 9, 4526, 17, "Name", c.address, "info"});
    }
    ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi", records), 0);
    UserPoiLayer layer(false, kFolder, "poi");
    ASSERT_TRUE(layer.HasData());
    std::vector<int64_t> ids(records.size());
    ASSERT_EQ(layer.Database().ListIds(ids.data(), static_cast<int32_t>(ids.size())),
              static_cast<int>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].address);
        std::unique_ptr<MapObject> object(layer.CreateObject(ids[i]));
        ASSERT_NE(object, nullptr);
        std::string text;
        EXPECT_EQ(object->GetAttributeText(6, text), cases[i].city);
        EXPECT_EQ(object->GetAttributeText(4, text), cases[i].street);
        EXPECT_EQ(object->GetAttributeText(5, text), cases[i].number);
        for (int column : {0, 1, 2, 7, 8, 10, 11, -1}) {
            EXPECT_EQ(object->GetAttributeText(column, text), "") << column;
        }
        EXPECT_EQ(object->GetIntAttribute(3), 0);

        // One kilometre-ish east of the reference point: 0.01 degrees.
        UserPoiInfo info(*object, 149000, 250000, *layer.GetCoordinateSystem(), int32_t(ids[i]), 0);
        EXPECT_TRUE(info.IsUserPoi());
        EXPECT_EQ(info.category, 9);
        EXPECT_EQ(info.subcategory, 4526);
        EXPECT_EQ(info.brand, 17);
        EXPECT_DOUBLE_EQ(info.longitude, 1.5);
        EXPECT_DOUBLE_EQ(info.latitude, 2.5);
        EXPECT_EQ(info.distance,
                  layer.GetCoordinateSystem()->DistanceUnits(150000, 250000, 149000, 250000));
        const std::string expected[8] = {
            "Name", cases[i].city, "", cases[i].street, cases[i].number, "", "info", ""};
        std::string got[8];
        info.GetShortName(got[0]);
        info.GetCity(got[1]);
        info.GetPostCode(got[2]);
        info.GetStreet(got[3]);
        info.GetHouseNumber(got[4]);
        info.GetPhone(got[5]);
        info.GetInformation(got[6]);
        info.GetWww(got[7]);
        for (int t = 0; t < 8; ++t) EXPECT_EQ(got[t], expected[t]) << t;
    }
}

TEST_F(UserPoiLayerTest, ObjectsComeFromTheLayersAllocatorAndOnlyForReadableRecords) {
    ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi", {{1, 1, 1, 1, 0, "A", "", ""}}), 0);
    UserPoiLayer layer(false, kFolder, "poi");
    for (int64_t id : {int64_t{0}, int64_t{43}, int64_t{45}, int64_t{1000}, int64_t{-1}}) {
        EXPECT_EQ(layer.CreateObject(id), nullptr) << id;
    }
    CountingBufferAllocator counting;
    SelectBufferAllocator(layer.AllocatorSlot(), &counting);
    {
        std::unique_ptr<MapObject> object(layer.CreateObject(44));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(counting.outstanding, 2);  // the object and its record copy
        std::unique_ptr<Geometry> point(object->GetGeometry());
        ASSERT_EQ(point->PointCount(), 1);
        EXPECT_EQ(point->X(0), 100000);
        EXPECT_EQ(point->Y(0), 100000);
    }
    EXPECT_EQ(counting.outstanding, 0);
    layer.Suspend();
    EXPECT_EQ(layer.CreateObject(44), nullptr);
    EXPECT_FALSE(layer.HasData());
    ObjectIdList hits;
    const Rect all{-1000000, -1000000, 1000000, 1000000};
    EXPECT_EQ(layer.Query(&all, &hits, nullptr, 0), UserPoiDatabase::kClosed);
    std::vector<int64_t> ids;
    EXPECT_EQ(layer.SearchNear(1, 1, 1, 0, "", ids, 5), UserPoiDatabase::kClosed);
    layer.Resume();
    EXPECT_EQ(layer.Query(&all, &hits, nullptr, 0), 0);
    EXPECT_EQ(hits.Count(), 1);
}

TEST_F(UserPoiLayerTest, AFileThatDoesNotOpenLeavesALayerWithoutData) {
    root_.WriteFile("\\SDMMC\\AddIns\\poi.usr", "not a database at all, but long enough to read");
    UserPoiLayer layer(false, kFolder, "poi");
    EXPECT_FALSE(layer.HasData());
    EXPECT_EQ(layer.GetCoordinateSystem(), nullptr);
    EXPECT_FALSE(layer.IsSuspended());
    EXPECT_EQ(layer.CreateObject(44), nullptr);
    std::vector<int64_t> ids;
    EXPECT_EQ(layer.SearchNear(1, 1, 1, 0, "", ids, 5), UserPoiDatabase::kNotOpen);
    EXPECT_EQ(root_.ReadFile("\\SDMMC\\AddIns\\poi.usr"),
              "not a database at all, but long enough to read");
    // Once a good file is there, resuming opens it, coordinates and all.
    ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi", {{1, 1, 1, 1, 0, "A", "", ""}}), 0);
    layer.Resume();
    ASSERT_TRUE(layer.HasData());
    ASSERT_NE(layer.GetCoordinateSystem(), nullptr);
    EXPECT_EQ(layer.Database().Insert(2, 2, 1, 1, 0, "B", "", ""), 0);
    EXPECT_EQ(layer.SearchNear(1, 1, 1, 0, "", ids, 5), 2);
}

TEST_F(UserPoiLayerTest, PoiSearchFindsUserPoisByPrefixBesideMapPoisNearestFirst) {
    auto* pois = fake::NewMapPoiLayer();
    fake::Object near;
    near.id = 7;
    near.kind = 1;
    near.points = {kPx + 50, kPy};
    near.ints = {{fake::kPoiCategory, 4}, {fake::kPoiSubcategory, 1}};
    near.texts[fake::kPoiPlainName] = "Map CAFE";  // the fake matches a fragment exactly
    pois->Add(near);
    auto map = fake::MakeMap(kWorld, {{"poi", pois}});

    // User POIs 10, 100 and 200 units east; the middle one has another name.
    ASSERT_EQ(WriteUserPoiDatabase(kFolder, "poi",
                                   {{kX + 0.002, kY, 4, 1, 0, "Cafe Two", "", ""},
                                    {kX + 0.0001, kY, 4, 1, 0, "cafe one", "", ""},
                                    {kX + 0.001, kY, 4, 1, 0, "Bar", "", ""},
                                    {kX + 0.0001, kY, 5, 1, 0, "Cafe other", "", ""}}),
              0);
    UserPoiLayer users(false, kFolder, "poi");
    ASSERT_TRUE(users.HasData());
    PoiSearch search(nullptr, map.get(), &users);
    ASSERT_EQ(search.SearchNear(kX, kY, 4, 0, "CAFE", 10), 3);
    std::vector<std::pair<int64_t, bool>> got;
    for (const auto& r : search.Results()) got.emplace_back(r->Id(), r->IsUserPoi());
    // cafe one (record at 77), the map POI, Cafe Two (at 44); "Bar" does not
    // start with the prefix, "Cafe other" is of another category.
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, bool>>{{77, true}, {7, false}, {44, true}}));
    // Along a route the user layer is queried by area and its objects read:
    // a box over the first 150 units east holds "cafe one", "Bar" and the
    // map POI.
    const std::vector<RectD> boxes = {{kX - 0.0005, kY - 0.0005, kX + 0.0015, kY + 0.0005}};
    ASSERT_EQ(search.SearchInAreas(kX, kY, 4, 0, "", 10, boxes), 3);
    got.clear();
    for (const auto& r : search.Results()) got.emplace_back(r->Id(), r->IsUserPoi());
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, bool>>{{77, true}, {7, false}, {110, true}}));
    // The user layer's own search is SearchNear; FindNear answers nothing.
    FindNearRequest request{4, 0, "", {}, 10};
    EXPECT_EQ(users.FindNear(kPx, kPy, 0, request), 0);
    EXPECT_TRUE(request.ids.empty());
}

TEST(StopwatchTest, SumsRunsAcrossTheTickWrap) {
    platform::ManualClock clock(0xFFFFFF00u);
    platform::ScopedClock scoped(clock);
    Stopwatch watch;
    watch.Start();
    clock.Advance(0x200);  // past the wrap
    watch.Stop();
    EXPECT_EQ(watch.totalMs, 0x200u);
    EXPECT_EQ(watch.endTick, 0x100u);
    clock.Advance(1000);  // not counted: stopped
    watch.Start();
    clock.Advance(30);
    watch.Stop();
    EXPECT_EQ(watch.totalMs, 0x200u + 30);
    watch.Reset();
    EXPECT_EQ(watch.startTick, 0u);
    EXPECT_EQ(watch.endTick, 0u);
    EXPECT_EQ(watch.totalMs, 0u);
}
