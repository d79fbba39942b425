/*
 * Fills a collection with owned and borrowed parts and counts destructor calls to see which ones
 * it deletes, both on RemovePart and at its own end.
 */
#include <gtest/gtest.h>

#include "mapdata/Geometry.h"
#include "mapdata/PartListGeometry.h"

namespace {

// Counts its own destructions.
class TrackedLine : public PolylineGeometry {
public:
    explicit TrackedLine(int* deaths) : deaths_(deaths) {}
    ~TrackedLine() override { ++*deaths_; }

private:
    int* deaths_;
};

TEST(PartListGeometryTest, OwnedPartsDieWithTheCollectionBorrowedOnesDoNot) {
    int deaths = 0;
    // Lives on the stack, so a delete by the collection would be fatal. It is declared after the
    // counter and before the collection, and so dies between them.
    TrackedLine borrowed(&deaths);
    {
        MultiPolygonGeometry parts;
        EXPECT_EQ(parts.Kind(), kGeometryMultiPolygon);
        parts.AddPart(new TrackedLine(&deaths));
        parts.AddPart(&borrowed, false);
        parts.AddPart(new TrackedLine(&deaths));
        parts.AddPart(nullptr);
        ASSERT_EQ(parts.PartCount(), 3);
        EXPECT_EQ(parts.PartAt(1), &borrowed);
        EXPECT_EQ(parts.PartAt(3), nullptr);
        EXPECT_EQ(parts.PointCount(), 0);
        parts.RemovePart(0);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(parts.PartAt(0), &borrowed);
        parts.RemovePart(0);  // borrowed: erased, not deleted
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(parts.PartCount(), 1);
        parts.RemovePart(5);
        EXPECT_EQ(parts.PartCount(), 1);
    }
    // Just the two parts made with new; the borrowed one is still alive here.
    EXPECT_EQ(deaths, 2);
    MultiPolylineGeometry lines;
    EXPECT_EQ(lines.Kind(), kGeometryMultiPolyline);
}

}  // namespace
