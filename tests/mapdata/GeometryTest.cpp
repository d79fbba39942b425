/*
 * Exercises the geometry classes through their common interface, whether a class holds its own
 * points or reads them from an external int32 array. The first tests check reading and editing,
 * the next follow the ownership of objects and arrays through a counting allocator, and the last
 * cover the free functions that clone, reverse, cut or compare geometries. External arrays come in
 * two layouts, one with a point count in front and one with four bare coordinates, and each
 * array-backed class expects its own.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/PointBuffer.h"
#include "mapdata/TestGeometries.h"

namespace {

using GeometryPoints = std::vector<std::pair<int, int>>;

TEST(GeometryTest, EveryClassExposesItsPointsTheSameWay) {
    // The first word is the point count: 3, then (1, 2), (3, 4), (5, 6), which makes 1 + 2 * 3 = 7
    // words. The pair array has no count, just the 4 coordinates of one segment.
    int32_t counted[] = {3, 1, 2, 3, 4, 5, 6};
    int32_t pair[] = {7, 8, 9, 10};
    EmptyGeometry empty;
    PointGeometry point(1, 2);
    SegmentGeometry segment(1, 2, 3, 4);
    auto polyline = MakeLine({{1, 2}, {3, 4}, {5, 6}});
    auto polygon = MakeLine({{1, 2}, {3, 4}, {5, 6}}, kGeometryPolygon);
    BufferGeometry buffer(kGeometryPolygon, counted);
    SegmentBufferGeometry segmentBuffer(pair);

    struct Case {
        const char* name;
        const Geometry& g;
        // The meaning of the storage size depends on the class: it equals the point count for a
        // point or segment, the number of words for the array-backed classes, and 0 for the
        // polyline and polygon.
        int32_t kind, points, storage;
        int32_t* raw;
        GeometryPoints expected;
    } cases[] = {
        {"empty", empty, 0, 0, 0, nullptr, {}},
        {"point", point, 1, 1, 1, nullptr, {{1, 2}}},
        {"segment", segment, 2, 2, 2, nullptr, {{1, 2}, {3, 4}}},
        {"polyline", *polyline, 3, 3, 0, nullptr, {{1, 2}, {3, 4}, {5, 6}}},
        {"polygon", *polygon, 5, 3, 0, nullptr, {{1, 2}, {3, 4}, {5, 6}}},
        {"buffer", buffer, 5, 3, 7, counted, {{1, 2}, {3, 4}, {5, 6}}},
        {"segment buffer", segmentBuffer, 2, 2, 4, pair, {{7, 8}, {9, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.g.Kind(), c.kind);
        EXPECT_EQ(c.g.PointCount(), c.points);
        EXPECT_EQ(c.g.StorageSize(), c.storage);
        EXPECT_EQ(c.g.RawArray(), c.raw);
        EXPECT_EQ(c.g.PartCount(), 0);
        EXPECT_EQ(c.g.PartAt(0), nullptr);
        // Begin and End walk single coordinates, two per point, so 3 points span 6 values and the
        // empty geometry spans none.
        EXPECT_EQ(c.g.End() - c.g.Begin(), 2 * c.points);
        EXPECT_EQ(PointsOf(c.g), c.expected);
    }
}

TEST(GeometryTest, VectorClassesFollowTheirStorageAsItMoves) {
    PolylineGeometry line(1);
    EXPECT_GE(line.Capacity(), 1);
    // A hundred points outgrow the one asked for, so coordinates have to be read from wherever the
    // storage lies after growing; a pointer kept from before would dangle.
    for (int i = 0; i < 100; ++i) line.AppendPoint(i, -i);
    EXPECT_EQ(line.PointCount(), 100);
    EXPECT_EQ(line.X(99), 99);
    EXPECT_EQ(line.Y(99), -99);

    PolylineGeometry small(4);
    small.AppendPoint(1, 2);
    small.PrependPoint(5, 6);
    EXPECT_EQ(PointsOf(small), (GeometryPoints{{5, 6}, {1, 2}}));
    small.AppendPoint(7, 8);
    // The prepend moved (1, 2) to index 1, so this takes out the middle of (5, 6), (1, 2), (7, 8).
    small.RemovePoint(1);
    EXPECT_EQ(PointsOf(small), (GeometryPoints{{5, 6}, {7, 8}}));
}

TEST(GeometryTest, BufferGeometryHasAFixedSize) {
    int32_t counted[] = {2, 1, 1, 2, 2};
    BufferGeometry g(kGeometryPolyline, counted);
    EXPECT_EQ(g.Capacity(), 2);
    // Capacity equals the count here, and the three edits leave the points as they were instead of
    // resizing the array.
    g.AppendPoint(9, 9);
    g.PrependPoint(9, 9);
    g.RemovePoint(0);
    EXPECT_EQ(PointsOf(g), (GeometryPoints{{1, 1}, {2, 2}}));

    BufferGeometry none(kGeometryPolyline);
    EXPECT_EQ(none.PointCount(), 0);
    EXPECT_EQ(none.Begin(), nullptr);
}

TEST(GeometryTest, BufferGeometryTakesOverADetachedPointBuffer) {
    // Detach must hand over an array in the counted layout, because BufferGeometry takes the
    // number of points from its first word.
    PointBuffer buffer(true, 2);
    buffer.AppendPoint(10, 20);
    buffer.AppendPoint(30, 40);
    buffer.AppendPoint(50, 60);
    // Owned: the geometry frees the array with delete[] (sanitizer runs check it).
    BufferGeometry g(kGeometryPolyline, buffer.Detach(), true);
    EXPECT_EQ(PointsOf(g), (GeometryPoints{{10, 20}, {30, 40}, {50, 60}}));

    PointBuffer second(true, 1);
    second.AppendPoint(-1, -2);
    g.Attach(second.Detach(), 0, true);  // frees the first array
    EXPECT_EQ(PointsOf(g), (GeometryPoints{{-1, -2}}));
    // One count word plus the two coordinates of the single point.
    EXPECT_EQ(g.StorageSize(), 3);
}

// Forwards to the heap while keeping score. The object count goes up on Allocate and down on Free,
// so 0 means that everything handed out came back; wordsFreed just counts releases of arrays,
// whose allocation is not tracked.
class CountingAllocator : public HeapBufferAllocator {
public:
    int objectsOut = 0;
    int wordsFreed = 0;
    void* Allocate(size_t n) override {
        ++objectsOut;
        return HeapBufferAllocator::Allocate(n);
    }
    void Free(void* object, size_t n) override {
        --objectsOut;
        HeapBufferAllocator::Free(object, n);
    }
    void FreeWords(int32_t* words) override {
        ++wordsFreed;
        HeapBufferAllocator::FreeWords(words);
    }
};

// Fails after its PolylineGeometry base is built, when the memory has been allocated but no caller
// has a pointer to release it with.
class ThrowingGeometry : public PolylineGeometry {
public:
    ThrowingGeometry() : PolylineGeometry(4) { throw std::runtime_error("no"); }
};

TEST(GeometryTest, ObjectsGoBackToTheAllocatorThatMadeThem) {
    CountingAllocator pool;
    PolylineGeometry* line = NewOwnedObject<PolylineGeometry>(&pool, 4);
    line->AppendPoint(1, 2);
    EXPECT_EQ(line->Owner(), &pool);
    EXPECT_EQ(pool.objectsOut, 1);
    Geometry* g = line;
    // Deleting through the base pointer must still end in pool.Free, not in the global heap;
    // Geometry::Free below has to reach the same place.
    delete g;
    EXPECT_EQ(pool.objectsOut, 0);

    Geometry* point = NewOwnedObject<PointGeometry>(&pool, 3, 4);
    EXPECT_EQ(pool.objectsOut, 1);
    Geometry::Free(point);
    EXPECT_EQ(pool.objectsOut, 0);

    // The count rises to 1 before the constructor throws, so NewOwnedObject itself has to give the
    // memory back before the exception leaves it.
    EXPECT_THROW(NewOwnedObject<ThrowingGeometry>(&pool), std::runtime_error);
    EXPECT_EQ(pool.objectsOut, 0);

    Geometry* heap = NewOwnedObject<PointGeometry>(nullptr, 1, 1);
    EXPECT_EQ(heap->Owner(), nullptr);
    delete heap;
}

TEST(GeometryTest, OwnedArraysAreFreedThroughTheirAllocator) {
    // The pool is declared outside the block because the geometries call it from their destructors
    // and so must die first.
    CountingAllocator pool;
    {
        int32_t* words = pool.AllocateWords(5);
        // The count has to be set by hand: 5 words hold it and two points.
        words[0] = 2;
        BufferGeometry g(kGeometryPolyline, words, true, &pool);
        int32_t* pairWords = pool.AllocateWords(4);
        SegmentBufferGeometry s(pairWords, true, &pool);
        // Passing false leaves this stack array with the test. Freeing it would be an error and
        // would raise the count below from 2 to 3.
        int32_t borrowed[] = {0, 0, 0, 0};
        SegmentBufferGeometry b(borrowed, false, &pool);
    }
    EXPECT_EQ(pool.wordsFreed, 2);
}

TEST(GeometryTest, CloneGivesVectorGeometriesOfTheSameKind) {
    int32_t counted[] = {4, 0, 0, 10, 0, 10, 10, 0, 10};
    BufferGeometry polygon(kGeometryPolygon, counted);
    std::unique_ptr<Geometry> copy = CloneGeometry(polygon);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<PolygonGeometry*>(copy.get()), nullptr);
    EXPECT_EQ(copy->Kind(), kGeometryPolygon);
    EXPECT_EQ(copy->RawArray(), nullptr);
    EXPECT_EQ(PointsOf(*copy), (GeometryPoints{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_GE(copy->Capacity(), 4);
    counted[1] = 99;  // the clone holds its own points
    EXPECT_EQ(copy->X(0), 0);

    int32_t line[] = {2, 1, 2, 3, 4};
    // The source is a temporary that is gone after this statement, so the copy cannot lean on it.
    auto lineCopy = CloneGeometry(BufferGeometry(kGeometryPolyline, line));
    const Geometry& lineClone = *lineCopy;
    // typeid demands exactly this class, while the dynamic_cast above would also accept a derived
    // one.
    EXPECT_EQ(typeid(lineClone), typeid(PolylineGeometry));

    int32_t pair[] = {1, 2, 3, 4};
    auto segmentCopy = CloneGeometry(SegmentBufferGeometry(pair));
    const Geometry& segmentClone = *segmentCopy;
    EXPECT_EQ(typeid(segmentClone), typeid(SegmentGeometry));
    EXPECT_EQ(PointsOf(*segmentCopy), (GeometryPoints{{1, 2}, {3, 4}}));

    auto pointCopy = CloneGeometry(PointGeometry(5, 6));
    EXPECT_EQ(PointsOf(*pointCopy), (GeometryPoints{{5, 6}}));
    EXPECT_EQ(CloneGeometry(EmptyGeometry())->Kind(), kGeometryEmpty);

    // Multi-part kinds are not cloned, so callers must be ready for a null result.
    EXPECT_EQ(CloneGeometry(TestMultiGeometry(kGeometryMultiPolyline)), nullptr);
    EXPECT_EQ(CloneGeometry(TestMultiGeometry(kGeometryMultiPolygon)), nullptr);
}

// The result is 1 when the kind can be reversed, even if nothing moves, as with no points or one
// point. Other kinds give 0 and keep their order.
TEST(GeometryTest, ReverseTurnsSegmentsAndPolylinesOnly) {
    struct Case {
        GeometryPoints in, out;
    } lines[] = {
        {{{1, 1}}, {{1, 1}}},
        {{{1, 1}, {2, 2}}, {{2, 2}, {1, 1}}},
        {{{1, 1}, {2, 2}, {3, 3}}, {{3, 3}, {2, 2}, {1, 1}}},
        {{{1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {{}, {}},
    };
    for (const Case& c : lines) {
        PolylineGeometry g;
        for (auto [x, y] : c.in) g.AppendPoint(x, y);
        EXPECT_EQ(ReverseGeometry(g), 1);
        EXPECT_EQ(PointsOf(g), c.out);
    }

    SegmentGeometry s(1, 2, 3, 4);
    EXPECT_EQ(ReverseGeometry(s), 1);
    EXPECT_EQ(PointsOf(s), (GeometryPoints{{3, 4}, {1, 2}}));

    int32_t counted[] = {3, 1, 1, 2, 2, 3, 3};
    BufferGeometry buffer(kGeometryPolyline, counted);
    EXPECT_EQ(ReverseGeometry(buffer), 1);
    EXPECT_EQ(counted[1], 3);  // reversed in the external array itself

    auto polygon = MakeLine({{0, 0}, {1, 0}, {1, 1}}, kGeometryPolygon);
    EXPECT_EQ(ReverseGeometry(*polygon), 0);
    EXPECT_EQ(PointsOf(*polygon), (GeometryPoints{{0, 0}, {1, 0}, {1, 1}}));
    PointGeometry p(1, 2);
    EXPECT_EQ(ReverseGeometry(p), 0);
}

TEST(GeometryTest, FirstAndLastPieces) {
    auto line = MakeLine({{0, 0}, {1, 1}, {2, 2}});
    SegmentGeometry segment(5, 6, 7, 8);
    PointGeometry point(3, 4);

    EXPECT_EQ(PointsOf(*LastSegmentGeometry(*line)), (GeometryPoints{{1, 1}, {2, 2}}));
    EXPECT_EQ(PointsOf(*LastSegmentGeometry(segment)), (GeometryPoints{{5, 6}, {7, 8}}));
    EXPECT_EQ(PointsOf(*FirstSegmentGeometry(*line)), (GeometryPoints{{0, 0}, {1, 1}}));
    EXPECT_EQ(PointsOf(*FirstSegmentGeometry(segment)), (GeometryPoints{{5, 6}, {7, 8}}));
    EXPECT_EQ(PointsOf(*FirstPointGeometry(*line)), (GeometryPoints{{0, 0}}));
    EXPECT_EQ(PointsOf(*FirstPointGeometry(segment)), (GeometryPoints{{5, 6}}));
    EXPECT_EQ(PointsOf(*FirstPointGeometry(point)), (GeometryPoints{{3, 4}}));

    // Kinds these are not meant for give zeros rather than reading past the points.
    auto polygon = MakeLine({{9, 9}, {8, 8}, {7, 7}}, kGeometryPolygon);
    EXPECT_EQ(PointsOf(*FirstPointGeometry(*polygon)), (GeometryPoints{{0, 0}}));
    EXPECT_EQ(PointsOf(*LastSegmentGeometry(point)), (GeometryPoints{{0, 0}, {0, 0}}));
    // A single point is too short for a segment, so the result is zeros here too.
    EXPECT_EQ(PointsOf(*FirstSegmentGeometry(*MakeLine({{4, 4}}))), (GeometryPoints{{0, 0}, {0, 0}}));

    auto fromSegment = SegmentToPolyline(segment);
    EXPECT_EQ(fromSegment->Kind(), kGeometryPolyline);
    EXPECT_EQ(PointsOf(*fromSegment), (GeometryPoints{{5, 6}, {7, 8}}));
}

TEST(GeometryTest, SameStartPoint) {
    auto line = MakeLine({{1, 2}, {5, 5}});
    EXPECT_TRUE(SameStartPoint(*line, PointGeometry(1, 2)));
    EXPECT_TRUE(SameStartPoint(*line, SegmentGeometry(1, 2, 0, 0)));
    EXPECT_FALSE(SameStartPoint(*line, PointGeometry(1, 3)));
    // Only the first points are compared: this segment ends at (1, 2) but starts at (5, 5).
    EXPECT_FALSE(SameStartPoint(*line, SegmentGeometry(5, 5, 1, 2)));
    EXPECT_FALSE(SameStartPoint(*line, EmptyGeometry()));
    // An empty geometry has no start point, so it does not match even another empty one.
    EXPECT_FALSE(SameStartPoint(EmptyGeometry(), EmptyGeometry()));
}

}  // namespace
