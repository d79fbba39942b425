// The POI index of the map set compiled from the Monaco extract, searched
// through the layer the program makes: the nearest POIs of a category are
// the ones a scan of the index's rows finds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/CriticalSection.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObject.h"
#include "search/GeosetLayerSource.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tools/OsmMapCompiler.h"

namespace {

// Compiles the map set once for the suite, copies table p of its index into rows_, and loads the
// files and makes the POI layer anew for each test. The test then asks the layer for the POIs
// nearest to several points and compares their record numbers with those ScanNearest picks from
// rows_ by a plain loop and sort. root_ and rows_ also carry the outcome of the suite's setup to
// SetUp: a null root_ skips the test, a null rows_ fails it.
constexpr const char* kSet = "\\set";

struct Row {
    int64_t rowid;
    uint32_t ro;
    int32_t x, y, c;
};

class PoiIndexMonacoTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = root_->HostPath(kSet);
        std::string error;
        if (!CompileOsmMapCached(options, nullptr, error)) return;
        sqlite3* db = nullptr;
        sqlite3_stmt* q = nullptr;
        if (sqlite3_open_v2(root_->HostPath("\\set\\eu\\i.idf").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "select rowid, ro, x, y, c from p;", -1, &q, nullptr) ==
                SQLITE_OK) {
            // Made only once the database is open and the query prepared, so a non-null rows_
            // means the index could be queried, even if it gave no row.
            rows_ = new std::vector<Row>;
            while (sqlite3_step(q) == SQLITE_ROW) {
                rows_->push_back({sqlite3_column_int64(q, 0), uint32_t(sqlite3_column_int64(q, 1)),
                                  sqlite3_column_int(q, 2), sqlite3_column_int(q, 3),
                                  sqlite3_column_int(q, 4)});
            }
        }
        // Reached on the failure paths too: SQLite accepts a null statement and a null connection
        // here, and a connection whose open failed must still be closed.
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
    static void TearDownTestSuite() {
        delete rows_;
        delete root_;
        // SetUp decides by these null values, so no stale pointer may be left when gtest repeats
        // the suite in one process.
        rows_ = nullptr;
        root_ = nullptr;
    }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_NE(rows_, nullptr) << "the map set did not compile";
        ASSERT_GT(files_.GetFolderSet().Scan(kSet), 0);
        ASSERT_EQ(files_.Load(), 0);
        poi_.reset(files_.CreatePoiIndexLayer("b2"));
        ASSERT_NE(poi_, nullptr);
    }

    // Record numbers of the `limit` rows of the category nearest (x, y) in
    // map units, equal distances by rowid, as a sorted list.
    static std::vector<uint32_t> ScanNearest(int32_t x, int32_t y, int32_t category,
                                             int32_t limit) {
        std::vector<std::pair<int64_t, const Row*>> found;
        for (const Row& r : *rows_) {
            if (r.c == category) {
                // The distance is the sum of both offsets, not the straight line. Around (742000,
                // 4373700) a row at (742110, 4373700) counts 110 and one at (742080, 4373760)
                // counts 140, so the first wins although the second is only 100 away in a straight
                // line.
                found.push_back({std::abs(int64_t(r.x) - x) + std::abs(int64_t(r.y) - y), &r});
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second->rowid < b.second->rowid;
        });
        std::vector<uint32_t> records;
        for (size_t i = 0; i < found.size() && int32_t(i) < limit; ++i) {
            records.push_back(found[i].second->ro);
        }
        // Sorting by record number drops the distance order; the test sorts the layer's records
        // too, so the comparison is about which POIs were chosen.
        std::sort(records.begin(), records.end());
        return records;
    }

    static TempDeviceRoot* root_;
    static std::vector<Row>* rows_;
    // Declared before poi_, so the layer is destroyed before the files that made it.
    SearchMapSetFiles files_;
    std::unique_ptr<MapLayer> poi_;
};

TempDeviceRoot* PoiIndexMonacoTest::root_ = nullptr;
std::vector<Row>* PoiIndexMonacoTest::rows_ = nullptr;

TEST_F(PoiIndexMonacoTest, NearestOfACategoryAreTheScansNearestInMetresOrder) {
    // Around a few POIs and two points between them; food and drink (1,
    // the most), one of fewer than 50 POIs asked for 50, and a category with none.
    std::vector<std::pair<int32_t, int32_t>> points = {{742000, 4373700}, {741900, 4374500}};
    // Takes rows spread over the whole table: 1000 rows give a step of 200 and five points, 1003
    // rows a sixth one at index 1000.
    for (size_t i = 0; i < rows_->size(); i += rows_->size() / 5) {
        points.push_back({(*rows_)[i].x, (*rows_)[i].y});
    }
    const std::pair<int32_t, int32_t> asks[] = {{1, 20}, {7, 50}, {99, 10}};
    const UnitCoordinateSystem units(100000);
    for (const auto& [x, y] : points) {
        for (const auto& [category, limit] : asks) {
            SCOPED_TRACE("category " + std::to_string(category) + " around " + std::to_string(x) +
                         "," + std::to_string(y));
            FindNearRequest request;
            request.category = category;
            request.limit = limit;
            // Held until the end of the round, because the objects are created from the layer
            // after the search has returned.
            ScopedCriticalSection hold(poi_->GetLock());
            poi_->FindNear(x, y, 0, request);
            std::vector<uint32_t> records;
            int32_t lastMetres = 0;
            for (int64_t id : request.ids) {
                // The low 32 bits of an id are what the index keeps in ro.
                records.push_back(uint32_t(id));
                std::unique_ptr<MapObject> object(poi_->CreateObject(id));
                ASSERT_NE(object, nullptr);
                std::unique_ptr<Geometry> g(object->GetGeometry());
                ASSERT_NE(g, nullptr);
                const int32_t metres = units.DistanceUnits(g->X(0), g->Y(0), x, y);
                // The layer's order is checked here, in metres, before the records are sorted.
                // Equal distances pass, and so does 0 at a point that is itself a POI.
                EXPECT_GE(metres, lastMetres);
                lastMetres = metres;
            }
            std::sort(records.begin(), records.end());
            EXPECT_EQ(records, ScanNearest(x, y, category, limit));
            if (category == 1) {
                // Twenty is the full limit, so the lists compared above were not both empty or
                // short.
                EXPECT_EQ(records.size(), 20u);
            }
            if (category == 99) {
                EXPECT_TRUE(records.empty());
            }
        }
    }
}

}  // namespace
