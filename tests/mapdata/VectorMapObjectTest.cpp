/*
 * Checks map objects that read their attributes and geometry from a decoded block held in a slot
 * cache. A writer encodes the objects, a container decodes them into cache memory, and each map
 * object is then built over one object's bytes through a block reference. That reference keeps the
 * block in the cache for as long as the object lives. The geometry it hands out belongs to the
 * caller and needs neither the object nor its reference.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/SlotCache.h"
#include "mapdata/AttributeLayout.h"
#include "mapdata/Geometry.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/VectorMapObject.h"
#include "tools/ObjectContainerWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

ObjectContainerOptions VectorMapObjectOptions() {
    ObjectContainerOptions o;
    // The same 4 has to be given to every ObjectBlockView over these blocks.
    o.groupSize = 4;
    // The column order sets the attribute numbers: 0 is the 5-bit type, 1 the 30-bit name and 2
    // the flag. Index 3 is therefore the first one out of range.
    o.columns = {{"", 5, kColumnGamma, false, {}},
                 {"id_nazwy", 30, kColumnDelta, false, {}},
                 {"flag", 1, kColumnBit, false, {}}};
    return o;
}

// A decoded block published in a slot cache, as the layer keeps it.
struct CachedBlock {
    SlotCache cache{16 * 512, 512};
    ObjectContainer container;
    Bytes file;
    uint8_t* block = nullptr;
    int slot = -1;

    explicit CachedBlock(const std::vector<WrittenObject>& objects) {
        ObjectContainerWriter writer(VectorMapObjectOptions());
        writer.AddBlock(objects);
        file = writer.Finish();
        EXPECT_EQ(container.OpenImage(file.data(), file.size()), 0);
        const int size = container.GetBlockSize(1);
        // The block is decoded straight into cache memory, so its size has to be asked for before
        // the space is allocated.
        block = static_cast<uint8_t*>(cache.Allocate(1, 0, static_cast<size_t>(size)));
        EXPECT_NE(block, nullptr);
        EXPECT_EQ(container.DecodeBlock(1, block, static_cast<size_t>(size)), 0);
        // The slot number is kept so that tests can follow the reference count, which is 0 until
        // an object refers to the block.
        slot = cache.SetUserValue(block, 0);
    }
};

TEST(VectorMapObjectTest, AttributesAndGeometryComeFromTheBlock) {
    // Each object lists its column values, then its geometry as kind, points and parts. Kind 67 is
    // expected back as a multi-polygon with no points of its own but two parts, and kind 5 as no
    // geometry although a point was written.
    const std::vector<WrittenObject> objects = {
        {{7, 123456789, 1}, {2, {{100, 200}, {300, 400}}, {}}},
        {{1, 7, 0}, {1, {{-5, -6}}, {}}},
        {{31, 0, 1},
         {67, {}, {{3, {{0, 0}, {10, 0}, {10, 10}}, {}}, {3, {{20, 20}, {30, 30}, {20, 30}}, {}}}}},
        {{4, 1, 0}, {5, {{1, 1}}, {}}},
    };
    CachedBlock cached(objects);
    const AttributeLayout layout(cached.container.ColumnWidths(), 0);
    ObjectBlockView view(cached.block, 4);

    struct Expect {
        int32_t type;
        int32_t name;
        int32_t kind;  // -1: no geometry
        int32_t points;
        int32_t parts;
    };
    const Expect expect[] = {
        {7, 123456789, kGeometryPolyline, 2, 0},
        {1, 7, kGeometryPoint, 1, 0},
        {31, 0, kGeometryMultiPolygon, 0, 2},
        {4, 1, -1, 0, 0},
    };
    for (uint32_t i = 0; i < 4; ++i) {
        // Declared before the object that is built from its memory, so it is destroyed after it.
        HeapBufferAllocator alloc;
        std::unique_ptr<VectorMapObject> obj(NewOwnedObject<VectorMapObject>(
            &alloc, &layout, BlockReference(&cached.cache, view.Object(i)), &alloc, 1));
        EXPECT_EQ(obj->GetIntAttribute(0), expect[i].type);
        // The type sits in the low 5 bits of the object's first byte, which is read here without
        // the layout as a cross-check.
        EXPECT_EQ(obj->GetIntAttribute(0), view.Object(i)[0] & 31);
        EXPECT_EQ(obj->GetIntAttributeAlt(1), expect[i].name);
        EXPECT_EQ(obj->GetIntAttribute(3), 0);  // no such column
        EXPECT_EQ(obj->GetIntAttribute(-1), 0);
        // Layer id 1 lifts every value by 2^30.
        EXPECT_EQ(obj->GetAttribute(1), (int64_t{1} << 30) + expect[i].name);
        std::string text = "stale";
        EXPECT_EQ(obj->GetAttributeText(1, text), "");
        std::unique_ptr<Geometry> g(obj->GetGeometry());
        if (expect[i].kind < 0) {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Kind(), expect[i].kind);
        EXPECT_EQ(g->PointCount(), expect[i].points);
        EXPECT_EQ(g->PartCount(), expect[i].parts);
    }
}

TEST(VectorMapObjectTest, AnObjectPinsItsBlockAndItsGeometryOutlivesIt) {
    CachedBlock cached({{{2, 9, 0}, {2, {{1, 2}, {3, 4}}, {}}}});
    const AttributeLayout layout(cached.container.ColumnWidths(), 0);
    const uint8_t* object = ObjectBlockView(cached.block, 4).Object(0);
    std::unique_ptr<Geometry> g;
    {
        std::unique_ptr<VectorMapObject> obj(
            new VectorMapObject(&layout, BlockReference(&cached.cache, object), nullptr, 0));
        // One living object, one reference.
        EXPECT_EQ(cached.cache.GetRefCount(cached.slot), 1);
        // The cache is full of other keys' wishes: the pinned block stays.
        EXPECT_EQ(cached.cache.Allocate(2, 0, 16 * 512), nullptr);
        EXPECT_EQ(cached.cache.Find(1), cached.slot);
        g.reset(obj->GetGeometry());
    }
    // The object gave up its reference when the scope ended, and the geometry still held here does
    // not count as one.
    EXPECT_EQ(cached.cache.GetRefCount(cached.slot), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->X(1), 3);
    EXPECT_EQ(g->Y(1), 4);
}

}  // namespace
