/*
 * Keeps at most one entry for each road and direction in the shared table: an opposite change
 * erases it, a repeated one leaves it alone. Take unpacks the keys for the blockade set, and the
 * date functions below work apart from the table.
 */
#include "routing/BlockedRoadMap.h"

namespace {

int64_t KeyOf(uint32_t road, uint32_t direction) {
    // Widened before the shift, which would otherwise push the road out of 32 bits. Road 5,
    // direction 1 gives 0x0000000500000001.
    return static_cast<int64_t>((uint64_t(road) << 32) | direction);
}

}  // namespace

void BlockedRoadMap::Add(uint32_t road, uint32_t direction) {
    const int64_t key = KeyOf(road, direction);
    auto it = table_->find(key);
    if (it != table_->end() && it->second == kRemoved) {
        table_->erase(it);
    } else if (it == table_->end()) {
        table_->emplace(key, kAdded);
    }
}

void BlockedRoadMap::Remove(uint32_t road, uint32_t direction) {
    const int64_t key = KeyOf(road, direction);
    auto it = table_->find(key);
    if (it != table_->end() && it->second == kAdded) {
        table_->erase(it);
    } else if (it == table_->end()) {
        table_->emplace(key, kRemoved);
    }
}

int BlockedRoadMap::StateOf(uint32_t road, uint32_t direction) const {
    auto it = table_->find(KeyOf(road, direction));
    return it == table_->end() ? -1 : static_cast<int>(it->second);
}

std::map<RoadKey, int> BlockedRoadMap::Take() {
    std::map<RoadKey, int> out;
    for (const auto& [key, state] : *table_) {
        // Back to unsigned, so that the shift brings in zeros for roads of 0x80000000 and above.
        const auto k = static_cast<uint64_t>(key);
        out[RoadKey{static_cast<uint32_t>(k >> 32), static_cast<uint32_t>(k)}] =
            static_cast<int>(state);
    }
    table_->clear();
    return out;
}

bool IsValidTrafficDate(const TrafficDate& d) {
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour <= 24;
}

int CompareTrafficDates(const TrafficDate& a, const TrafficDate& b) {
    const uint32_t x = uint32_t(a.year) << 24 | a.month << 16 | a.day << 8 | a.hour;
    const uint32_t y = uint32_t(b.year) << 24 | b.month << 16 | b.day << 8 | b.hour;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Both bounds are inclusive: an event from hour 8 to hour 10 has started at 8, still holds at 10
// and has expired at 11.
bool HasNotStarted(const TrafficDate& now, const TrafficEventRecord& r) {
    return IsValidTrafficDate(now) && CompareTrafficDates(now, r.start) < 0;
}

bool HasExpired(const TrafficDate& now, const TrafficEventRecord& r) {
    return IsValidTrafficDate(now) && CompareTrafficDates(r.end, now) < 0;
}
