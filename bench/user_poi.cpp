// The user POI database against SQLite on the same 20,000 POIs (random points
// in one square degree, names from a small syllable set): a bulk insert
// (ours with write-through off; SQLite in one transaction into a table and an
// R*Tree index, both with a 32 KB page cache), area queries of about 1 km and 10 km, and a
// name-prefix search of one category (ours SearchNear, SQLite a LIKE prefix query whose rows are
// then ordered by distance the same way). The area queries also run on SQLite with its default 2 MB
// cache, which holds the whole R*Tree while ours pages its index through 32 KB. The area queries
// run again on 100 times the POIs (2,000,000, in the same square degree), where neither index fits
// its cache: a query's cost should grow about as its answer does. The answers are compared before
// anything is timed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BenchDeviceRoot.h"
#include "RatioReporter.h"
#include "base/Path.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/RTreeIndex.h"
#include "search/UserPoiDatabase.h"

namespace {

// The POIs of each size of database: the first is the insert's and the
// name search's.
constexpr int kPois[2] = {20000, 2000000};
constexpr int kQueries = 200;
constexpr const char* kFolder = "\\bench";

struct Poi {
    int32_t x, y;
    uint8_t category;
    std::string name;
};

struct Fixture {
    BenchDeviceRoot root;
    UnitCoordinateSystem units{100000};
    std::vector<Poi> pois;
    std::vector<Rect> areas[2];  // 1 km and 10 km squares
    std::string sqlitePath;

    std::string name;  // of our database

    explicit Fixture(int size) {
        CreateDir(kFolder);
        const int count = kPois[size];
        std::mt19937 random(20000);
        const char* syllables[] = {"ka", "ro", "mi", "ta", "ne", "so", "lu", "wa"};
        pois.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            Poi p;
            p.x = 1000000 + static_cast<int32_t>(random() % 100000);
            p.y = 5000000 + static_cast<int32_t>(random() % 100000);
            p.category = static_cast<uint8_t>(1 + random() % 8);
            for (int s = 0; s < 3; ++s) p.name += syllables[random() % 8];
            p.name[0] = static_cast<char>(p.name[0] - 'a' + 'A');
            pois.push_back(std::move(p));
        }
        // 1 km is about 0.009 degrees of latitude: 900 and 9000 units.
        const int32_t sides[2] = {900, 9000};
        for (int k = 0; k < 2; ++k) {
            for (int q = 0; q < kQueries; ++q) {
                const int32_t x = 1000000 + static_cast<int32_t>(random() % 90000);
                const int32_t y = 5000000 + static_cast<int32_t>(random() % 90000);
                areas[k].push_back(Rect{x, y, x + sides[k], y + sides[k]});
            }
        }
        name = "poi" + std::to_string(count);
        sqlitePath = root.Host() + "/peer" + std::to_string(count) + ".sqlite";
    }
};

Fixture& Shared(int size = 0) {
    static Fixture small(0);
    if (size == 0) return small;
    static Fixture large(1);
    return large;
}

// Fills the user POI database "poi"; its ids in insertion order.
std::vector<int64_t> FillOurs(Fixture& f, UserPoiDatabase& db) {
    db.SetFolder(kFolder);
    if (db.Open(true, f.name) != 0) return {};
    db.SetCoordinateSystem(&f.units);
    db.SetWriteThrough(false);
    std::vector<int64_t> ids;
    ids.reserve(f.pois.size());
    for (const Poi& p : f.pois) {
        ids.push_back(db.EndOfData());
        if (db.Insert(f.units.ToDegrees(p.x), f.units.ToDegrees(p.y), p.category, 1010, 0,
                      p.name.c_str(), "", "") != 0) {
            return {};
        }
    }
    db.SetWriteThrough(true);
    return ids;
}

sqlite3* FillSqlite(Fixture& f) {
    std::remove(f.sqlitePath.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(f.sqlitePath.c_str(), &db) != SQLITE_OK) return nullptr;
    // The same page cache as ours: 32 KB.
    sqlite3_exec(db,
                 "PRAGMA cache_size = -32;"
                 "CREATE TABLE poi(id INTEGER PRIMARY KEY, category INT, x INT, y INT, name TEXT);"
                 "CREATE INDEX poi_category ON poi(category);"
                 "CREATE VIRTUAL TABLE poi_area USING rtree_i32(id, x0, x1, y0, y1);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* box = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO poi VALUES(?,?,?,?,?)", -1, &row, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO poi_area VALUES(?,?,?,?,?)", -1, &box, nullptr);
    for (size_t i = 0; i < f.pois.size(); ++i) {
        const Poi& p = f.pois[i];
        sqlite3_bind_int64(row, 1, static_cast<int64_t>(i));
        sqlite3_bind_int(row, 2, p.category);
        sqlite3_bind_int(row, 3, p.x);
        sqlite3_bind_int(row, 4, p.y);
        sqlite3_bind_text(row, 5, p.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(row);
        sqlite3_reset(row);
        sqlite3_bind_int64(box, 1, static_cast<int64_t>(i));
        sqlite3_bind_int(box, 2, p.x);
        sqlite3_bind_int(box, 3, p.x);
        sqlite3_bind_int(box, 4, p.y);
        sqlite3_bind_int(box, 5, p.y);
        sqlite3_step(box);
        sqlite3_reset(box);
    }
    sqlite3_finalize(row);
    sqlite3_finalize(box);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

void BM_Insert20000(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            UserPoiDatabase db;
            if (FillOurs(f, db).size() != f.pois.size()) state.SkipWithError("insert failed");
        } else {
            sqlite3* db = FillSqlite(f);
            if (db == nullptr) state.SkipWithError("sqlite failed");
            sqlite3_close(db);
        }
    }
    state.SetLabel(state.range(0) == 0 ? "ours" : "sqlite");
}
BENCHMARK(BM_Insert20000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both stores filled once for the queries.
struct Filled {
    UserPoiDatabase ours;
    std::vector<int64_t> ids;      // ours, by insertion index
    sqlite3* peer = nullptr;       // with a 32 KB page cache like ours
    sqlite3* roomyPeer = nullptr;  // the same file with SQLite's default cache (2 MB)
    explicit Filled(int size) {
        Fixture& f = Shared(size);
        ids = FillOurs(f, ours);
        peer = FillSqlite(f);
        sqlite3_open(f.sqlitePath.c_str(), &roomyPeer);
    }
};

Filled& SharedFilled(int size = 0) {
    static Filled small(0);
    if (size == 0) return small;
    static Filled large(1);
    return large;
}

// Insertion indexes of the POIs in the rectangle, unsorted.
std::vector<int64_t> OursIn(Filled& s, const Rect& r) {
    std::vector<int64_t> hits;
    s.ours.Query(
        r, nullptr,
        [](int64_t id, uint32_t, int32_t, int32_t, int32_t, int32_t, void* user) {
            static_cast<std::vector<int64_t>*>(user)->push_back(id);
        },
        &hits);
    return hits;
}

std::vector<int64_t> PeerIn(Filled& s, sqlite3_stmt* stmt, const Rect& r) {
    std::vector<int64_t> hits;
    sqlite3_bind_int(stmt, 1, r.x1);
    sqlite3_bind_int(stmt, 2, r.x0);
    sqlite3_bind_int(stmt, 3, r.y1);
    sqlite3_bind_int(stmt, 4, r.y0);
    while (sqlite3_step(stmt) == SQLITE_ROW) hits.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_reset(stmt);
    (void)s;
    return hits;
}

void BM_AreaQuery(benchmark::State& state) {
    const int size = int(state.range(2));
    Filled& s = SharedFilled(size);
    const bool ours = state.range(1) == 0;
    const std::vector<Rect>& areas = Shared(size).areas[state.range(0)];
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(state.range(1) == 2 ? s.roomyPeer : s.peer,
                       "SELECT id FROM poi_area WHERE x0 <= ?1 AND x1 >= ?2 AND y0 <= ?3 AND "
                       "y1 >= ?4",
                       -1, &stmt, nullptr);
    size_t found = 0;
    size_t pages = 0;
    for (const Rect& r : areas) {
        std::vector<int64_t> mine = OursIn(s, r);
        for (int64_t& id : mine) {
            id = std::lower_bound(s.ids.begin(), s.ids.end(), id) - s.ids.begin();
        }
        std::vector<int64_t> peer = PeerIn(s, stmt, r);
        std::sort(mine.begin(), mine.end());
        std::sort(peer.begin(), peer.end());
        if (mine != peer) {
            state.SkipWithError("answers differ");
            sqlite3_finalize(stmt);
            return;
        }
        found += mine.size();
        pages += s.ours.Index().PagesVisited();
    }
    for (auto _ : state) {
        for (const Rect& r : areas) {
            benchmark::DoNotOptimize(ours ? OursIn(s, r) : PeerIn(s, stmt, r));
        }
    }
    sqlite3_finalize(stmt);
    state.counters["hits_per_query"] = double(found) / kQueries;
    state.counters["our_pages_per_query"] = double(pages) / kQueries;
    const char* who[] = {"ours", "sqlite 32 KB cache", "sqlite 2 MB cache"};
    state.SetLabel(std::to_string(kPois[size]) + " POIs, " +
                   (state.range(0) == 0 ? "1 km " : "10 km ") + who[state.range(1)]);
}
BENCHMARK(BM_AreaQuery)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

constexpr int32_t kCentreX = 1050000;
constexpr int32_t kCentreY = 5050000;
constexpr int kNearest = 50;

std::vector<int64_t> OursNear(Filled& s, uint8_t category, const char* prefix) {
    const UnitCoordinateSystem& u = Shared().units;
    std::vector<int64_t> ids(kNearest);
    const int n = s.ours.SearchNear(u.ToDegrees(kCentreX), u.ToDegrees(kCentreY), category, 0,
                                    prefix, ids.data(), kNearest);
    ids.resize(static_cast<size_t>(std::max(n, 0)));
    return ids;
}

std::vector<int64_t> PeerNear(sqlite3_stmt* stmt, uint8_t category, const char* prefix) {
    const UnitCoordinateSystem& u = Shared().units;
    std::vector<std::pair<int32_t, int64_t>> rows;
    sqlite3_bind_int(stmt, 1, category);
    sqlite3_bind_text(stmt, 2, (std::string(prefix) + "%").c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows.emplace_back(u.DistanceUnits(kCentreX, kCentreY, sqlite3_column_int(stmt, 1),
                                          sqlite3_column_int(stmt, 2)),
                          sqlite3_column_int64(stmt, 0));
    }
    sqlite3_reset(stmt);
    const size_t keep = std::min<size_t>(rows.size(), kNearest);
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(keep), rows.end());
    std::vector<int64_t> ids;
    for (size_t i = 0; i < keep; ++i) ids.push_back(rows[i].second);
    return ids;
}

void BM_NamePrefix(benchmark::State& state) {
    Filled& s = SharedFilled();
    const bool ours = state.range(0) == 0;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(s.peer, "SELECT id, x, y FROM poi WHERE category = ?1 AND name LIKE ?2", -1,
                       &stmt, nullptr);
    const char* prefixes[] = {"ka", "ROmi", "t", ""};
    for (const char* prefix : prefixes) {
        std::vector<int64_t> mine = OursNear(s, 3, prefix);
        for (int64_t& id : mine) {
            id = std::lower_bound(s.ids.begin(), s.ids.end(), id) - s.ids.begin();
        }
        if (mine.empty() || mine != PeerNear(stmt, 3, prefix)) {
            state.SkipWithError("answers differ");
            sqlite3_finalize(stmt);
            return;
        }
    }
    for (auto _ : state) {
        for (const char* prefix : prefixes) {
            benchmark::DoNotOptimize(ours ? OursNear(s, 3, prefix) : PeerNear(stmt, 3, prefix));
        }
    }
    sqlite3_finalize(stmt);
    state.SetLabel(ours ? "ours" : "sqlite");
}
BENCHMARK(BM_NamePrefix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_Insert20000/0", "BM_Insert20000/1");
    for (const char* size : {"0", "1"}) {
        for (const char* area : {"0", "1"}) {
            const std::string at = std::string("BM_AreaQuery/") + area + "/";
            for (const char* peer : {"1", "2"}) {
                reporter.PrintRatio(at + "0/" + size, at + peer + "/" + size);
            }
        }
    }
    // What 100 times the POIs costs each side (the answer grows 100 times).
    for (const char* who : {"0", "1", "2"}) {
        const std::string at = std::string("BM_AreaQuery/1/") + who + "/";
        reporter.PrintRatio(at + "1", at + "0");
    }
    reporter.PrintRatio("BM_NamePrefix/0", "BM_NamePrefix/1");
    benchmark::Shutdown();
    return 0;
}
