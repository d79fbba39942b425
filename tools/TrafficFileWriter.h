// Writes the traffic files exactly as the readers in routing/ read them: the
// spatial index pages, the pattern file "ti.2", the detail file "ti.1", the
// road event file "tj.1" and the user event file "tj.usr". For tests, fuzz
// seeds and demo data; misuse throws std::invalid_argument.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "mapdata/Rect.h"
#include "routing/TrafficFiles.h"

// One leaf entry of a spatial index.
struct TrafficIndexEntry {
    Rect rect;
    uint32_t reference = 0;
    uint32_t value = 0;
};

struct TrafficIndexOptions {
    uint32_t pageSize = 512;
    // Entries per page; 0 takes as many as fit.
    uint32_t fanout = 0;
    // Leaf kind 1 (value is a kind number) or 2 (value is a kind mask).
    uint16_t leafKind = 1;
    // Keep the entries' order instead of sorting them into strips.
    bool keepOrder = false;
};

// The index placed at file offset `start`: the 60-byte header, zero padding
// up to the next multiple of the page size, then the pages, root first.
// Inner values are the OR of their subtree's kind masks.
std::vector<uint8_t> WriteTrafficIndex(const std::vector<TrafficIndexEntry>& entries,
                                       uint32_t start, const TrafficIndexOptions& options = {});

struct TrafficWindow {
    uint8_t firstSlot = 0;
    uint8_t endSlot = 0;
    std::array<uint8_t, 7> levels{};
};

struct PatternFileContents {
    uint32_t area = 1;
    uint32_t mapId = 0;
    uint8_t levels = 1;
    uint8_t slotMinutes = 15;
    std::vector<uint8_t> classes;
    std::vector<TrafficWindow> windows;
    // Entries of the index of class position q and level v (1..L), by (q, v).
    std::map<std::pair<int, int>, std::vector<TrafficIndexEntry>> indexes;
    TrafficIndexOptions indexOptions;
};
std::vector<uint8_t> WritePatternFile(const PatternFileContents& contents);

struct DetailFileContents {
    uint32_t area = 1;
    uint32_t mapId = 0;
    uint8_t levels = 1;
    std::vector<uint8_t> classes;
    // Payload bytes (without their length) by key, per (q, v).
    std::map<std::pair<int, int>, std::map<uint32_t, std::vector<uint8_t>>> payloads;
};
std::vector<uint8_t> WriteDetailFile(const DetailFileContents& contents);

// A payload directory: items (3 bytes each) by ascending sub-key.
std::vector<uint8_t> EncodeTrafficPayload(
    const std::map<uint8_t, std::vector<std::array<uint8_t, 3>>>& items);

struct TrafficEvent {
    TrafficEventRecord record;
    RoadStateEntry road;
};

struct EventFileContents {
    uint32_t area = 1;
    uint32_t mapId = 0;
    uint32_t dataVersion = 1;
    std::vector<TrafficEvent> events;
    TrafficIndexOptions indexOptions;
};
// Records from 48, the index over the events' points at E (kind = event
// type, reference = record offset), then the road state table.
std::vector<uint8_t> WriteEventFile(const EventFileContents& contents);
// A road event file of `area` with one closure at (100, 100) on road `road`
// (direction 1), in force from 2026 to 2030.
std::vector<uint8_t> WriteClosureEventFile(uint32_t area, uint32_t mapId, uint32_t version,
                                           uint32_t road);

struct UserEvent {
    TrafficEventRecord record;
    uint32_t mapId = 0;
    uint32_t area = 0;
    RoadStateEntry road;
};
// A user event file of `capacity` slots with the events in its first slots
// and the rest chained on the free list in order.
std::vector<uint8_t> WriteUserEventFile(uint32_t capacity, const std::vector<UserEvent>& events);
