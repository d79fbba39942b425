#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Allocator.h"
#include "base/AllocatorRegistry.h"
#include "mapdata/Clipping.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/ViewTransform2D.h"
#include "support/CountingAllocator.h"

TEST(FrameChunkPoolTest, FullChunkMovesOnAndResetReusesTheFirst) {
    FrameChunkPool pool(10240, 1, nullptr);
    auto* a = static_cast<unsigned char*>(pool.AllocateBytes(6000, 1));
    auto* b = static_cast<unsigned char*>(pool.AllocateBytes(6000, 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool.CurrentChunk(), 1);
    EXPECT_EQ(pool.ChunkCount(), 2u);
    // Memory of one frame is written over by the next.
    std::memset(a, 1, 6000);
    std::memset(b, 2, 6000);

    pool.Reset();
    EXPECT_EQ(pool.AllocateBytes(6000, 1), a);
    EXPECT_EQ(pool.AllocateBytes(6000, 1), b);
    EXPECT_EQ(pool.ChunkCount(), 2u);  // kept chunks, none new
}

TEST(FrameChunkPoolTest, SizesAreRoundedToTheAlignment) {
    FrameChunkPool pool(64, 1, nullptr);
    struct Case {
        uint32_t n, alignment, advance;
    };
    const Case cases[] = {{5, 4, 8}, {5, 1, 5}, {8, 4, 8}, {1, 16, 16}, {0, 4, 0}};
    for (const Case& c : cases) {
        pool.Reset();
        ASSERT_NE(pool.AllocateBytes(c.n, c.alignment), nullptr);
        EXPECT_EQ(pool.Used(), c.advance) << c.n << " aligned to " << c.alignment;
    }
}

TEST(FrameChunkPoolTest, RequestLargerThanAChunkChangesNothing) {
    FrameChunkPool pool(100, 4, nullptr);  // 100 bytes
    ASSERT_NE(pool.AllocateBytes(12, 4), nullptr);
    EXPECT_EQ(pool.AllocateBytes(101, 1), nullptr);
    EXPECT_EQ(pool.AllocateBytes(101, 4), nullptr);
    EXPECT_EQ(pool.Used(), 12u);
    EXPECT_EQ(pool.CurrentChunk(), 0);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    EXPECT_NE(pool.AllocateBytes(97, 4), nullptr);  // 100 bytes: a whole new chunk
    EXPECT_EQ(pool.CurrentChunk(), 1);
}

TEST(FrameChunkPoolTest, WordPoolCountsWordsAndResizesItsLastRequest) {
    // 10001 bytes rounded to 10004 = 2501 words.
    FrameChunkPool pool(10001, 4, nullptr, FrameChunkPool::kWords);
    EXPECT_EQ(pool.ChunkSize(), 2501u);
    ASSERT_NE(pool.AllocateWords(1, 1), nullptr);
    int32_t* p = pool.AllocateWords(10, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.Used(), 11u);
    pool.ResizeLast(p, 3);
    EXPECT_EQ(pool.Used(), 4u);
    EXPECT_EQ(pool.AllocateWords(1, 1), p + 3);
}

TEST(FrameChunkPoolTest, FailedChunkFailsEveryRequestUntilReset) {
    CountingAllocator allocator(1);
    {
        FrameChunkPool pool(64, 1, &allocator);
        ASSERT_NE(pool.AllocateBytes(60, 1), nullptr);
        EXPECT_EQ(pool.AllocateBytes(8, 1), nullptr);  // second chunk refused
        EXPECT_EQ(pool.ChunkCount(), 2u);
        EXPECT_EQ(pool.AllocateBytes(1, 1), nullptr);  // even a small one
        pool.Reset();
        EXPECT_NE(pool.AllocateBytes(60, 1), nullptr);
        EXPECT_EQ(allocator.live.size(), 1u);
    }
    EXPECT_TRUE(allocator.live.empty());  // chunks go back to their allocator
}

TEST(FrameChunkPoolTest, ChunksFromAVirtualMemoryAllocator) {
    Allocator* allocator = AllocatorRegistry::Instance().GetAllocator("mmap-multi-chunk,16384,2");
    ASSERT_NE(allocator, nullptr);
    FrameChunkPool pool(16384, 1, allocator);
    auto* p = static_cast<unsigned char*>(pool.AllocateBytes(16384, 1));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 16384);
    EXPECT_NE(pool.AllocateBytes(1, 1), nullptr);
    EXPECT_EQ(pool.ChunkCount(), 2u);
}

TEST(FrameChunkPoolTest, PointBuffersDrawFromThePoolAndFailWhenItIsFull) {
    FrameChunkPool pool(16, 1, nullptr);  // a 16-byte pool
    PointBuffer buffer(true, 1, &pool);   // 3 elements = 12 bytes
    buffer.AppendPoint(5, 7);
    EXPECT_FALSE(buffer.Owns());
    EXPECT_EQ(pool.Used(), 12u);
    // Growing needs 20 elements, more than a chunk holds.
    EXPECT_THROW(buffer.AppendPoint(1, 2), std::bad_alloc);
}

// The renderer's use: a polygon cut at a view's edges, with the view's centre
// as the reference, in a clipping pool that is rewound every frame.
TEST(FrameChunkPoolTest, ClippingPoolServesTheClippersOverAViewsEdges) {
    UnitCoordinateSystem cs{100000};
    ViewTransform2D view;
    view.SetCoordinateSystem(&cs);
    view.SetScreenSize(240, 320);
    view.SetScale(100);
    view.SetRotation(30);
    view.SetCentre(7.42, 43.73);
    view.Update();
    const std::vector<Line>& edges = view.VisibleEdges();
    ASSERT_EQ(edges.size(), 4u);
    const double cx = view.CentreX();
    const double cy = view.CentreY();

    // A ring twice the size of the visible area: only the last edge cuts it.
    std::vector<int32_t> ring{int32_t(4u << 8 | kGeometryPolygon)};
    for (const PointD& p : view.VisiblePolygon()) {
        ring.push_back(int32_t(cx + 2 * (p.x - cx)));
        ring.push_back(int32_t(cy + 2 * (p.y - cy)));
    }
    const std::vector<int32_t> original = ring;
    HalfPlane scratch;

    FrameChunkPool tiny(16, 4, nullptr);
    EXPECT_EQ(ClipToRegion(scratch, ring.data(), edges, cx, cy, kClipPolygonRing, tiny), nullptr);
    EXPECT_EQ(ring, original);

    FrameChunkPool pool(16, nullptr);  // 64 KiB chunks
    const int32_t* out = ClipToRegion(scratch, ring.data(), edges, cx, cy, kClipPolygonRing, pool);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, ring.data());
    const int32_t n = out[0];
    ASSERT_GE(n, 4);
    EXPECT_EQ(out[1], out[2 * n - 1]);  // closed again
    EXPECT_EQ(out[2], out[2 * n]);
    HalfPlane last;
    last.Fill(edges.back(), cx, cy);
    for (int32_t i = 0; i < n; ++i) {
        const double v = last.a * out[1 + 2 * i] + last.b * out[2 + 2 * i] + last.c;
        // Inside, give or take the truncation of a crossing point to whole units.
        EXPECT_GE(v * (last.r > 0 ? 1 : -1), -(std::abs(last.a) + std::abs(last.b))) << i;
    }

    pool.Reset();  // the next frame writes over the last one's results
    EXPECT_EQ(ClipToRegion(scratch, ring.data(), edges, cx, cy, kClipPolygonRing, pool), out);
    EXPECT_EQ(pool.ChunkCount(), 1u);
}
