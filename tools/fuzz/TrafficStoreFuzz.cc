// Fuzz target of the traffic store over an area's road event file "tj.1":
// the input is the file. The store loads it as the program does, then uses
// it: the date moved over its events, a query of everything, each record
// read, re-dated and deleted, a reload, and a close.
// fuzz-max-len: 32768
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectIdList.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficStore.h"
#include "tools/TrafficFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr uint32_t kMapId = 0x5A5A5A00;
constexpr int kMaxRecords = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("tj.1", data, size, "maps\\pol");
    MapFolderSet folders;
    folders.Scan("\\maps");
    TrafficSharedTable table;
    TrafficStore store(&folders, nullptr, BlockedRoadMap(table), kMapId);
    store.Load();
    store.SetDate(2026, 6, 1, 12);
    ObjectIdList hits;
    store.Query(Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, hits, nullptr, 0xFFFFFFFFu);
    for (int i = 0; i < kMaxRecords; ++i) {
        const TrafficObjectId id = TrafficObjectId::Event(48 + 48 * uint32_t(i), 1);
        TrafficEventRecord record;
        RoadStateEntry road;
        int area = 0;
        store.GetEvent(id.lo, id.hi, record, road, area);
        store.SetEventDate(id.lo, id.hi, TrafficDate{26, 6, uint8_t(1 + i % 4), 0}, i % 2 == 0);
        if (i % 3 == 0) store.DeleteEvent(id.lo, id.hi);
    }
    store.SetDate(2026, 6, 3, 0);
    store.Load();
    store.Query(Rect{0, 0, 1000, 1000}, hits, nullptr, 0xFFFFFFFFu);
    store.Close();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (int used : {0, 1, 6}) {
        EventFileContents contents;
        contents.area = 1;
        contents.mapId = kMapId;
        for (int i = 0; i < used; ++i) {
            TrafficEvent e;
            e.record.x = 100 * i;
            e.record.y = 50 * i;
            e.record.type = uint8_t(i % 2 ? 1 : 9);
            e.record.start = TrafficDate{26, 6, uint8_t(1 + i % 3), 0};
            e.record.end = TrafficDate{26, 6, uint8_t(2 + i % 3), 0};
            e.road = RoadStateEntry{uint32_t(i + 1), i % 2 ? uint32_t(i % 3) : 0x40000001u};
            contents.events.push_back(e);
        }
        contents.indexOptions.pageSize = 128;
        seeds.push_back(FuzzBytes(WriteEventFile(contents)));
    }
    return seeds;
}
