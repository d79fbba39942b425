/*
 * Checks how a GPS log becomes thinned lines, one per block of records. The fixture writes a log
 * and builds its index from the file, and the layer is then opened by the log's path. A query
 * yields block numbers as ids, and CreateObject turns an id into points, using the tolerance set
 * beforehand. Missing or damaged files must leave the layer without data or make the query report
 * an error.
 */
#include "maprender/TrackLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "support/TempDeviceRoot.h"
#include "tests/maprender/OverlayTestSupport.h"
#include "tools/GpsLogWriter.h"

using namespace overlay_test;

namespace {

constexpr char kPath[] = "\\LOGS\\track.glog";
constexpr char kIndexPath[] = "\\LOGS\\index.log1";

// Fills in x and y alone; the other fields of a record keep their defaults.
std::vector<GpsLogRecord> Records(const Points& points) {
    std::vector<GpsLogRecord> out;
    for (auto [x, y] : points) {
        GpsLogRecord r;
        r.x = x;
        r.y = y;
        out.push_back(r);
    }
    return out;
}

class TrackLayerTest : public ::testing::Test {
protected:
    // Writes the log in blocks of 4 records and builds its index.
    void Write(const Points& points, bool index = true) {
        const std::vector<uint8_t> bytes = BuildGpsLog(Records(points), 4);
        root_.WriteFile(kPath, std::string(bytes.begin(), bytes.end()));
        if (!index) return;
        GpsLogFileReader log;
        // ASSERT macros return from the function they stand in, so a failure here ends Write and
        // not the test that called it.
        ASSERT_TRUE(log.Open(kPath));
        GpsLogIndex built(log);
        ASSERT_EQ(built.Build(), 1);
    }

    TempDeviceRoot root_;
};

// Blocks of 4: {0..3}, {4..7}, {8, 9}.
const Points kTrack = {
    {0, 0},   {0, 0},   {5, 0},   {5, 1},    // repeated first point
    {20, 0},  {21, 0},  {22, 1},  {22, 2},   // all within 3 of (20, 0)
    {40, 0},  {50, 0},                       // only 2 records
};

TEST_F(TrackLayerTest, BlocksBecomeThinnedLinesJoinedToTheNextBlock) {
    Write(kTrack);
    TrackLayer layer(kPath);
    ASSERT_TRUE(layer.HasData());
    EXPECT_EQ(layer.GetCoordinateSystem()->GetUnitsPerDegree(), 1000000);

    // -9 is neither success nor an expected error, so the 0 below must have been set by the query.
    int result = -9;
    const std::vector<Hit> hits = HitsOf(layer, Rect{0, 0, 60, 10}, 100, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hits, (std::vector<Hit>{{0, 0}, {1, 0}}))
        << "the last block, too short for a line, would only make the frame wait";

    struct Case {
        const char* name;
        int64_t id;
        int32_t tolerance;  // for x and y alike
        Points expected;
    };
    // Block 1 starts at (20, 0). With tolerance 2 even (22, 2), exactly 2 away on both axes,
    // counts as near, so the line goes straight to the join at (40, 0). Bit 32 of the id leaves
    // the join out; the block's last record then ends the line.
    const Case cases[] = {
        {"tolerance 0 drops only repeats", 0, 0, {{0, 0}, {5, 0}, {5, 1}, {20, 0}}},
        {"all within the tolerance of the first", 1, 2, {{20, 0}, {40, 0}}},
        {"tolerance 0 keeps every move", 1, 0, {{20, 0}, {21, 0}, {22, 1}, {22, 2}, {40, 0}}},
        {"a block without its join", (int64_t{1} << 32) | 1, 2, {{20, 0}, {22, 2}}},
        {"a block of 2 records", 2, 0, {}},
        {"a block past the end", 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CreateObject thins with the tolerance set last, so this has to come before it.
        layer.SetViewParams(c.tolerance, c.tolerance, false, 0, 0, 0.0);
        EXPECT_EQ(PointsOf(layer.CreateObject(c.id)), c.expected);
    }
}

TEST_F(TrackLayerTest, TheLastBlockIsNotJoined) {
    // Seven records give blocks of 4 and 3. The first block takes (10, 0) from the second as its
    // join.
    Write({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {10, 0}, {10, 0}, {10, 0}});
    TrackLayer layer(kPath);
    ASSERT_TRUE(layer.HasData());
    EXPECT_EQ(PointsOf(layer.CreateObject(0)), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {10, 0}}));
    EXPECT_EQ(PointsOf(layer.CreateObject(1)), (Points{{10, 0}, {10, 0}}))
        << "a last block that never moves is its first and last record";
}

TEST_F(TrackLayerTest, WithoutAUsableFileOrIndexTheLayerHasNoData) {
    struct Case {
        const char* name;
        bool index;
        std::string damage;  // replaces the file when set
    };
    const Case cases[] = {
        {"no file", false, "-"},
        {"no index", false, ""},
        {"damaged header", true, "TROVIKA?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A root for each case keeps the log or index of the case before out of this one.
        TempDeviceRoot root;
        root.MakeDir("\\LOGS");
        // "-" means that no file is written at all. Other non-empty text overwrites the log after
        // its index was built, so that case has an index but a damaged log.
        if (c.damage != "-") {
            const std::vector<uint8_t> bytes = BuildGpsLog(Records(kTrack), 4);
            root.WriteFile(kPath, std::string(bytes.begin(), bytes.end()));
            if (c.index) {
                GpsLogFileReader log;
                ASSERT_TRUE(log.Open(kPath));
                GpsLogIndex built(log);
                ASSERT_EQ(built.Build(), 1);
            }
            if (!c.damage.empty()) root.WriteFile(kPath, c.damage);
        }
        TrackLayer layer(kPath);
        EXPECT_FALSE(layer.HasData());
        EXPECT_LT(HitsOf(layer, Rect{0, 0, 60, 10}, 100).size(), 1u);
        EXPECT_EQ(layer.CreateObject(0), nullptr);
    }
}

TEST_F(TrackLayerTest, ADamagedIndexGivesAnErrorNotACrash) {
    Write(kTrack);
    std::string index = root_.ReadFile(kIndexPath);
    ASSERT_GT(index.size(), 100u);
    // The first 76 bytes stay as they were. The size check above guarantees that there are bytes
    // after them to overwrite.
    for (size_t i = 76; i < index.size(); ++i) index[i] = static_cast<char>(0xA5);
    root_.WriteFile(kIndexPath, index);
    TrackLayer layer(kPath);
    ASSERT_TRUE(layer.HasData()) << "the header page still reads";
    int result = 0;
    // The area spans the whole int32 range, so the track cannot lie outside it.
    HitsOf(layer, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 100, &result);
    EXPECT_NE(result, 0);
}

}  // namespace
