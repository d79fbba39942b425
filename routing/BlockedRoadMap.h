// The road closures the traffic stores publish for routing, kept as a log of
// changes not yet taken rather than as the set of closed roads: an add and a
// remove of the same road and direction cancel each other, so a closure that
// came and went between two route calculations leaves nothing behind. The
// navigation controller takes the whole log before each calculation and
// hands it to the router's blockade set.
//
// The log lives in the traffic-jam layer's shared table (the layer owns it
// and empties it on Suspend); this class is the view both stores write it
// through. Key: road id in the high 32 bits, direction in the low ones;
// value kAdded or kRemoved.
//
// Also here: the date rules every traffic event follows.
//
// Threads: the UI thread only, like the table.
#pragma once

#include <cstdint>
#include <map>

#include "maprender/TrafficJamLayer.h"
#include "routing/BlockadeSet.h"
#include "routing/TrafficFiles.h"

class BlockedRoadMap {
public:
    static constexpr int kAdded = BlockadeSet::kAdded;
    static constexpr int kRemoved = BlockadeSet::kRemoved;

    // A view of `table` (not owned; it must outlive the view).
    explicit BlockedRoadMap(TrafficSharedTable& table) : table_(&table) {}

    // A pending remove of the key is cancelled; otherwise the key is logged
    // as added (a pending add stays).
    void Add(uint32_t road, uint32_t direction);
    // A pending add of the key is cancelled; otherwise the key is logged as
    // removed (a pending remove stays).
    void Remove(uint32_t road, uint32_t direction);
    // kAdded, kRemoved, or -1 when nothing is logged for the key.
    int StateOf(uint32_t road, uint32_t direction) const;
    size_t Size() const { return table_->size(); }
    // The whole log as the blockade set takes it (RoadKey{road, direction}
    // -> kAdded or kRemoved); the log is left empty.
    std::map<RoadKey, int> Take();

private:
    TrafficSharedTable* table_;
};

// Event dates against the current date. A date is valid when its month is
// 1..12, its day 1..31 and its hour 0..24; an invalid current date (the zero
// date a store starts with) makes no event pending or expired.
bool IsValidTrafficDate(const TrafficDate& d);
// -1, 0 or 1 comparing year, month, day and hour in that order.
int CompareTrafficDates(const TrafficDate& a, const TrafficDate& b);
bool HasNotStarted(const TrafficDate& now, const TrafficEventRecord& r);
bool HasExpired(const TrafficDate& now, const TrafficEventRecord& r);
