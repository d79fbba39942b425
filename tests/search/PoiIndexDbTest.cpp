/*
 * Checks nearest-first searches in an SQLite index of POIs. The tests write an index file below a
 * temporary device root, sometimes alter it with plain SQL, then open it with PoiIndexDb and
 * compare the record numbers taken from the returned ids. Small tables state the expected records
 * directly; larger sets are checked against two independent answers, a scan over the records in
 * memory and an SQL statement run on the file. An alteration has to be made before the index is
 * opened, since the reader may answer from rows it holds in memory. The last tests cover the
 * packing of ids and the order of hits.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "navigation/MapObjectId.h"
#include "search/PoiIndexDb.h"
#include "support/TempDeviceRoot.h"
#include "tools/PoiIndexWriter.h"

namespace {

// Both are non-zero, so a map or layer number lost from an id shows: the upper word must be 9 << 6
// | 3 = 579.
constexpr uint32_t kMapId = 3;
constexpr int32_t kLayer = 9;
const std::string kNastyName = "O'Hara'; drop table p;-- 100%_x";

// Around (0, 0), Manhattan distances in brackets; no two POIs of one answer
// are equally far.
//   ro 10  (100)  5/7  "Café Central"
//   ro 11  (120)  5/8  "Shell Station"
//   ro 12  (300)  5/7  "CAFE NORD"
//   ro 13   (30)  6/1  "Museum"
//   ro 14  (400)  5/7  the name with quotes and SQL in it
//   ro 15   (20)  6/2  "Écluse"
std::vector<PoiIndexRecord> SmallPoiSet() {
    // Record 11 lies 60 + 60 = 120 away by Manhattan distance but only about 85 in a straight
    // line, which would put it before record 10 at 100. The expected order 10, 11 thus also fixes
    // the kind of distance.
    return {
        {10, 100, 0, 5, 7, "Café Central"}, {11, 60, 60, 5, 8, "Shell Station"},
        {12, 0, -300, 5, 7, "CAFE NORD"},   {13, 0, 30, 6, 1, "Museum"},
        {14, -400, 0, 5, 7, kNastyName},    {15, 10, -10, 6, 2, "Écluse"},
    };
}

// Takes the record number from the low 32 bits of each id and checks the map and layer in the
// upper word. A wrong upper word is reported, but the record is still returned.
std::vector<uint32_t> RecordsOf(const std::vector<int64_t>& ids) {
    std::vector<uint32_t> records;
    for (int64_t id : ids) {
        EXPECT_EQ(uint64_t(id) >> 32, (uint64_t(kLayer) << 6) | kMapId) << id;
        records.push_back(uint32_t(id));
    }
    return records;
}

// Changes a written index behind the reader's back.
void RunSql(const TempDeviceRoot& root, const std::string& devicePath, const char* sql) {
    // The ASSERT below leaves only this helper, not the test that called it. One call may carry
    // several statements separated by semicolons.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(root.HostPath(devicePath).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class PoiIndexDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.MakeDir("\\map");
        path_ = "\\map\\i.idf";
        WritePoiIndex(path_, SmallPoiSet());
    }
    // Opens the index anew for each search, so no answer can depend on an earlier one. All
    // searches start from (0, 0), and the default limit exceeds the six rows of the small set.
    std::vector<uint32_t> Find(int32_t category, int32_t subcategory, const std::string& name,
                               int32_t limit = 10) {
        PoiIndexDb db(kMapId, kLayer);
        EXPECT_EQ(db.Open(path_), SQLITE_OK);
        std::vector<int64_t> ids;
        EXPECT_EQ(db.Search(0, 0, category, subcategory, name, ids, limit), SQLITE_OK);
        return RecordsOf(ids);
    }

    TempDeviceRoot root_;
    std::string path_;
};

TEST_F(PoiIndexDbTest, SearchesFilterByCategorySubcategoryAndNameNearestFirst) {
    struct Case {
        const char* what;
        int32_t category, subcategory;
        std::string name;
        int32_t limit;
        std::vector<uint32_t> records;
    };
    // A category or subcategory of 0 and an empty name mean no filter. "c_fe" misses "Café"
    // because its last letter is not a plain e, and "CAFÉ" misses it because only ASCII letters
    // are matched in either case.
    const Case cases[] = {
        {"category", 5, 0, "", 10, {10, 11, 12, 14}},
        {"category cut to the limit", 5, 0, "", 2, {10, 11}},
        {"subcategory alone", 0, 7, "", 10, {10, 12, 14}},
        {"category and subcategory", 5, 7, "", 10, {10, 12, 14}},
        {"other category", 6, 0, "", 10, {15, 13}},
        {"subcategory of another category", 6, 7, "", 10, {}},
        {"ASCII letters in either case", 0, 0, "caf", 10, {10, 12}},
        {"accented letter as written", 0, 0, "café", 10, {10}},
        {"accented capital is another letter", 0, 0, "CAFÉ", 10, {}},
        {"accented lower case is not folded", 0, 0, "écluse", 10, {}},
        {"underscore is any one character", 0, 0, "c_fe", 10, {12}},
        {"percent is any run", 0, 0, "sh%on", 10, {11}},
        {"name within a category", 6, 0, "seu", 10, {13}},
        {"name and category that exclude each other", 5, 0, "museum", 10, {}},
        {"quotes and SQL text found literally", 0, 0, kNastyName, 10, {14}},
        {"quote alone", 0, 0, "a'", 10, {14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Find(c.category, c.subcategory, c.name, c.limit), c.records);
    }
}

TEST_F(PoiIndexDbTest, SearchNeverChangesTheFile) {
    const std::string before = root_.ReadFile("\\map\\i.idf");
    // Each text is tried with a category and without one, so the name is used both as an
    // additional condition and as the only one.
    for (const std::string& name :
         {kNastyName, std::string("x'); delete from p; --"), std::string("%' or 1=1 --")}) {
        Find(5, 0, name);
        Find(0, 0, name);
    }
    EXPECT_EQ(root_.ReadFile("\\map\\i.idf"), before);
    EXPECT_EQ(Find(5, 0, "").size(), 4u);
}

// The length of a name counts in bytes, from 2 to 100, and a category does not excuse a name that
// is too short. A search that finds nothing, like the one for 100 times "x", still returns
// SQLITE_OK.
TEST_F(PoiIndexDbTest, CriteriaOutsideTheLimitsAreRefusedBeforeAnyQuery) {
    struct Case {
        const char* what;
        int32_t category, subcategory;
        std::string name;
        int32_t limit;
        int result;
    };
    const Case cases[] = {
        {"nothing to filter by", 0, 0, "", 10, PoiIndexDb::kRefused},
        {"name of one byte", 0, 0, "C", 10, PoiIndexDb::kRefused},
        {"name of two bytes", 0, 0, "CA", 10, SQLITE_OK},
        {"name of 100 bytes", 0, 0, std::string(100, 'x'), 10, SQLITE_OK},
        {"name of 101 bytes", 0, 0, std::string(101, 'x'), 10, PoiIndexDb::kRefused},
        {"one-byte name with a category", 5, 0, "C", 10, PoiIndexDb::kRefused},
        {"limit 0", 5, 0, "", 0, PoiIndexDb::kRefused},
        {"negative limit", 5, 0, "", -3, PoiIndexDb::kRefused},
    };
    PoiIndexDb db(kMapId, kLayer);
    ASSERT_EQ(db.Open(path_), SQLITE_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> ids;
        EXPECT_EQ(db.Search(0, 0, c.category, c.subcategory, c.name, ids, c.limit), c.result);
        if (c.result != SQLITE_OK) {
            EXPECT_TRUE(ids.empty());
        }
    }
}

TEST_F(PoiIndexDbTest, RowsWhoseRecordNumberIsNotA32BitNumberAreSkipped) {
    // The nearest five of category 5 and 6 get record numbers the id cannot
    // carry; only the largest 32-bit one and the untouched row survive.
    RunSql(root_, path_,
           "update p set ro=NULL where ro=10; update p set ro='abc' where ro=11;"
           "update p set ro=-1 where ro=12; update p set ro=4294967296 where ro=14;"
           "update p set ro=4294967295 where ro=13; update p set ro='7x' where ro=15;");
    // All four rows of category 5 were changed, and Find still expects SQLITE_OK: a bad record
    // number drops its row, not the search. 4294967296 is one more than 32 bits hold, and '7x' is
    // not read as 7.
    EXPECT_EQ(Find(5, 0, ""), std::vector<uint32_t>{});
    EXPECT_EQ(Find(6, 0, ""), std::vector<uint32_t>{4294967295u});
}

// POIs on a lattice of 10 units, so that many lie equally far from a point,
// share a position, or lie on a split of the index; category 4 has none.
// Rows are kept in the order the writer stores them (rowid order).
std::vector<PoiIndexRecord> LatticePoiSet() {
    // The C++ standard fixes the numbers mt19937 yields for a seed, so the rows are the same on
    // every platform. A distribution class would not promise that.
    std::mt19937 random(108);
    const char* syllables[] = {"ka", "LO", "mi", "ne"};
    std::vector<PoiIndexRecord> rows;
    for (uint32_t i = 0; i < 3000; ++i) {
        const int32_t category = int32_t(random() % 4) + 1;
        std::string name;
        for (int s = 0; s < 3; ++s) name += syllables[random() % 4];
        // The braces make the random numbers be drawn from left to right; as arguments of an
        // ordinary call their order would be open. With 41 * 41 = 1681 positions for 3000 rows,
        // some positions must be shared.
        rows.push_back({i, int32_t(random() % 41) * 10 - 200, int32_t(random() % 41) * 10 - 200,
                        category == 4 ? 5 : category, int32_t(random() % 3) + 1, name});
    }
    // Stable, so rows of one group keep the order in which they were drawn. Across groups the
    // record numbers no longer rise with the row, which keeps a tie broken by row apart from one
    // broken by record.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::tie(a.category, a.subcategory) < std::tie(b.category, b.subcategory);
    });
    return rows;
}

// The nearest rows by a plain scan: rows whose rowid lies between the first
// and the last row of the groups matching the category and subcategory,
// whose name contains the fragment in any ASCII case, ordered by Manhattan
// distance and then by rowid.
std::vector<uint32_t> ScanNearest(const std::vector<PoiIndexRecord>& rows, int32_t x, int32_t y,
                                  int32_t category, int32_t subcategory, const std::string& name,
                                  int32_t limit) {
    auto matches = [&](const PoiIndexRecord& r) {
        return (category == 0 || r.category == category) &&
               (subcategory == 0 || r.subcategory == subcategory);
    };
    // Without a match, as for category 4, first stays behind last and the scan below does not run.
    size_t first = rows.size(), last = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (category == 0 && subcategory == 0) {
            first = 0, last = rows.size();
        } else if (matches(rows[i])) {
            // Only the ends of the span are matched. Subcategory 2 alone runs from group (1, 2) to
            // group (5, 2), and the rows of other subcategories in between, such as (2, 1), belong
            // to the answer too.
            first = std::min(first, i), last = std::max(last, i + 1);
        }
    }
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<std::pair<int64_t, size_t>> found;
    for (size_t i = first; i < last; ++i) {
        if (!name.empty() && lower(rows[i].searchName).find(lower(name)) == std::string::npos) {
            continue;
        }
        // The row index is the second part of the pair, so the sort breaks equal distances by row
        // order. The coordinates are widened before the subtraction to keep it from overflowing.
        found.push_back({std::abs(int64_t(rows[i].x) - x) + std::abs(int64_t(rows[i].y) - y), i});
    }
    std::sort(found.begin(), found.end());
    std::vector<uint32_t> records;
    for (size_t i = 0; i < found.size() && int32_t(i) < limit; ++i) {
        records.push_back(rows[found[i].second].record);
    }
    return records;
}

TEST(PoiIndexDbNearest, AnswersMatchAScanInOrderTiesByRowOrder) {
    TempDeviceRoot root;
    root.MakeDir("\\m");
    const std::vector<PoiIndexRecord> rows = LatticePoiSet();
    WritePoiIndex("\\m\\i.idf", rows);
    // One reader serves all the searches below, so rows it keeps from one search must not change
    // the answer of the next.
    PoiIndexDb db(kMapId, kLayer);
    ASSERT_EQ(db.Open("\\m\\i.idf"), SQLITE_OK);

    struct Case {
        const char* what;
        int32_t category, subcategory;
        std::string name;
    };
    const Case cases[] = {
        {"category", 2, 0, ""},
        {"category without POIs", 4, 0, ""},
        {"category and subcategory", 3, 2, ""},
        {"subcategory alone spans the groups between", 0, 2, ""},
        {"name alone, any case", 0, 0, "lOka"},
        {"name across syllables", 0, 0, "AM"},
        {"category and name", 5, 0, "neka"},
        {"category, subcategory and name", 3, 2, "ka"},
        {"name nobody has", 1, 0, "zz"},
    };
    // Points on the lattice, between its lines, on its corner and far outside.
    const std::pair<int32_t, int32_t> points[] = {
        {0, 0}, {5, 5}, {-200, -200}, {200, 195}, {-3, 170}, {100000, -2000}, {-70, 0}};
    for (const Case& c : cases) {
        // Far outside the lattice whole diagonals are equally far: from (100000, -2000) both (190,
        // -200) and (200, -190) are 101610 away. The limit then often cuts through a tie, and the
        // row order decides which rows remain.
        for (const auto& [x, y] : points) {
            // 5000 exceeds the 3000 rows, so that search has to return every match.
            for (int32_t limit : {1, 7, 60, 5000}) {
                SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(x) + "," +
                             std::to_string(y) + " limit " + std::to_string(limit));
                std::vector<int64_t> ids;
                ASSERT_EQ(db.Search(x, y, c.category, c.subcategory, c.name, ids, limit),
                          SQLITE_OK);
                EXPECT_EQ(RecordsOf(ids),
                          ScanNearest(rows, x, y, c.category, c.subcategory, c.name, limit));
            }
        }
    }
}

TEST(PoiIndexDbNearest, OpeningAnotherFileForgetsTheRowsOfTheFirst) {
    TempDeviceRoot root;
    root.MakeDir("\\m");
    WritePoiIndex("\\m\\small.idf", SmallPoiSet());
    const std::vector<PoiIndexRecord> lattice = LatticePoiSet();
    WritePoiIndex("\\m\\lattice.idf", lattice);
    PoiIndexDb db(kMapId, kLayer);
    const std::vector<uint32_t> small = {10, 11, 12, 14};
    // The small index comes again at the end, so rows left over from the larger file would show as
    // well as the reverse.
    for (const char* path : {"\\m\\small.idf", "\\m\\lattice.idf", "\\m\\small.idf"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(db.Open(path), SQLITE_OK);
        std::vector<int64_t> ids;
        ASSERT_EQ(db.Search(0, 0, 5, 0, "", ids, 30), SQLITE_OK);
        EXPECT_EQ(RecordsOf(ids), std::string(path).find("small") != std::string::npos
                                      ? small
                                      : ScanNearest(lattice, 0, 0, 5, 0, "", 30));
    }
}

// The search's statement with its values written in, run on the file as it
// stands: what the index answered before it held the rows in memory.
std::vector<uint32_t> StatementNearest(const TempDeviceRoot& root, const std::string& devicePath,
                                       int32_t x, int32_t y, int32_t category,
                                       const std::string& name, int32_t limit) {
    std::string sql = "select ro from p where";
    if (category != 0) {
        const std::string c = " c=" + std::to_string(category);
        // min and max skip NULL bounds. If no bound is left, the comparison with NULL is never
        // true and the statement returns no rows.
        sql += " rowid>=(select min(ridf) from pc where" + c +
               ") and rowid<=(select max(ridt) from pc where" + c + ")";
    }
    if (!name.empty()) {
        // The name goes into the statement as it is, so callers must pass one without a quote.
        sql += std::string(category != 0 ? " and" : "") + " sn like '%" + name + "%'";
    }
    // The parentheses matter for negative coordinates: x--5 would start an SQL comment after the
    // x.
    sql += " order by abs(x-(" + std::to_string(x) + "))+abs(y-(" + std::to_string(y) +
           ")) limit " + std::to_string(limit) + ";";
    sqlite3* db = nullptr;
    std::vector<uint32_t> records;
    EXPECT_EQ(sqlite3_open(root.HostPath(devicePath).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(
                  db, sql.c_str(),
                  [](void* out, int, char** values, char**) {
                      // The cases must not set ro to NULL, because values[0] would then be a null
                      // pointer.
                      static_cast<std::vector<uint32_t>*>(out)->push_back(
                          uint32_t(std::atoll(values[0])));
                      return 0;
                  },
                  &records, nullptr),
              SQLITE_OK)
        << sql;
    sqlite3_close(db);
    return records;
}

TEST(PoiIndexDbNearest, OddRowsAnswerAsTheStatementDid) {
    TempDeviceRoot root;
    root.MakeDir("\\m");
    struct Case {
        const char* what;
        const char* sql;
    };
    // SQLite's own rules decide where such rows land: a text like 'far' counts as 0 in the
    // subtraction, while a missing x makes the distance NULL, which sorts before all numbers. A
    // column named oid hides that alias of the rowid, so the alias would then read the column
    // instead.
    const Case cases[] = {
        {"positions as text", "update p set x='far' where rowid%97=0;"},
        {"positions missing", "update p set x=NULL where rowid%89=0;"},
        {"positions with fractions", "update p set y=y+0.5 where rowid%83=0;"},
        {"positions beyond 32 bits", "update p set x=5000000000 where rowid=10;"},
        {"names missing or numbers",
         "update p set sn=NULL where rowid%5=0; update p set sn=1234 where rowid%7=0;"},
        {"gaps between rowids", "delete from p where rowid%4=0;"},
        {"group bounds moved or missing",
         "update pc set ridf=ridf+5 where c=2; update pc set ridt=NULL where c=3;"},
        {"group bounds as text", "update pc set ridf='first' where c=1;"},
        {"an index over the positions", "create index px on p(x);"},
        {"a column named like the rowid", "alter table p add column oid integer;"},
    };
    // Each pair needs a category or a name; with neither, the comparison statement would have
    // nothing after its "where".
    const std::pair<int32_t, std::string> asks[] = {
        {1, ""}, {2, ""}, {3, ""}, {0, "ka"}, {5, "ne"}};
    for (const Case& c : cases) {
        const std::string device = std::string("\\m\\") + c.what + ".idf";
        WritePoiIndex(device, LatticePoiSet());
        RunSql(root, device, c.sql);
        PoiIndexDb db(kMapId, kLayer);
        ASSERT_EQ(db.Open(device), SQLITE_OK);
        for (const auto& [category, name] : asks) {
            for (int32_t limit : {7, 60}) {
                SCOPED_TRACE(std::string(c.what) + ", category " + std::to_string(category) +
                             " name " + name + " limit " + std::to_string(limit));
                std::vector<int64_t> ids;
                ASSERT_EQ(db.Search(5, 0, category, 0, name, ids, limit), SQLITE_OK);
                EXPECT_EQ(RecordsOf(ids),
                          StatementNearest(root, device, 5, 0, category, name, limit));
            }
        }
    }
}

TEST(PoiIndexDbFiles, MissingDamagedOrForeignDatabasesFailWithoutRows) {
    TempDeviceRoot root;
    root.MakeDir("\\m");
    WritePoiIndex("\\m\\good.idf", SmallPoiSet());
    const std::string goodBytes = root.ReadFile("\\m\\good.idf");

    struct Case {
        const char* what;
        std::string content;  // empty: no file at all
        const char* sql;      // run on a written index instead when set
        int openResult;
        int searchResult;
    };
    // SQLite reads the header of a file only on first access, so a file that is no database still
    // opens and fails in the search. The damaged header replaces the first 15 bytes, turning
    // "format 3" into "format 2", and keeps all that follows.
    const Case cases[] = {
        {"missing", "", nullptr, SQLITE_CANTOPEN, SQLITE_CANTOPEN},
        {"text file", "this is not a database, just words\n", nullptr, SQLITE_OK, SQLITE_NOTADB},
        {"header damaged", "SQLite format 2" + goodBytes.substr(15), nullptr, SQLITE_OK,
         SQLITE_NOTADB},
        {"no pc table", "", "drop table pc;", SQLITE_OK, SQLITE_ERROR},
        {"p without sn", "", "alter table p drop column sn;", SQLITE_OK, SQLITE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string device = std::string("\\m\\") + c.what + ".idf";
        if (c.sql != nullptr) {
            WritePoiIndex(device, SmallPoiSet());
            RunSql(root, device, c.sql);
        } else if (!c.content.empty()) {
            root.WriteFile(device, c.content);
        }
        PoiIndexDb db(kMapId, kLayer);
        EXPECT_EQ(db.Open(device), c.openResult);
        std::vector<int64_t> ids;
        // Category and name are both given, so the search needs the pc table as well as the sn
        // column, and the loss of either one shows.
        EXPECT_EQ(db.Search(0, 0, 5, 0, "ca", ids, 10), c.searchResult);
        EXPECT_TRUE(ids.empty());
        if (c.content.empty() && c.sql == nullptr) {
            // SQLite's plain open creates a missing file; a failed Open must not leave one behind.
            EXPECT_FALSE(root.Exists(device));
        }
    }
}

// The first argument fills the low 8 bits and the second the 24 bits above it, together the record
// number. The map number has 6 bits, so 64 + 1 is cut to 1 and does not spill into the layer.
TEST(PoiIndexDbIds, RecordMapAndLayerArePackedIntoTheirBits) {
    // 0x12345678 | 3 << 32 | 9 << 38
    EXPECT_EQ(PackMapObjectId(0x78, 0x123456, 3, 9), int64_t(0x0000'0243'1234'5678));
    // Parts wider than their fields are cut to them.
    EXPECT_EQ(PackMapObjectId(0x1FF, 0x1FFFFFF, 64 + 1, 0), int64_t(0x0000'0001'FFFF'FFFF));
}

TEST(PoiIndexDbIds, HitsOrderByMetresThenHighThenLowWordUnsigned) {
    struct Case {
        const char* what;
        PoiHit before, after;
    };
    // The first row gives the nearer hit the far larger id, so the metres must decide. In the last
    // two rows a signed comparison of the word concerned would turn the order round, as 0x80000000
    // would count as negative.
    const Case cases[] = {
        {"nearer first", {5, int64_t(0x7FFF'FFFF'FFFF'FFFF)}, {6, 1}},
        {"equal metres, high word",
         {5, int64_t(0x0000'0001'FFFF'FFFF)},
         {5, int64_t(0x0000'0002'0000'0000)}},
        {"equal metres, low word unsigned",
         {5, int64_t(0x0000'0001'7FFF'FFFF)},
         {5, int64_t(0x0000'0001'8000'0000)}},
        {"high word unsigned",
         {5, int64_t(0x7000'0000'0000'0000)},
         {5, int64_t(0x8000'0000'0000'0000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.before < c.after);
        EXPECT_FALSE(c.after < c.before);
    }
}

}  // namespace
