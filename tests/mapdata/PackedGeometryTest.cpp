/*
 * Builds int32 word records by hand, turns them into geometries and checks what comes out. A
 * record is a head word followed by x, y pairs; in types 66 and 67 whole polyline or polygon
 * records follow the head instead. CreateGeometryFromRecord is checked for copying the record
 * through the allocator it is given, and PackedGeometry for keeping or freeing the words it is
 * handed. CountingAllocator supplies the evidence: its counters must read one while a geometry
 * lives and zero after it is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "mapdata/BufferAllocator.h"
#include "mapdata/PackedGeometry.h"

namespace {

using Words = std::vector<int32_t>;

// The type fills the low eight bits and the count the bits above, since the shift binds tighter
// than the or: Head(2, 3) is 2 | 768 = 770. A type over 255 would run into the count.
int32_t Head(uint32_t type, uint32_t count) { return static_cast<int32_t>(type | count << 8); }

std::vector<std::pair<int, int>> PackedPointsOf(const Geometry& g) {
    std::vector<std::pair<int, int>> out;
    for (int32_t i = 0; i < g.PointCount(); ++i) out.emplace_back(g.X(i), g.Y(i));
    return out;
}

// Counts what passes through it, so tests can see that copies and objects
// come from the allocator and all go back.
class CountingAllocator : public HeapBufferAllocator {
public:
    // Allocating counts up and freeing counts down, so the two counters show what is outstanding
    // now, not how much was ever asked for.
    int32_t* AllocateWords(size_t n) override {
        ++wordArrays;
        lastWords = n;
        return HeapBufferAllocator::AllocateWords(n);
    }
    void FreeWords(int32_t* w) override {
        --wordArrays;
        HeapBufferAllocator::FreeWords(w);
    }
    void* Allocate(size_t n) override {
        ++objects;
        return HeapBufferAllocator::Allocate(n);
    }
    void Free(void* p, size_t n) override {
        --objects;
        HeapBufferAllocator::Free(p, n);
    }
    int wordArrays = 0;
    int objects = 0;
    // Size of the latest word request only, in words rather than bytes.
    size_t lastWords = 0;
};

// Each record is either refused with a null geometry or copied into one geometry. The multi-part
// cases leave their points empty because points are compared only for records without parts.
TEST(PackedGeometryTest, RecordsBecomeTheirShapes) {
    struct Case {
        const char* what;
        Words record;
        int32_t kind;  // -1: no geometry
        std::vector<std::pair<int, int>> points;
        int32_t parts;
    };
    // A point takes its type's fixed shape whatever its count says: count 3 still gives just (5,
    // 6). With count 0 the record is a lone head word, so no coordinates may be read from it and
    // the point is (0, 0).
    const Case cases[] = {
        {"point", {Head(1, 1), 5, 6}, kGeometryPoint, {{5, 6}}, 0},
        {"point whose count says 3", {Head(1, 3), 5, 6, 7, 8, 9, 10}, kGeometryPoint, {{5, 6}}, 0},
        {"point without points", {Head(1, 0)}, kGeometryPoint, {{0, 0}}, 0},
        {"polyline",
         {Head(2, 3), 1, 2, 3, 4, 5, 6},
         kGeometryPolyline,
         {{1, 2}, {3, 4}, {5, 6}},
         0},
        {"polygon", {Head(3, 3), 0, 0, 4, 0, 4, 4}, kGeometryPolygon, {{0, 0}, {4, 0}, {4, 4}}, 0},
        {"empty polyline", {Head(2, 0)}, kGeometryPolyline, {}, 0},
        {"type 5", {Head(5, 1), 1, 1}, -1, {}, 0},
        {"type 6", {Head(6, 1), 1, 1}, -1, {}, 0},
        {"unknown type", {Head(9, 1), 1, 1}, -1, {}, 0},
        {"67 without rings", {Head(67, 0)}, -1, {}, 0},
        {"66 without lines", {Head(66, 0)}, -1, {}, 0},
        {"67 of two rings",
         {Head(67, 2), Head(3, 4), 0, 0, 1, 0, 1, 1, 0, 1, Head(3, 5),
          5,           5,          6, 5, 7, 6, 6, 7, 5, 6},
         kGeometryMultiPolygon,
         {},
         2},
        {"66 of two lines",
         {Head(66, 2), Head(2, 2), 0, 0, 9, 9, Head(2, 1), 3, 3},
         kGeometryMultiPolyline,
         {},
         2},
    };
    for (const Case& c : cases) {
        // A fresh allocator for each case keeps one case's leftovers out of the next one's counts.
        CountingAllocator alloc;
        {
            // The inner block ends the geometry's life before the counters are read again. The
            // plain delete of unique_ptr has to lead back to the allocator's Free, or objects
            // would stay at 1.
            std::unique_ptr<Geometry> g(CreateGeometryFromRecord(c.record.data(), &alloc));
            if (c.kind < 0) {
                EXPECT_EQ(g, nullptr) << c.what;
                continue;
            }
            ASSERT_NE(g, nullptr) << c.what;
            EXPECT_EQ(g->Kind(), c.kind) << c.what;
            EXPECT_EQ(g->PartCount(), c.parts) << c.what;
            if (c.parts == 0) {
                EXPECT_EQ(PackedPointsOf(*g), c.points) << c.what;
            }
            // A multi-part record costs one array and one object as well; its parts add nothing to
            // either count.
            EXPECT_EQ(alloc.wordArrays, 1) << c.what;
            EXPECT_EQ(alloc.objects, 1) << c.what;
            EXPECT_NE(g->RawArray(), c.record.data())
                << c.what << ": a copy, not the block's words";
        }
        EXPECT_EQ(alloc.wordArrays, 0) << c.what;
        EXPECT_EQ(alloc.objects, 0) << c.what;
    }
}

TEST(PackedGeometryTest, PartsOfMultiPartRecords) {
    // Each ring brings its own head and two words per point: 1 + 4 * 2 = 9 and 1 + 5 * 2 = 11.
    const Words rings = {Head(67, 2), Head(3, 4), 0, 0, 1, 0, 1, 1, 0, 1, Head(3, 5),
                         5,           5,          6, 5, 7, 6, 6, 7, 5, 6};
    CountingAllocator alloc;
    // Declared after the allocator and so destroyed before it; the geometry still needs the
    // allocator to give back its words.
    std::unique_ptr<Geometry> g(CreateGeometryFromRecord(rings.data(), &alloc));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(alloc.lastWords, 21u);  // 1 + 9 + 11
    EXPECT_EQ(g->StorageSize(), 21);
    ASSERT_EQ(g->PartCount(), 2);
    // Valid indexes are 0 and 1; one step outside on either side gives null.
    EXPECT_EQ(g->PartAt(-1), nullptr);
    EXPECT_EQ(g->PartAt(2), nullptr);
    EXPECT_EQ(g->PartAt(0)->Kind(), kGeometryPolygon);
    EXPECT_EQ(PackedPointsOf(*g->PartAt(0)),
              (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(PackedPointsOf(*g->PartAt(1)).size(), 5u);
    // Index 4 is the ring's last point, (5, 6).
    EXPECT_EQ(g->PartAt(1)->X(4), 5);

    const Words lines = {Head(66, 2), Head(2, 2), 0, 0, 9, 9, Head(2, 1), 3, 3};
    // A null allocator is accepted and the record still becomes a full geometry.
    std::unique_ptr<Geometry> m(CreateGeometryFromRecord(lines.data(), nullptr));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->PartCount(), 2);
    EXPECT_EQ(m->PartAt(0)->Kind(), kGeometryPolyline);
    EXPECT_EQ(PackedPointsOf(*m->PartAt(0)), (std::vector<std::pair<int, int>>{{0, 0}, {9, 9}}));
    EXPECT_EQ(PackedPointsOf(*m->PartAt(1)), (std::vector<std::pair<int, int>>{{3, 3}}));
}

// Works on the raw words without making a geometry. A Rect here lists the smallest x and y, then
// the largest: (-5, 3) and (4, -7) give {-5, -7, 4, 3}. A 67 record without rings has an empty
// Rect here, though no geometry can be made from it.
TEST(PackedGeometryTest, BoundsCoverEveryPartOfARecord) {
    struct Case {
        const char* what;
        Words record;
        Rect bounds;
    };
    const Case cases[] = {
        {"polyline", {Head(2, 2), -5, 3, 4, -7}, {-5, -7, 4, 3}},
        {"no points", {Head(2, 0)}, Rect{}},
        {"lines of a 66 record",
         {Head(66, 2), Head(2, 1), 10, 10, Head(2, 1), -3, 20},
         {-3, 10, 10, 20}},
        {"rings of a 67 record", {Head(67, 1), Head(3, 2), 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"67 without rings", {Head(67, 0)}, Rect{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeometryRecordBounds(c.record.data()), c.bounds) << c.what;
        // The vector holds exactly one record, so its size is the expected length. For the 66
        // record that is 1 + 3 + 3 = 7, which takes a walk over the nested heads.
        EXPECT_EQ(RecordWords(c.record.data()), c.record.size()) << c.what;
    }
}

TEST(PackedGeometryTest, PackedGeometryOwnsOrBorrowsItsRecord) {
    CountingAllocator alloc;
    // Five words: the head and two points.
    int32_t* owned = alloc.AllocateWords(5);
    owned[0] = Head(2, 2);
    owned[1] = 1;
    owned[2] = 2;
    owned[3] = 3;
    owned[4] = 4;
    Words borrowed = {Head(2, 1), 7, 8};
    {
        // Passing true hands the words over, so the test must not free them itself.
        PackedGeometry g(owned, true, &alloc);
        EXPECT_EQ(g.Kind(), kGeometryPolyline);
        EXPECT_EQ(g.PointCount(), 2);
        EXPECT_EQ(g.StorageSize(), 5);
        g.SetRecord(borrowed.data(), false);  // frees the owned record
        EXPECT_EQ(alloc.wordArrays, 0);
        EXPECT_EQ(PackedPointsOf(g), (std::vector<std::pair<int, int>>{{7, 8}}));
    }
    EXPECT_EQ(borrowed[1], 7);  // untouched: not owned
    // The kind given to the constructor wins over the head, which still says type 2, a polyline.
    PackedGeometry polygon(kGeometryPolygon, borrowed.data(), false, nullptr);
    EXPECT_EQ(polygon.Kind(), kGeometryPolygon);
}

}  // namespace
