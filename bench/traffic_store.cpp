// The traffic store as the traffic-jam layer uses it every frame.
//
// Query: the events of a road event file of 10 000 events handed out per
// view rectangle, beside a plain scan of the same events kept in a vector.
//
// Pattern payloads: the elements of a view brought in through the worker
// under its payload budget (RequestObjects rounds until every element's
// items answer), beside reading the same payloads directly on one thread;
// then GetItems over every element and sub-key of the filled view, beside a
// std::map of the payloads scanned the same way. Both sides answer alike
// before anything is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "base/File.h"
#include "bench/BenchDeviceRoot.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectIdList.h"
#include "platform/files.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficDetailFile.h"
#include "routing/TrafficStore.h"
#include "routing/TrafficWorker.h"
#include "tools/TrafficFileWriter.h"

namespace {

// Writes three generated traffic files under \maps\pol, keeps the same data in plain containers,
// and times a TrafficStore against direct scans of those containers. Data() builds everything
// once, on its first call from CheckQueries, so no benchmark pays for the setup. Event benchmarks
// use a LoadedStore without a worker; payload benchmarks start a TrafficWorker, then repeat
// requests through FillView until the view's elements answer. StoreItems and MapItems form the
// same weighted sum from both sides, which lets FilledView compare them before timing. Failed
// setup or a mismatch aborts the process, so no ratios are printed from unequal work.
constexpr uint32_t kMapId = 0x00C0DE00;
constexpr int kArea = 1;  // "pol"
constexpr int kEvents = 10000;
constexpr int kSpan = 1000000;     // about 10 degrees in map units
// Square side of one query. For a query wholly inside the span, (30000 / 1000000)^2 * 10000 gives
// about 9 events on average.
constexpr int kQuerySide = 30000;  // a screen of some 30 km
constexpr int kQueries = 1000;
constexpr int kClass = 6;
constexpr int kElements = 4000;
// A view holds some 50 elements: the payload cache keeps 64 at most.
constexpr int kViewSide = 100000;
constexpr int kViews = 20;

void Abort(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

struct PlainEvent {
    int32_t x, y;
    uint8_t type;
    int64_t id;
};

// tj.1, ti.2 and ti.1 of area "pol", and the same data in plain containers.
struct TrafficData {
    // Members are constructed in declaration order, so the root exists before the constructor body
    // creates directories and writes files, and it is destroyed last.
    BenchDeviceRoot root;
    MapFolderSet folders;
    TrafficSharedTable table;
    std::vector<PlainEvent> events;
    std::vector<Rect> queries;
    std::vector<Rect> views;
    std::map<uint32_t, std::vector<uint8_t>> payloads;  // by key
    std::vector<TrafficIndexEntry> elements;

    TrafficData() {
        platform::CreateDirectory("\\maps");
        platform::CreateDirectory("\\maps\\pol");
        // The fixed seed repeats the data from run to run. All parts draw from this one generator,
        // so adding or removing a draw changes everything generated after it.
        std::mt19937 rng(165);
        std::uniform_int_distribution<int> pos(0, kSpan);
        EventFileContents contents;
        contents.area = kArea;
        contents.mapId = kMapId;
        for (int i = 0; i < kEvents; ++i) {
            TrafficEvent e;
            e.record.x = pos(rng);
            e.record.y = pos(rng);
            e.record.type = uint8_t(i % 3 == 0 ? 1 : 9 + i % 4);
            e.record.start = {26, 1, 1, 0};
            e.record.end = {26, 12, 31, 0};
            // Every third event (i = 0, 3, 6, ...) has type 1 and road state 0; the others have
            // types 9 to 12 and kNotClosure.
            e.road = RoadStateEntry{uint32_t(i + 1), i % 3 == 0 ? 0u : RoadStateEntry::kNotClosure};
            contents.events.push_back(e);
            // The expected id of event i is built from 48 + 48 * i, so event 2 uses 144. It has to
            // agree with the id the store returns for that record, since CheckQueries compares ids
            // and not coordinates.
            const TrafficObjectId id = TrafficObjectId::Event(48 + 48 * uint32_t(i), kArea);
            events.push_back({e.record.x, e.record.y, e.record.type,
                              static_cast<int64_t>(uint64_t(id.hi) << 32 | id.lo)});
        }
        Write("\\maps\\pol\\tj.1", WriteEventFile(contents));
        for (int i = 0; i < kQueries; ++i) {
            const int x = pos(rng), y = pos(rng);
            queries.push_back(Rect{x, y, x + kQuerySide, y + kQuerySide});
        }

        PatternFileContents pattern;
        pattern.area = kArea;
        pattern.mapId = kMapId;
        pattern.levels = 1;
        pattern.classes = {kClass};
        pattern.windows = {TrafficWindow{0, 96, {1, 1, 1, 1, 1, 1, 1}}};
        DetailFileContents detail;
        detail.area = kArea;
        detail.mapId = kMapId;
        detail.levels = 1;
        detail.classes = {kClass};
        for (int k = 0; k < kElements; ++k) {
            const int x = pos(rng), y = pos(rng);
            // The reference k doubles as the payload key, and it links the index entry in ti.2
            // with the payload in ti.1 and in the plain map.
            elements.push_back({Rect{x, y, x + 500, y + 300}, uint32_t(k), 3});
            // Sub-keys 0, 2, 4, ... with 1..30 items each: payloads of some
            // 20 to 700 bytes.
            std::map<uint8_t, std::vector<std::array<uint8_t, 3>>> items;
            // One to eight sub-keys, stored as 0, 2, ... up to 14. All lie within the 0..15 that
            // the item scans ask for, and the odd ones are lookups that find nothing.
            const int subKeys = 1 + int(rng() % 8);
            for (int s = 0; s < subKeys; ++s) {
                std::vector<std::array<uint8_t, 3>> list(1 + rng() % 30);
                // An item is three bytes. Braced initialisers are evaluated left to right, so the
                // two random draws have a defined order.
                for (auto& item : list) item = {uint8_t(rng()), uint8_t(rng()), uint8_t(s)};
                items[uint8_t(2 * s)] = list;
            }
            payloads[uint32_t(k)] = EncodeTrafficPayload(items);
            detail.payloads[{0, 1}][uint32_t(k)] = payloads[uint32_t(k)];
        }
        // The index goes under the same {0, 1} key as the detail payloads above.
        pattern.indexes[{0, 1}] = elements;
        Write("\\maps\\pol\\ti.2", WritePatternFile(pattern));
        Write("\\maps\\pol\\ti.1", WriteDetailFile(detail));
        for (int i = 0; i < kViews; ++i) {
            const int x = pos(rng), y = pos(rng);
            views.push_back(Rect{x, y, x + kViewSide, y + kViewSide});
        }
        // Scanning comes last, once the three files are on disk; each LoadedStore then works from
        // this folder set.
        folders.Scan("\\maps");
    }

    static void Write(const char* path, const std::vector<uint8_t>& bytes) {
        if (WriteWholeFile(path, bytes.data(), bytes.size()) != File::kOk) Abort("cannot write");
    }

    // Tests every element in turn and returns the keys in ascending order, because references were
    // handed out in insertion order. Both fill benchmarks call it inside the timed loop, so its
    // cost falls on both sides.
    std::vector<uint32_t> KeysIn(const Rect& view) const {
        std::vector<uint32_t> keys;
        for (const auto& e : elements) {
            if (e.rect.Intersects(view)) keys.push_back(e.reference);
        }
        return keys;
    }
};

TrafficData& Data() {
    static TrafficData data;
    return data;
}

// The plain scan: every event whose point lies in the rectangle.
void ScanEvents(const std::vector<PlainEvent>& events, const Rect& q, std::vector<int64_t>& out) {
    for (const PlainEvent& e : events) {
        if (e.x >= q.x0 && e.x <= q.x1 && e.y >= q.y0 && e.y <= q.y1) out.push_back(e.id);
    }
}

// Clears the hit list but only appends to out, as ScanEvents does, so the caller must clear out
// between queries.
void StoreEvents(TrafficStore& store, const Rect& q, ObjectIdList& hits,
                 std::vector<int64_t>& out) {
    hits.Clear();
    store.Query(q, hits, nullptr, 0xFFFFFFFFu);
    for (int i = 0; i < hits.Count(); ++i) out.push_back(hits.IdAt(i));
}

struct LoadedStore {
    TrafficStore store;
    explicit LoadedStore(TrafficWorker* worker)
        : store(&Data().folders, worker, BlockedRoadMap(Data().table), kMapId) {
        if (store.Load() != 0) Abort("load failed");
        // The date lies inside the validity of every generated event, 1 January to 31 December.
        // The plain scan has no date test, so an event outside its validity could make the two
        // answers differ.
        store.SetDate(2026, 6, 1, 12);
        store.SetTimeSlot(40, 3);
    }
};

void CheckQueries() {
    TrafficData& d = Data();
    LoadedStore loaded(nullptr);
    ObjectIdList hits;
    for (const Rect& q : d.queries) {
        std::vector<int64_t> ours, theirs;
        StoreEvents(loaded.store, q, hits, ours);
        ScanEvents(d.events, q, theirs);
        // Only the set of ids has to agree, not the order. Sorting still keeps duplicates, so an
        // event reported twice makes the vectors differ.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        if (ours != theirs) Abort("query answers differ");
    }
}

void BM_StoreQuery(benchmark::State& state) {
    LoadedStore loaded(nullptr);
    ObjectIdList hits;
    std::vector<int64_t> ids;
    for (auto _ : state) {
        for (const Rect& q : Data().queries) {
            ids.clear();
            StoreEvents(loaded.store, q, hits, ids);
        }
    }
    benchmark::DoNotOptimize(ids.data());
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_PlainScanQuery(benchmark::State& state) {
    std::vector<int64_t> ids;
    for (auto _ : state) {
        for (const Rect& q : Data().queries) {
            ids.clear();
            ScanEvents(Data().events, q, ids);
        }
    }
    benchmark::DoNotOptimize(ids.data());
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// Upper word of the item reference, with the area in the low bits and the class from bit 6 up: 1 |
// 6 << 6 = 385.
uint32_t RefHi() { return uint32_t(kArea) | uint32_t(kClass) << 6; }

// Asks for the view until every element's items answer; the rounds taken.
int FillView(TrafficStore& store, const Rect& view, const std::vector<uint32_t>& keys) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int rounds = 1;; ++rounds) {
        // The request is repeated every round, since one round may bring in only part of the view.
        store.RequestObjects(view, kClass);
        bool all = true;
        int count = 0;
        for (uint32_t key : keys) {
            // Sub-key 0 stands for the whole element: each element has at least one sub-key and
            // the first is 0, so null here means the payload has not arrived. All keys must answer
            // within the same round; an empty key list finishes after round 1.
            if (store.GetItems(key << 8, RefHi(), count) == nullptr) {
                all = false;
                break;
            }
        }
        if (all) return rounds;
        if (std::chrono::steady_clock::now() > deadline) Abort("payloads did not come");
        std::this_thread::yield();
    }
}

// Sums the first bytes of the items of every sub-key 0..15 of the keys.
uint64_t StoreItems(TrafficStore& store, const std::vector<uint32_t>& keys) {
    uint64_t sum = 0;
    for (uint32_t key : keys) {
        for (uint32_t sub = 0; sub < 16; ++sub) {
            int count = 0;
            const uint8_t* items = store.GetItems(key << 8 | sub, RefHi(), count);
            // Weighting by sub + 1 makes the sum depend on which sub-key an item was found under:
            // a first byte of 10 counts 50 under sub-key 4 but 30 under sub-key 2.
            for (int i = 0; i < count; ++i) sum += uint64_t(items[3 * i]) * (sub + 1);
        }
    }
    return sum;
}

uint64_t MapItems(const std::map<uint32_t, std::vector<uint8_t>>& payloads,
                  const std::vector<uint32_t>& keys) {
    uint64_t sum = 0;
    for (uint32_t key : keys) {
        // The key must be present, as at() throws otherwise. Each payload is parsed once and then
        // searched for all 16 sub-keys.
        const auto& bytes = payloads.at(key);
        TrafficPayload payload;
        if (!payload.Parse(bytes.data(), bytes.size())) Abort("bad payload");
        for (uint32_t sub = 0; sub < 16; ++sub) {
            int i = 0;
            while (i < payload.SubKeyCount() && payload.SubKey(i) < sub) ++i;
            // The search relies on ascending sub-keys. With 0, 2, 4 stored, asking for 3 stops at
            // index 2, sees 4 and skips.
            if (i == payload.SubKeyCount() || payload.SubKey(i) != sub) continue;
            const uint8_t* items = payload.Items(i);
            for (int j = 0; j < payload.ItemCount(i); ++j)
                sum += uint64_t(items[3 * j]) * (sub + 1);
        }
    }
    return sum;
}

void BM_StoreFillViews(benchmark::State& state) {
    TrafficData& d = Data();
    TrafficWorker worker(&d.folders, kMapId);
    if (!worker.Start()) Abort("no worker");
    int rounds = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new store, loaded while the clock is paused. It goes out of scope
        // within the iteration, so no store still refers to the worker when Stop is called.
        LoadedStore loaded(&worker);
        state.ResumeTiming();
        for (const Rect& view : d.views) {
            const std::vector<uint32_t> keys = d.KeysIn(view);
            rounds += FillView(loaded.store, view, keys);
            sum += StoreItems(loaded.store, keys);
        }
    }
    worker.Stop();
    benchmark::DoNotOptimize(sum);
    state.counters["rounds/view"] = double(rounds) / double(state.iterations() * kViews);
    state.SetItemsProcessed(state.iterations() * kViews);
}

void BM_DirectFillViews(benchmark::State& state) {
    TrafficData& d = Data();
    TrafficDetailFile detail;
    if (detail.Open("\\maps\\pol\\ti.1", kMapId) != 0) Abort("no detail file");
    std::map<uint32_t, std::vector<uint8_t>> read;
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const Rect& view : d.views) {
            read.clear();
            const std::vector<uint32_t> keys = d.KeysIn(view);
            for (uint32_t key : keys) {
                uint32_t offset = 0;
                uint16_t n = 0;
                // Find supplies the offset and length that Read needs; the short circuit keeps
                // Read from running when Find fails.
                if (!detail.Find(TrafficObjectId::Pattern(key, kArea, kClass, 1), offset, n) ||
                    !detail.Read(offset, n, read[key])) {
                    Abort("direct read failed");
                }
            }
            sum += MapItems(read, keys);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kViews);
}

// GetItems over one filled view, and the map scan of the same payloads.
struct FilledView {
    // Declared before the store that points to it, so it is destroyed after the store.
    TrafficWorker worker{&Data().folders, kMapId};
    std::unique_ptr<LoadedStore> loaded;
    std::vector<uint32_t> keys;
    FilledView() {
        if (!worker.Start()) Abort("no worker");
        loaded = std::make_unique<LoadedStore>(&worker);
        keys = Data().KeysIn(Data().views[0]);
        FillView(loaded->store, Data().views[0], keys);
        if (StoreItems(loaded->store, keys) != MapItems(Data().payloads, keys)) {
            Abort("item answers differ");
        }
    }
};

void BM_StoreGetItems(benchmark::State& state) {
    // Static because the library may call this function several times while choosing an iteration
    // count; the view is filled and checked only once.
    static FilledView view;
    uint64_t sum = 0;
    for (auto _ : state) sum += StoreItems(view.loaded->store, view.keys);
    benchmark::DoNotOptimize(sum);
    // Counts lookups, 16 per key, including those that find nothing.
    state.SetItemsProcessed(state.iterations() * int64_t(view.keys.size()) * 16);
}

void BM_MapGetItems(benchmark::State& state) {
    const std::vector<uint32_t> keys = Data().KeysIn(Data().views[0]);
    uint64_t sum = 0;
    for (auto _ : state) sum += MapItems(Data().payloads, keys);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()) * 16);
}

BENCHMARK(BM_StoreQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScanQuery)->Unit(benchmark::kMicrosecond);
// Wall time is used because the worker thread's share would be missing from the main thread's CPU
// time. It also adds the "/real_time" suffix that main needs to look up this result.
BENCHMARK(BM_StoreFillViews)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DirectFillViews)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreGetItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapGetItems)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    CheckQueries();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_StoreQuery", "BM_PlainScanQuery");
    reporter.PrintRatio("BM_StoreFillViews/real_time", "BM_DirectFillViews");
    reporter.PrintRatio("BM_StoreGetItems", "BM_MapGetItems");
    benchmark::Shutdown();
    return 0;
}
