// Nearest POIs from a map's "i.idf" of 200,000 POIs (10 categories of
// 20,000, 4 subcategories each): by category, by a name fragment and by
// both, through the index (its point tree, read by the answer check before
// timing), against the statement the index was designed around, built as
// text and run through sqlite3_exec, and against a plain scan of
// the same rows held in memory. The answers are checked equal before
// timing (the statement's rows in its order; the scan's distances, whose
// ties may come in any order); the
// counters "text_ratio" and "scan_ratio" are each peer's time over the
// index's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchDeviceRoot.h"
#include "search/PoiIndexDb.h"
#include "tools/PoiIndexWriter.h"

namespace {

constexpr int kPois = 200000;
constexpr int kLimit = 25;
constexpr int kQueries = 40;

struct Query {
    int32_t x, y, category;
    std::string name;
};

struct Fixture {
    BenchDeviceRoot root;
    std::vector<PoiIndexRecord> rows;
    std::vector<Query> queries[3];  // category, name, both
    PoiIndexDb db{1, 2};
    sqlite3* textDb = nullptr;

    Fixture() {
        std::mt19937 random(35);
        const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi"};
        for (int i = 0; i < kPois; ++i) {
            std::string name;
            for (int s = 0; s < 4; ++s) name += syllables[random() % 8];
            rows.push_back({uint32_t(i), int32_t(random() % 400000), int32_t(random() % 400000),
                            int32_t(i % 10 + 1), int32_t((i / 10) % 4 + 1), name});
        }
        WritePoiIndex("\\i.idf", rows);
        if (db.Open("\\i.idf") != SQLITE_OK) std::abort();
        const std::string path = root.Host() + "/i.idf";
        if (sqlite3_open_v2(path.c_str(), &textDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::abort();
        }
        for (int q = 0; q < kQueries; ++q) {
            const int32_t x = int32_t(random() % 400000), y = int32_t(random() % 400000);
            const int32_t category = int32_t(random() % 10 + 1);
            const std::string name = std::string(syllables[random() % 8]) + syllables[random() % 8];
            queries[0].push_back({x, y, category, ""});
            queries[1].push_back({x, y, 0, name});
            queries[2].push_back({x, y, category, name});
        }
    }
    ~Fixture() { sqlite3_close(textDb); }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

int64_t Distance(const PoiIndexRecord& r, const Query& q) {
    return std::abs(int64_t(r.x) - q.x) + std::abs(int64_t(r.y) - q.y);
}

std::vector<int64_t> DistancesOf(Fixture& f, const Query& q, const std::vector<uint32_t>& ros) {
    std::vector<int64_t> out;
    for (uint32_t ro : ros) out.push_back(Distance(f.rows[ro], q));  // ro is the row's index
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<uint32_t> IndexFind(Fixture& f, const Query& q) {
    std::vector<int64_t> ids;
    f.db.Search(q.x, q.y, q.category, 0, q.name, ids, kLimit);
    std::vector<uint32_t> ros;
    for (int64_t id : ids) ros.push_back(uint32_t(id));
    return ros;
}

// The statement with its values written into the text.
std::vector<uint32_t> TextFind(Fixture& f, const Query& q) {
    std::string sql = "select ro,abs(x-(" + std::to_string(q.x) + "))+abs(y-(" +
                      std::to_string(q.y) + ")) from p where";
    if (q.category != 0) {
        const std::string condition = " c=" + std::to_string(q.category);
        sql += " rowid>=(select min(ridf) from pc where " + condition +
               ") and rowid<=(select max(ridt) from pc where " + condition + ")";
    }
    if (!q.name.empty())
        sql += std::string(q.category != 0 ? " and" : "") + " sn like '%" + q.name + "%'";
    sql += " order by 2 limit " + std::to_string(kLimit) + ";";
    std::vector<uint32_t> ros;
    sqlite3_exec(
        f.textDb, sql.c_str(),
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<uint32_t>*>(out)->push_back(uint32_t(std::atoll(values[0])));
            return 0;
        },
        &ros, nullptr);
    return ros;
}

std::vector<uint32_t> ScanFind(Fixture& f, const Query& q) {
    std::vector<std::pair<int64_t, uint32_t>> found;
    for (const PoiIndexRecord& r : f.rows) {
        if (q.category != 0 && r.category != q.category) continue;
        if (!q.name.empty() && r.searchName.find(q.name) == std::string::npos) continue;
        found.push_back({Distance(r, q), r.record});
    }
    const size_t n = std::min<size_t>(found.size(), kLimit);
    std::partial_sort(found.begin(), found.begin() + n, found.end());
    std::vector<uint32_t> ros;
    for (size_t i = 0; i < n; ++i) ros.push_back(found[i].second);
    return ros;
}

using Finder = std::vector<uint32_t> (*)(Fixture&, const Query&);

double Seconds(Fixture& f, const std::vector<Query>& queries, Finder find) {
    const auto start = std::chrono::steady_clock::now();
    for (const Query& q : queries) benchmark::DoNotOptimize(find(f, q));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PoiNearest(benchmark::State& state) {
    Fixture& f = Shared();
    const std::vector<Query>& queries = f.queries[state.range(0)];
    for (const Query& q : queries) {
        // The statement's rows exactly, in its order; the scan's by distance.
        const std::vector<uint32_t> found = IndexFind(f, q);
        const std::vector<int64_t> mine = DistancesOf(f, q, found);
        if (mine.empty() || found != TextFind(f, q) || mine != DistancesOf(f, q, ScanFind(f, q))) {
            state.SkipWithError("answers differ");
            return;
        }
    }
    double index = 0, text = 0, scan = 0;
    for (auto _ : state) {
        index += Seconds(f, queries, IndexFind);
        text += Seconds(f, queries, TextFind);
        scan += Seconds(f, queries, ScanFind);
    }
    state.counters["index_ms_per_query"] = index * 1000 / double(state.iterations() * kQueries);
    state.counters["text_ratio"] = text / index;
    state.counters["scan_ratio"] = scan / index;
    static const char* kinds[] = {"category", "name", "category and name"};
    state.SetLabel(kinds[state.range(0)]);
}
BENCHMARK(BM_PoiNearest)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
