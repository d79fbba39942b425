/*
 * Checks the containers that hold map layers and the objects those layers make: whose allocator an
 * object belongs to, how columns, names and indexes are looked up, and who deletes what. The
 * fixture points a global log at its own vector, and the fakes write to it from their destructors,
 * so a test reads ownership and order of deletion from the log. Where the log must be read after a
 * container has gone, the container stands in an inner block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "maprender/SingleGeometryObject.h"

namespace {

// Records destructions so that tests can check what was deleted, and when.
std::vector<std::string>* g_log = nullptr;

// A null log is ignored, so a fake that dies while no fixture is active does no harm.
void Log(const std::string& what) {
    if (g_log != nullptr) g_log->push_back(what);
}

// An overlay layer with a few fixed objects: id i has kind i and a box.
class FakeLayer : public MapLayer {
public:
    explicit FakeLayer(std::string tag) : tag_(std::move(tag)) {}
    ~FakeLayer() override { Log("layer " + tag_); }

    // Ignores the filter and the last argument. The area is read without a check, so callers must
    // pass one.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) override {
        for (int32_t i = 0; i < 4; ++i) {
            // Box i runs from x 10i to 10i + 5, which leaves gaps between the boxes: id 2 covers
            // 20 to 25.
            const Rect box{i * 10, 0, i * 10 + 5, 5};
            if (box.Intersects(*area)) collector->Add(&box, i, i);
        }
        return 0;
    }
    MapObject* CreateObject(int64_t id) override {
        // The valid ids are 0 to 3, the same that Query can report.
        if (id < 0 || id >= 4) return nullptr;
        auto* line = new PolylineGeometry(2);
        line->AppendPoint(int32_t(id) * 10, 0);
        line->AppendPoint(int32_t(id) * 10 + 5, 5);
        // The object comes from whatever allocator the layer's slot holds now, which lets a test
        // swap it. The line goes with the object, which deletes it unless a caller takes it out
        // first.
        return NewOwnedObject<SingleGeometryObject>(ObjectAllocator(), line);
    }
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }
    const GeometryStyle* GetStyle(int32_t) override { return &style_; }

private:
    std::string tag_;
    AttributeColumns schema_;
    GeometryStyle style_;
};

// A map source with nothing in it.
class FakeSource : public MapObjectSource {
public:
    explicit FakeSource(std::string tag) : tag_(std::move(tag)) {}
    ~FakeSource() override { Log("source " + tag_); }
    int Query(const Rect*, ObjectCollector*, QueryFilter*, int) override { return 0; }
    MapObject* CreateObject(int64_t) override { return nullptr; }
    AttributeSchema* GetSchema() override { return nullptr; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return false; }

private:
    std::string tag_;
};

class LoggedCoordinateSystem : public UnitCoordinateSystem {
public:
    LoggedCoordinateSystem() : UnitCoordinateSystem(100000) {}
    ~LoggedCoordinateSystem() override { Log("coordinate system"); }
    // Fixed bounds, so that the set's WorldBounds can be compared exactly.
    RectD GetBoundsDegrees() const override { return RectD{7.4, 43.7, 7.5, 43.8}; }
};

class LoggedLayerInfo : public LayerInfo {
public:
    // The parameter hides the inherited field of the same name, hence the "this".
    explicit LoggedLayerInfo(const char* name) { this->name = name; }
    ~LoggedLayerInfo() override { Log("entry " + name); }
};

// Keeps the log live from SetUp to TearDown. Objects local to a test body die before TearDown, so
// their destructions are still caught.
class Logging : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
};

using MapObjectSourceTest = Logging;
using MapLayerListTest = Logging;
using MapLayerSetTest = Logging;

TEST_F(MapObjectSourceTest, BaseAnswersAndObjectsFromTheLayersAllocator) {
    FakeLayer layer("a");
    EXPECT_NE(layer.ObjectAllocator(), nullptr);
    EXPECT_TRUE(layer.AllocatorSlot().owned);
    // FakeLayer overrides none of the calls from here to FindNear, so these are the base class's
    // defaults.
    EXPECT_EQ(layer.GetCoordinateSystem(), nullptr);
    EXPECT_EQ(layer.KindsForCategories(5), -1);
    EXPECT_EQ(layer.CategoriesOfKind(5), 0);
    EXPECT_EQ(layer.GetLayerIndex(), -1);
    EXPECT_EQ(layer.GetLock(), nullptr);
    FindNearRequest request;
    EXPECT_EQ(layer.FindNear(0, 0, 0, request), 0);
    EXPECT_TRUE(request.ids.empty());
    EXPECT_EQ(layer.info.drawPriority, 5);
    EXPECT_EQ(layer.info.categoryMask, -1);

    ObjectIdList hits;
    // The area spans x 8 to 21. It misses box 0 (0 to 5) and box 3 (30 to 35) but meets box 1 (10
    // to 15) and box 2 (20 to 25), hence two hits.
    const Rect area{8, 0, 21, 3};
    EXPECT_EQ(layer.Query(&area, &hits, nullptr, 0), 0);
    ASSERT_EQ(hits.Count(), 2);
    EXPECT_EQ(hits.IdAt(0), 1);
    EXPECT_EQ(hits.IdAt(1), 2);

    MapObject* object = layer.CreateObject(hits.IdAt(1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Owner(), layer.ObjectAllocator());
    // An object of this type has no attributes: numbers read as 0, and the returned text is empty
    // even though the string passed in held "old".
    EXPECT_EQ(object->GetIntAttribute(0), 0);
    EXPECT_EQ(object->GetIntAttributeAlt(0), 0);
    EXPECT_EQ(object->GetAttribute(0), 0);
    std::string text = "old";
    EXPECT_EQ(object->GetAttributeText(0, text), "");

    // The geometry is handed over once.
    Geometry* g = object->GetGeometry();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Kind(), kGeometryPolyline);
    // Point 1 of object 2 lies at 2 * 10 + 5 = 25.
    EXPECT_EQ(g->X(1), 25);
    EXPECT_EQ(object->GetGeometry(), nullptr);
    // The geometry was taken out of the object, so each of the two needs its own delete.
    delete g;
    delete object;

    // An object deleted unasked deletes its geometry (the sanitiser run shows
    // a leak otherwise).
    delete layer.CreateObject(0);
    EXPECT_EQ(layer.CreateObject(9), nullptr);
}

// A heap allocator that counts the objects it hands out and takes back.
class LayerCountingAllocator : public HeapBufferAllocator {
public:
    void* Allocate(size_t n) override {
        ++allocated;
        return HeapBufferAllocator::Allocate(n);
    }
    void Free(void* object, size_t n) override {
        ++freed;
        HeapBufferAllocator::Free(object, n);
    }
    int allocated = 0;
    int freed = 0;
};

TEST_F(MapObjectSourceTest, ASubstitutedAllocatorMakesAndTakesBackTheObjects) {
    // Declared outside the block so that it outlives the layer and the objects made from it.
    LayerCountingAllocator pool;
    {
        FakeLayer layer("a");
        SelectBufferAllocator(layer.AllocatorSlot(), &pool);
        EXPECT_EQ(layer.ObjectAllocator(), &pool);
        EXPECT_FALSE(layer.AllocatorSlot().owned);
        MapObject* object = layer.CreateObject(2);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Owner(), &pool);
        EXPECT_EQ(pool.allocated, 1);
        // A plain delete must lead back to the allocator that made the object, which the freed
        // count shows.
        delete object;
        EXPECT_EQ(pool.freed, 1);
    }
    // The layer did not own the pool, so it is still usable here.
    delete NewOwnedObject<SingleGeometryObject>(&pool, nullptr);
    // One for the layer's object and one for the object just made straight from the pool, without
    // a geometry.
    EXPECT_EQ(pool.freed, 2);
}

TEST(AttributeColumnsTest, FindColumnIsExactAndTakesTheFirst) {
    // The argument does not limit the schema: with 1 passed, three columns still go in.
    AttributeColumns schema(1);
    schema.AddColumn(3, "name");
    schema.AddColumn(3, "desc");
    schema.AddColumn(1, "name");
    EXPECT_EQ(schema.ColumnCount(), 3);
    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {{"name", 0}, {"desc", 1}, {"Name", -1}, {"nam", -1}, {"", -1}};
    // Case counts and a part of a name does not match. The second "name", at index 2, is hidden
    // behind the first.
    for (const Case& c : cases) EXPECT_EQ(schema.FindColumn(c.name), c.index) << c.name;
    EXPECT_EQ(schema.GetColumn(1)->type, 3);
    EXPECT_EQ(schema.GetColumn(1)->name, "desc");
    EXPECT_EQ(AttributeColumns().ColumnCount(), 0);
}

// Follows ownership through the list: Add takes a layer only when it returns true, Remove gives it
// back, and the end of the list deletes what is left.
TEST_F(MapLayerListTest, NamesAreUniqueAndTheListOwnsItsLayers) {
    {
        MapLayerList list;
        // With no layer to fall back on, both lookups give null. Once the list holds one, an
        // absent name or index yields a layer instead.
        EXPECT_EQ(list.Get("route"), nullptr);
        EXPECT_EQ(list.At(0), nullptr);

        auto* route = new FakeLayer("route");
        // The tag and the list name differ: the log will show "navi", while Add sets info.name to
        // "navi_layer".
        auto* navi = new FakeLayer("navi");
        auto* second = new FakeLayer("second route");
        EXPECT_TRUE(list.Add("route", route));
        EXPECT_TRUE(list.Add("navi_layer", navi));
        EXPECT_FALSE(list.Add("route", second));  // the caller keeps it
        EXPECT_FALSE(list.Add("favs", nullptr));
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(route->info.name, "route");
        EXPECT_EQ(navi->info.name, "navi_layer");
        EXPECT_EQ(list.Get("route"), route);
        EXPECT_TRUE(list.Contains("navi_layer"));
        EXPECT_FALSE(list.Contains("Route"));
        delete second;

        // Drawn from the last index down, so the first added is on top.
        EXPECT_EQ(list.At(0), route);
        EXPECT_EQ(list.At(1), navi);
        // An index out of range on either side falls back to the first layer.
        EXPECT_EQ(list.At(-1), route);
        EXPECT_EQ(list.At(2), route);
        // An absent name gives the layer whose name sorts first.
        EXPECT_EQ(list.Get("zzz"), navi);

        // Remove has no such fallback. If it had, a caller could end up deleting a layer it never
        // named.
        EXPECT_EQ(list.Remove("logs"), nullptr);
        EXPECT_EQ(list.Remove("route"), route);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_FALSE(list.Contains("route"));
        EXPECT_EQ(list.At(0), navi);
        // A removed layer is the caller's; its name may be used again.
        EXPECT_TRUE(list.Add("route", new FakeLayer("route 2")));
        delete route;
        // So far only the test's own deletes have run; "navi" and "route 2" are still in the list.
        EXPECT_EQ(log, (std::vector<std::string>{"layer second route", "layer route"}));
    }
    // The list adds its two layers, navi first, which here is the order of both index and name.
    EXPECT_EQ(log, (std::vector<std::string>{"layer second route", "layer route", "layer navi",
                                             "layer route 2"}));
}

TEST_F(MapLayerSetTest, LayersAreFoundByTheirTableNames) {
    MapLayerSet set(new LoggedCoordinateSystem());
    EXPECT_EQ(set.WorldBounds(), (RectD{7.4, 43.7, 7.5, 43.8}));
    EXPECT_FALSE(set.has3DBuildings);
    EXPECT_FALSE(set.has3DLandmarks);

    auto* table = new LayerTable();
    table->Add(new LoggedLayerInfo("drogi_wszystkie"));
    table->Add(new LoggedLayerInfo("poi"));
    table->Add(new LoggedLayerInfo("poi"));
    set.SetLayerTable(table);

    auto* roads = new FakeSource("roads");
    auto* poi = new FakeSource("poi");
    auto* poi2 = new FakeSource("poi 2");
    // Without an index, layers take table entries in the order they are added: roads entry 0, poi
    // entry 1, poi 2 entry 2. The tags serve the log alone.
    set.AddLayer(roads);
    set.AddLayer(nullptr);  // ignored: takes no table entry
    set.AddLayer(poi);
    set.AddLayer(poi2);

    EXPECT_EQ(set.LayerCount(), 3);
    EXPECT_EQ(set.GetLayer("poi"), poi);  // the first of two equal names
    EXPECT_EQ(set.GetLayer("drogi_wszystkie"), roads);
    EXPECT_TRUE(set.HasLayer("poi"));
    EXPECT_FALSE(set.HasLayer("POI"));
    EXPECT_FALSE(set.HasLayer("b3d"));
    EXPECT_EQ(set.GetLayer("b3d"), nullptr);
    // The second "poi" can be reached by index though not by name.
    EXPECT_EQ(set.LayerAt(2), poi2);
    EXPECT_EQ(set.LayerAt(3), nullptr);
    EXPECT_EQ(set.GetLayerTable(), table);
    EXPECT_EQ(set.AreaProductCount(), 0);
    EXPECT_EQ(set.AreaProductAt(0), nullptr);

    // A source beyond the table is kept and deleted, but has no name.
    set.AddLayer(new FakeSource("extra"));
    EXPECT_EQ(set.LayerCount(), 4);
}

// An explicit index ties a layer to its entry even when an earlier layer is missing. Without it,
// poi would take entry 1 and answer to "water".
TEST_F(MapLayerSetTest, LayerKeepsItsOwnEntryAfterOneThatCouldNotBeMade) {
    MapLayerSet set(new LoggedCoordinateSystem());
    auto* table = new LayerTable();
    table->Add(new LoggedLayerInfo("drogi_wszystkie"));
    table->Add(new LoggedLayerInfo("water"));
    table->Add(new LoggedLayerInfo("poi"));
    set.SetLayerTable(table);
    auto* roads = new FakeSource("roads");
    auto* poi = new FakeSource("poi");
    set.AddLayer(roads, 0);
    set.AddLayer(nullptr, 1);  // the water layer could not be made
    set.AddLayer(poi, 2);

    EXPECT_EQ(set.LayerCount(), 2);
    EXPECT_EQ(set.GetLayer("poi"), poi);
    EXPECT_FALSE(set.HasLayer("water"));
    EXPECT_EQ(set.LayerInfoAt(0), table->At(0));
    // LayerInfoAt counts layers and not entries: layer 1 is poi, whose entry is 2. Index 2 is past
    // the two layers and gives null, although the table has an entry there.
    EXPECT_EQ(set.LayerInfoAt(1), table->At(2));
    EXPECT_EQ(set.LayerInfoAt(2), nullptr);
}

// Fixes the order of teardown: overlay layers, sources as added, the coordinate system, then the
// table entries. Sources can therefore still reach their coordinate system and entries while they
// are destroyed.
TEST_F(MapLayerSetTest, DestructionOrder) {
    {
        MapLayerSet set(new LoggedCoordinateSystem());
        auto* table = new LayerTable();
        table->Add(new LoggedLayerInfo("a"));
        table->Add(new LoggedLayerInfo("b"));
        set.SetLayerTable(table);
        set.AddLayer(new FakeSource("a"));
        set.AddLayer(new FakeSource("b"));
        auto* overlays = new MapLayerList();
        overlays->Add("route", new FakeLayer("route"));
        set.SetOverlayList(overlays);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"layer route", "source a", "source b",
                                             "coordinate system", "entry a", "entry b"}));
}

}  // namespace
