// Fuzz target of the user event file "tj.usr": the input is the file. It is
// opened as the program opens it; a file refused must be left as it was,
// and then be moved aside (never lost) when the store starts a new one. An
// accepted file is used: every slot read, the date moved over its events,
// each event read, re-dated and re-typed, an event added and deleted, and
// the closures it published must all be withdrawn again by closing.
// fuzz-max-len: 32768
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/File.h"
#include "platform/files.h"
#include "routing/BlockedRoadMap.h"
#include "routing/UserTrafficStore.h"
#include "tools/TrafficFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "addins";

std::string ReadBack(const std::string& path) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) std::abort();
    std::string bytes(file.GetSize(), '\0');
    if (!bytes.empty() && file.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) {
        std::abort();
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("tj.usr", data, size, kFolder);
    const std::string moved = path + ".damaged";
    platform::DeleteFile(moved);
    platform::DeleteFile(path + "1");
    const std::string input(data, data + size);
    TrafficSharedTable table;
    UserTrafficStore store(std::string("\\") + kFolder, 8, BlockedRoadMap(table));
    if (store.Open(false) != 0) {
        store.Close();
        if (ReadBack(path) != input) std::abort();
        std::string movedTo;
        if (store.OpenOrReplace(&movedTo) != 0) return 0;
        if (movedTo != moved || ReadBack(moved) != input) std::abort();
    }
    UserEventRecord record;
    RoadStateEntry road;
    for (uint32_t i = 0; i < store.Capacity() && i < 300; ++i) {
        store.ReadSlot(UserTrafficStore::kFirstSlot + i * UserTrafficStore::kSlotBytes, record,
                       road);
    }
    store.SetDate(TrafficDate{26, 6, 1, 12});
    for (uint32_t i = 0; i < store.Capacity() && i < 300; ++i) {
        const TrafficObjectId id =
            TrafficObjectId::User(UserTrafficStore::kFirstSlot + i * UserTrafficStore::kSlotBytes);
        TrafficEventRecord event;
        int area = 0;
        store.GetEvent(id, event, road, area);
        store.SetEventType(id, uint8_t(i % 3 == 0 ? 1 : 9), 0, 0);
        store.SetEventDate(id, TrafficDate{26, 6, uint8_t(2 + i % 3), 0}, i % 2 == 0);
    }
    store.SetDate(TrafficDate{26, 6, 3, 12});
    record.event.x = 100;
    record.event.y = 200;
    record.event.type = 1;
    if (store.AddEvent(record, RoadStateEntry{7, 0}) == 0) {
        store.DeleteEvent(TrafficObjectId::User(UserTrafficStore::kFirstSlot));
    }
    store.Close();
    BlockedRoadMap log(table);
    for (const auto& [key, mode] : log.Take()) {
        if (mode != BlockedRoadMap::kRemoved) std::abort();
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (uint32_t used : {0u, 1u, 8u}) {
        std::vector<UserEvent> events;
        for (uint32_t i = 0; i < used; ++i) {
            UserEvent e;
            e.record.x = int32_t(i * 1000);
            e.record.y = int32_t(i * 500);
            e.record.type = uint8_t(i % 2 ? 1 : 10);
            e.mapId = 0x5A5A5A00;
            e.area = 1;
            e.road = RoadStateEntry{i + 1, i % 3};
            events.push_back(e);
        }
        seeds.push_back(FuzzBytes(WriteUserEventFile(8, events)));
    }
    return seeds;
}
