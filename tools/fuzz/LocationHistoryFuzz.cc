// Fuzz target of the location history text ("lochist.txt"): whatever the
// bytes, reading must not crash, and what is written of the entries read
// must read back as exactly those entries.
// fuzz-max-len: 16384
#include <cstdlib>
#include <string_view>
#include <vector>

#include "search/LocationHistory.h"
#include "tools/fuzz/PlaceSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<LocationHistoryEntry> entries;
    if (!LocationHistory::FromText(text, entries)) return 0;
    std::vector<LocationHistoryEntry> writable;
    for (const LocationHistoryEntry& e : entries) {
        if (e.IsWritable()) writable.push_back(e);
    }
    std::vector<LocationHistoryEntry> back;
    if (!LocationHistory::FromText(LocationHistory::ToText(entries, 0), back)) std::abort();
    // An empty text still reads as one empty entry.
    if (writable.empty()) writable.resize(1, LocationHistoryEntry::FromText(""));
    if (back != writable) std::abort();
    // The history itself takes them whatever they hold.
    LocationHistory history;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind != 0) history.Add(*it);
    }
    LocationHistory::ToText(history.Entries(), LocationHistory::kMaxTextBytes);
    return 0;
}

std::vector<std::string> FuzzSeeds() { return MakePlaceSeeds().history; }
