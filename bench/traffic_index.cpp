// The traffic spatial index of a road event file of 10 000 events beside
// boost::geometry::index::rtree (quadratic split, in memory) over the same
// points, and payload jobs through the traffic worker beside the same
// lookups made directly on one thread. Both sides answer alike before
// anything is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "base/File.h"
#include "base/SlotCache.h"
#include "bench/BenchDeviceRoot.h"
#include "mapdata/MapFolderSet.h"
#include "routing/TrafficDetailFile.h"
#include "routing/TrafficFiles.h"
#include "routing/TrafficSpatialIndex.h"
#include "routing/TrafficWorker.h"
#include "tools/TrafficFileWriter.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BoostPoint = bg::model::point<int32_t, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;
using BoostValue = std::pair<BoostBox, uint32_t>;
using BoostTree = bgi::rtree<BoostValue, bgi::quadratic<16>>;

// Compares two ways of finding events in a rectangle and two ways of fetching payloads. EventIndex
// writes an event file, opens our index on it, fills a Boost tree with the same points and aborts
// if any query is answered differently. PayloadSet writes a detail file and a list of ids, which
// one benchmark sends through TrafficWorker in batches and the other looks up directly. Both data
// sets are built on first use and shared by their pair of benchmarks, so building them stays out
// of the timed loops.
constexpr int kEvents = 10000;
constexpr int kSpan = 1000000;     // about 10 degrees in map units
constexpr int kQuerySide = 30000;  // a screen of some 30 km
constexpr int kQueries = 1000;
constexpr uint32_t kMapId = 0x00C0DE00;
constexpr int kPayloads = 2000;
constexpr int kPayloadJobs = 1000;
// Jobs posted before the results are taken, as the store takes them at each
// pattern request: small enough to stay within the worker's payload budget.
constexpr size_t kBatch = 100;

// Search callback that keeps only the reference. The user pointer must be a std::vector<uint32_t>,
// as in the Search calls below; it is not cleared here, so callers start with an empty one.
void Collect(const Rect&, uint32_t reference, uint32_t, int, int, void* user) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(reference);
}

// The cache must be declared before the index, which is constructed with it. The file also
// outlives the index, since members are destroyed in reverse order.
struct EventIndex {
    BenchDeviceRoot root;
    File file;
    SlotCache cache{51200, 512};
    TrafficSpatialIndex index{cache};
    BoostTree boost;
    std::vector<Rect> queries;

    EventIndex() {
        std::mt19937 rng(163);
        std::uniform_int_distribution<int> pos(0, kSpan);
        EventFileContents contents;
        contents.mapId = kMapId;
        std::vector<BoostValue> values;
        for (int i = 0; i < kEvents; ++i) {
            TrafficEvent e;
            e.record.x = pos(rng);
            e.record.y = pos(rng);
            // Each third event has type 1, the others 9 to 12: event 4 gets 9, event 5 gets 10 and
            // event 6 gets 1.
            e.record.type = uint8_t(i % 3 == 0 ? 1 : 9 + i % 4);
            contents.events.push_back(e);
            const BoostPoint p(e.record.x, e.record.y);
            // Has to equal the reference that our index reports for event i, or the comparison
            // below fails: 48 for event 0, 96 for event 1.
            values.push_back({BoostBox(p, p), uint32_t(48 + 48 * i)});
        }
        boost = BoostTree(values.begin(), values.end());
        const auto bytes = WriteEventFile(contents);
        if (WriteWholeFile("\\tj.1", bytes.data(), bytes.size()) != File::kOk) std::abort();
        EventHeader header;
        // Comes before index.Open, which needs both the file passed here and eventsEnd from the
        // header.
        if (CheckEventHeader("\\tj.1", kMapId, header, file) != 0) std::abort();
        if (index.Open(&file, header.eventsEnd, 1, TrafficObjectId::kEventClass) != 0) std::abort();
        for (int i = 0; i < kQueries; ++i) {
            const int x = pos(rng), y = pos(rng);
            // Not clipped at kSpan: x of 990000 gives a right edge of 1020000. A query well inside
            // covers 0.03 by 0.03 of the area, so about 9 of the 10000 events fall in it.
            queries.push_back(Rect{x, y, x + kQuerySide, y + kQuerySide});
        }
        for (const Rect& q : queries) {
            std::vector<uint32_t> ours, theirs;
            // The Boost side does not look at event types, so this mask with all bits set must let
            // each type through for the answers to match.
            index.Search(q, ~0u, Collect, &ours);
            // intersects counts points lying on the edge of the box, and our search has to do the
            // same to agree.
            for (auto it = boost.qbegin(bgi::intersects(BoostBox({q.x0, q.y0}, {q.x1, q.y1})));
                 it != boost.qend(); ++it) {
                theirs.push_back(it->second);
            }
            // The two trees report hits in different orders, so only the sorted lists can be
            // compared.
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            if (ours != theirs) {
                std::fprintf(stderr, "answers differ\n");
                std::abort();
            }
        }
    }
};

EventIndex& Shared() {
    static EventIndex data;
    return data;
}

void BM_TrafficIndexSearch(benchmark::State& state) {
    EventIndex& d = Shared();
    std::vector<uint32_t> hits;
    int pages = 0;
    for (auto _ : state) {
        for (const Rect& q : d.queries) {
            // Clearing keeps the capacity, so after the first few queries the vector hardly
            // allocates.
            hits.clear();
            d.index.Search(q, ~0u, Collect, &hits);
            // Read after each search and summed, then divided by the number of searches to give
            // the mean.
            pages += d.index.PagesVisited();
        }
    }
    benchmark::DoNotOptimize(hits.data());
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["pages/search"] = double(pages) / double(state.iterations() * kQueries);
}

void BM_BoostRtreeSearch(benchmark::State& state) {
    EventIndex& d = Shared();
    std::vector<uint32_t> hits;
    for (auto _ : state) {
        for (const Rect& q : d.queries) {
            hits.clear();
            for (auto it = d.boost.qbegin(bgi::intersects(BoostBox({q.x0, q.y0}, {q.x1, q.y1})));
                 it != d.boost.qend(); ++it) {
                hits.push_back(it->second);
            }
        }
    }
    benchmark::DoNotOptimize(hits.data());
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// A map set with one area whose detail file holds kPayloads payloads.
struct PayloadSet {
    BenchDeviceRoot root;
    MapFolderSet folders;
    std::vector<TrafficObjectId> ids;

    PayloadSet() {
        platform::CreateDirectory("\\maps");
        platform::CreateDirectory("\\maps\\pol");
        DetailFileContents contents;
        contents.mapId = kMapId;
        contents.levels = 3;
        contents.classes = {1, 4};
        std::mt19937 rng(164);
        for (int i = 0; i < kPayloads; ++i) {
            std::vector<std::array<uint8_t, 3>> items(1 + rng() % 20, {1, 2, 3});
            // The first part of the key is a position in classes, the second a level from 1 to 3.
            // Payload 5 goes under {1, 3}, that is class 4 and level 3.
            contents.payloads[{int(i % 2), 1 + int(i % 3)}][uint32_t(i)] =
                EncodeTrafficPayload({{0, items}, {7, items}});
        }
        const auto bytes = WriteDetailFile(contents);
        if (WriteWholeFile("\\maps\\pol\\ti.1", bytes.data(), bytes.size()) != File::kOk) {
            std::abort();
        }
        folders.Scan("\\maps");
        for (int i = 0; i < kPayloadJobs; ++i) {
            const int key = int(rng() % kPayloads);
            // Has to mirror the way payloads were filed above: key 5 asks for class 4 and level 3.
            // A different rule here would make the lookups miss. Keys may repeat.
            ids.push_back(TrafficObjectId::Pattern(uint32_t(key), 1, key % 2 ? 4 : 1, 1 + key % 3));
        }
    }
};

PayloadSet& SharedPayloads() {
    static PayloadSet data;
    return data;
}

// The worker is started before the timed loop and stopped after it, so only posting, waiting and
// collecting are measured.
void BM_TrafficWorkerPayloadJobs(benchmark::State& state) {
    PayloadSet& d = SharedPayloads();
    TrafficWorker worker(&d.folders, kMapId);
    if (!worker.Start()) std::abort();
    std::vector<TrafficJob> done;
    size_t found = 0;
    for (auto _ : state) {
        done.clear();
        for (size_t first = 0; first < d.ids.size(); first += kBatch) {
            for (size_t i = first; i < std::min(d.ids.size(), first + kBatch); ++i) {
                TrafficJob job;
                job.idLo = d.ids[i].lo;
                job.idHi = d.ids[i].hi;
                worker.PostJob(job);
            }
            // A running total, because done collects the results of all batches in an iteration:
            // 100 after the first batch, 200 after the second.
            const size_t want = std::min(d.ids.size(), first + kBatch);
            // Keeps a lost job from hanging the benchmark. When the time runs out, done stays
            // short, and the count of good jobs then reports the failure.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (done.size() < want && std::chrono::steady_clock::now() < deadline) {
                worker.TakeFinished(done);
                std::this_thread::yield();
            }
        }
        // Starts again at each iteration, so the check after the loop judges the last one.
        found = 0;
        for (const auto& job : done) found += job.status == 0;
    }
    worker.Stop();
    if (found != d.ids.size()) state.SkipWithError("payload jobs failed");
    state.SetItemsProcessed(state.iterations() * kPayloadJobs);
}

void BM_DirectPayloadReads(benchmark::State& state) {
    PayloadSet& d = SharedPayloads();
    TrafficDetailFile detail;
    if (detail.Open("\\maps\\pol\\ti.1", kMapId) != 0) std::abort();
    std::vector<uint8_t> payload;
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& id : d.ids) {
            uint32_t offset = 0;
            uint16_t n = 0;
            // Read runs only if Find succeeded, since it needs the offset and size that Find fills
            // in. The result adds 1 for a payload found and read, otherwise 0.
            found += detail.Find(id, offset, n) && detail.Read(offset, n, payload);
        }
    }
    if (found != d.ids.size()) state.SkipWithError("payload reads failed");
    state.SetItemsProcessed(state.iterations() * kPayloadJobs);
}

BENCHMARK(BM_TrafficIndexSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoostRtreeSearch)->Unit(benchmark::kMicrosecond);
// The worker does its part on another thread, which the CPU time of this one would not show.
// UseRealTime also adds "/real_time" to the benchmark's name, and main needs that suffix to find
// the result.
BENCHMARK(BM_TrafficWorkerPayloadJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DirectPayloadReads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TrafficIndexSearch", "BM_BoostRtreeSearch");
    reporter.PrintRatio("BM_TrafficWorkerPayloadJobs/real_time", "BM_DirectPayloadReads");
    benchmark::Shutdown();
    return 0;
}
