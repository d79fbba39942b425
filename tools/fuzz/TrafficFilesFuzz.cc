// Fuzz target of the area traffic files: the first byte picks the kind
// (pattern "ti.2", detail "ti.1" or events "tj.1"), the rest is the file. It
// is checked as the program checks it; a file that passes is used: the
// pattern indexes and the event index searched, an event marked deleted,
// the road state table read, payloads looked up by every class and level.
// A check that fails must leave the file as it was.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/SlotCache.h"
#include "routing/TrafficDetailFile.h"
#include "routing/TrafficFiles.h"
#include "routing/TrafficSpatialIndex.h"
#include "tools/TrafficFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// The checks are given the same id that FuzzSeeds writes into its files, so the two uses must stay
// equal.
constexpr uint32_t kMapId = 0x5A5A5A00;
// Indexed by the first byte modulo 3, so the order must match both the branches on kind and the
// selector bytes that FuzzSeeds puts in front.
const char* const kNames[] = {"ti.2", "ti.1", "tj.1"};

// The tally is never tested; the callback is there so that a search has somewhere to deliver its
// hits.
void Count(const Rect&, uint32_t, uint32_t, int, int, void* user) { ++*static_cast<int*>(user); }

// Aborts when the file can't be opened or is read short, since the caller compares the result with
// the input and a partial read would look like a changed file.
std::string ReadBack(const std::string& path) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) std::abort();
    std::string bytes(file.GetSize(), '\0');
    if (!bytes.empty() && file.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) {
        std::abort();
    }
    return bytes;
}

// The first search spans the whole coordinate range with all mask bits set. The second narrows
// both: its box holds the corner of every seeded entry, as these are taken modulo 5000, and its
// mask keeps only bits 1 and 2.
void SearchAll(TrafficSpatialIndex& index) {
    int hits = 0;
    index.Search({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, ~0u, Count, &hits);
    index.Search({0, 0, 5000, 5000}, 0x6u, Count, &hits);
}

// The index table is read as one little-endian 32-bit offset per class and level: 2 classes of 2
// levels give four words, at indexTable + 0, 4, 8 and 12. The header's counts may promise more
// words than the file has, so a short read ends the loop. An offset where no index opens is passed
// over and the next one tried.
void UsePattern(File& file, const PatternHeader& h, SlotCache& cache) {
    TrafficSpatialIndex index(cache);
    for (uint32_t i = 0; i < uint32_t(h.classes) * h.levels; ++i) {
        uint8_t word[4];
        if (file.ReadAt(int64_t(h.indexTable) + 4 * i, word, 4) != 4) break;
        if (index.Open(&file, ReadLe32(word), int(h.area), int(i % 16)) == 0) SearchAll(index);
    }
}

// The event index is opened at eventsEnd, right behind the event records. The road state table is
// read whether or not that index opens.
void UseEvents(File& file, const EventHeader& h, SlotCache& cache) {
    TrafficSpatialIndex index(cache);
    if (index.Open(&file, h.eventsEnd, int(h.area), TrafficObjectId::kEventClass) == 0) {
        SearchAll(index);
        uint8_t record[TrafficEventRecord::kSize];
        // The first record sits at offset 48, and that offset is also the reference its index
        // entry is marked deleted by. Its own x and y go along as the position, and the second
        // search then runs over the index as changed.
        if (h.eventsEnd > EventHeader::kSize && file.ReadAt(48, record, 48) == 48) {
            const TrafficEventRecord r = TrafficEventRecord::Parse(record);
            index.MarkDeleted(48, r.x, r.y);
            SearchAll(index);
        }
    }
    uint8_t entry[kRoadStateBytes];
    // Stops at the last entry that fits whole in the file, and after 800 bytes of table at the
    // latest, so a large file can't make a run slow.
    for (uint64_t at = h.roadTable;
         at + kRoadStateBytes <= file.GetSize() && at < h.roadTable + 800; at += kRoadStateBytes) {
        if (file.ReadAt(int64_t(at), entry, kRoadStateBytes) != int(kRoadStateBytes)) break;
        RoadStateEntry::Parse(entry).BlocksRoad();
    }
}

// Opens the file anew by its path, so the caller closes its own handle first.
void UseDetail(const std::string& path) {
    TrafficDetailFile detail;
    if (detail.Open(path, kMapId) != 0) return;
    std::vector<uint8_t> payload;
    for (uint8_t c : std::vector<uint8_t>(detail.Classes())) {
        // The level bound is inclusive: a header with levels = 2 has 0, 1 and 2 looked up. The cap
        // at 7 keeps a large count from the header from stretching the run.
        for (int level = 0; level <= detail.Header().levels && level < 8; ++level) {
            // Mixes keys the seeds use with keys they don't: payload keys are i * 3 + 1, so 1 is
            // in every seed and 100 (i = 33) in the 60-entry one, while 0, 2, 5 and 9 are in none.
            for (uint32_t key : {0u, 1u, 2u, 5u, 9u, 100u, 0xFFFFFFu}) {
                uint32_t offset = 0;
                uint16_t n = 0;
                if (detail.Find(TrafficObjectId::Pattern(key, 1, c, level), offset, n)) {
                    detail.Read(offset, n, payload);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % 3;
    const std::string path = WriteFuzzFile(kNames[kind], data + 1, size - 1, "pol");
    SlotCache cache(51200, 512);
    File file;
    int rc = 0;
    if (kind == 0) {
        PatternHeader h;
        rc = CheckPatternHeader(path, kMapId, h, file);
        if (rc == 0) UsePattern(file, h, cache);
    } else if (kind == 1) {
        DetailHeader h;
        rc = CheckDetailHeader(path, kMapId, h, file);
        file.Close();
        if (rc == 0) UseDetail(path);
    } else {
        EventHeader h;
        rc = CheckEventHeader(path, kMapId, h, file);
        if (rc == 0) UseEvents(file, h, cache);
    }
    file.Close();
    // Only a refused file is compared, because UseEvents may mark an entry deleted in one that
    // passed. The handle is closed above before the file is read again.
    if (rc != 0 && ReadBack(path) != std::string(data + 1, data + size)) std::abort();
    return 0;
}

// Each of the three sizes yields one file of each kind, nine seeds in all.
std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (int n : {1, 12, 60}) {
        std::vector<TrafficIndexEntry> entries;
        std::map<uint32_t, std::vector<uint8_t>> payloads;
        EventFileContents events;
        events.mapId = kMapId;
        for (int i = 0; i < n; ++i) {
            // Multiplying by a prime and wrapping at 5000 scatters the boxes without randomness,
            // so the seeds are the same on every run: i = 1 gives x = 2919, y = 4729.
            const int32_t x = (i * 7919) % 5000, y = (i * 104729) % 5000;
            entries.push_back({Rect{x, y, x + 40, y + 10}, uint32_t(i * 3 + 1), uint32_t(i % 5)});
            // The key equals the reference of the pattern entry pushed above (i = 1 gives 4 in
            // both), so the pattern and detail seeds of one size describe the same elements.
            payloads[uint32_t(i * 3 + 1)] =
                EncodeTrafficPayload({{1, {{{uint8_t(i), 2, 3}}}}, {4, {{{4, 5, 6}}}}});
            TrafficEvent e;
            e.record.x = x;
            e.record.y = y;
            e.record.type = uint8_t(i % 2 ? 1 : 9);
            e.road = RoadStateEntry{uint32_t(i + 1), uint32_t(i % 4)};
            events.events.push_back(e);
        }
        PatternFileContents pattern;
        pattern.mapId = kMapId;
        pattern.levels = 2;
        pattern.classes = {2, 5};
        pattern.windows = {TrafficWindow{0, 40, {1, 1, 1, 1, 1, 2, 2}}};
        pattern.indexes[{1, 2}] = entries;
        // Only the 60-entry seed gets 128-byte pages, which spreads its index over more pages than
        // 512-byte ones would.
        pattern.indexOptions.pageSize = n > 12 ? 128 : 512;
        DetailFileContents detail;
        detail.mapId = kMapId;
        detail.levels = 2;
        detail.classes = {2, 5};
        detail.payloads[{1, 2}] = payloads;
        events.indexOptions.pageSize = n > 12 ? 128 : 512;
        // The selector is added as a char; a "\0" string literal would add nothing, as it ends at
        // its first zero byte.
        seeds.push_back('\0' + FuzzBytes(WritePatternFile(pattern)));
        seeds.push_back('\1' + FuzzBytes(WriteDetailFile(detail)));
        seeds.push_back('\2' + FuzzBytes(WriteEventFile(events)));
    }
    return seeds;
}
