/*
 * Turns the vehicle's route position into two lists of lane words for the listeners. Update drives
 * it: it places a cursor on the route and, for a panel, steps forward until ComputeLanes yields
 * lanes. ComputeLanes takes the element's record from LookupLanes, finds the connection the route
 * follows, and asks the recursive ComputeLaneFlags which lanes stay useful further on. Between
 * updates path_ and saved_ hold the connector elements and the lanes shown before them, while
 * last_ filters out repeated positions. A navigator event must set the state first, as Update does
 * nothing before that.
 */
#include "navigation/RoadLookAhead.h"

#include <algorithm>
#include <memory>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "navigation/NavigationController.h"
#include "navigation/RouteProgress.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kStateSimulation = 7;
constexpr int32_t kStateGuidance = 8;
constexpr uint16_t kRecommended = 0x1;
constexpr uint16_t kSideBits = 0xE;

std::optional<uint32_t> ElementOf(const ObjectCursor& cursor) {
    const RouteSegment* segment = cursor.CurrentMapObject();
    if (!cursor.IsValid() || segment == nullptr) return std::nullopt;
    return uint32_t(segment->GetEdgeId());
}

// Whether the route takes the connection from the cursor's element: its
// path, then its target, are the next elements. `at` then stands on the
// target.
bool Follows(const ObjectCursor& cursor, const LookAheadEntry& connection, ObjectCursor& at) {
    at = cursor;
    at.Next();
    for (uint32_t element : connection.refs) {
        // Past the route's end ElementOf gives no value, which equals no element number, so a
        // route that stops within the connection does not count as following it.
        if (ElementOf(at) != element) return false;
        at.Next();
    }
    return ElementOf(at) == connection.ref;
}

int BranchCount(const ObjectCursor& cursor) {
    std::vector<std::unique_ptr<RouteSegment>> branches;
    if (cursor.QueryCurrent(branches) == 0) return 0;
    return int(branches.size());
}

// The lane of a mapping byte on this element (high nibble) and the lane it
// leads to (low nibble), both from 0; -1 for a nibble of 0.
int FromLane(uint8_t mapping) { return (mapping >> 4) - 1; }
// For example 0x21 leads from lane 1 to lane 0, while 0x20 starts on lane 1 but names no target,
// so Passes rejects it once a flag is set.
int ToLane(uint8_t mapping) { return (mapping & 0xF) - 1; }

// Whether a mapping passes the look-ahead filter: with any flag set only
// mappings into a flagged lane do.
bool Passes(uint8_t mapping, const std::vector<bool>& flags, bool any) {
    // Without a flag nothing is known about the lanes further on, and filtering would drop every
    // mapping.
    if (!any) return true;
    const int to = ToLane(mapping);
    return to >= 0 && size_t(to) < flags.size() && flags[size_t(to)];
}

bool AnySet(const std::vector<bool>& flags) {
    return std::find(flags.begin(), flags.end(), true) != flags.end();
}

CursorPosition LookAheadCursor(const RoutePosition& p) { return {p.part, p.leg, p.segment}; }

}  // namespace

RoadLookAhead::RoadLookAhead(SettingsStore& settings, NavigationController* controller,
                             const MapFolderSet* folders)
    : settings_(settings),
      controller_(controller),
      lanes_(LookAheadDataHandle::Create(folders)),
      mode_(settings.GetInt(SettingSection::Navigation, SettingKey::ShowLaneAssistant)),
      enabled_(settings.GetInt(SettingSection::Route, SettingKey::RouteVehicle) == 0) {}

bool RoadLookAhead::AddLaneListener(LaneListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return false;
    listeners_.push_back(listener);
    return true;
}

void RoadLookAhead::RemoveLaneListener(LaneListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void RoadLookAhead::OnGpsPosition(GpsReceiver& /*receiver*/) {
    if (controller_ == nullptr) return;
    NaviInfoModel* info = controller_->GetNaviInfo();
    Update(controller_->GetRoute(), controller_->GetRoadInfo(),
           info == nullptr ? nullptr : &info->Progress());
}

void RoadLookAhead::OnNaviEvent(Navigator& /*controller*/, int32_t event) {
    enabled_ = settings_.GetInt(SettingSection::Route, SettingKey::RouteVehicle) == 0;
    state_ = event;
    // Otherwise an unchanged position would make the next Update return early and leave the panels
    // cleared below empty.
    last_ = CursorPosition::Invalid();
    SendLanes({}, 0);
    SendLanes({}, 1);
}

void RoadLookAhead::OnSectionChanged(SettingsStore& store, int32_t section) {
    if (section != SettingSection::Navigation) return;
    const int32_t mode = store.GetInt(SettingSection::Navigation, SettingKey::ShowLaneAssistant);
    if (mode == mode_) return;
    mode_ = mode;
    SendMode();
}

void RoadLookAhead::Suspend() { lanes_.Close(); }

void RoadLookAhead::Resume() { lanes_.Reload(); }

std::vector<std::pair<uint32_t, uint32_t>> RoadLookAhead::CachedKeys() const {
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (const auto& [key, entry] : cache_) keys.push_back(key);
    return keys;
}

void RoadLookAhead::SendLanes(const std::vector<uint16_t>& lanes, int panel) {
    for (LaneListener* listener : listeners_) listener->OnLanes(lanes, panel);
}

void RoadLookAhead::SendMode() {
    for (LaneListener* listener : listeners_) listener->OnLaneMode(mode_);
}

bool RoadLookAhead::InPath(const ObjectCursor& cursor) const {
    const std::optional<uint32_t> element = ElementOf(cursor);
    return element && std::find(path_.begin(), path_.end(), *element) != path_.end();
}

uint32_t RoadLookAhead::AreaOf(const ObjectCursor& cursor) const {
    // A road's map object id carries the number of its area (the container
    // it was read from) in bits 32..37, the number its area's lane file is
    // kept under. An element whose road cannot be read has no area (0, the
    // area without lanes).
    const RoadAttributes* road = cursor.CurrentRoadRecord();
    return road == nullptr ? 0 : static_cast<uint32_t>(road->objectId >> 32 & 0x3F);
}

// Returns a copy, so a caller can go on using its record while deeper look-ups evict entries from
// the cache. Only records with lanes are cached; an element without them is read from the lane
// file again each time.
std::optional<LaneRecord> RoadLookAhead::LookupLanes(uint32_t element, uint32_t area) {
    // This comes before the cache, so with the lane file closed even cached elements give nothing.
    if (!lanes_.IsOpen()) return std::nullopt;
    const int64_t now = platform::CurrentClock().UtcMs();
    const auto key = std::make_pair(element, area);
    if (auto it = cache_.find(key); it != cache_.end()) {
        it->second.usedMs = now;
        return it->second.record;
    }
    LaneRecord record;
    if (lanes_.ReadRecord(element, area, record) != 0 || record.items.empty()) {
        return std::nullopt;
    }
    // A full cache first loses every entry unused for kCacheExpiryMs. If that frees nothing, the
    // least recently used one goes, so the insertion below never takes the cache past
    // kCacheEntries.
    if (cache_.size() >= kCacheEntries) {
        std::erase_if(cache_,
                      [now](const auto& e) { return e.second.usedMs + kCacheExpiryMs <= now; });
    }
    if (cache_.size() >= kCacheEntries) {
        cache_.erase(std::min_element(
            cache_.begin(), cache_.end(),
            [](const auto& a, const auto& b) { return a.second.usedMs < b.second.usedMs; }));
    }
    cache_[key] = {record, now};
    return record;
}

std::vector<bool> RoadLookAhead::ComputeLaneFlags(const ObjectCursor& cursor, int depth) {
    std::vector<bool> flags;
    if (depth <= 0) return flags;
    const std::optional<uint32_t> element = ElementOf(cursor);
    if (!element) return flags;
    const std::optional<LaneRecord> record = LookupLanes(*element, AreaOf(cursor));
    if (!record) return flags;
    flags.assign(record->items.size(), false);
    for (const LookAheadEntry& connection : record->entries) {
        ObjectCursor target;
        if (connection.nibbles.empty() || !Follows(cursor, connection, target)) continue;
        // The recursion ends at depth 0 with an empty list, which filters nothing. With further
        // flags {false, true}, mapping 0x12 (lane 0 to lane 1) flags lane 0, but 0x21 (lane 1 to
        // lane 0) flags nothing.
        const std::vector<bool> further = ComputeLaneFlags(target, depth - 1);
        const bool any = AnySet(further);
        for (uint8_t mapping : connection.nibbles) {
            const int lane = FromLane(mapping);
            if (!Passes(mapping, further, any) || lane < 0 || size_t(lane) >= flags.size())
                continue;
            flags[size_t(lane)] = true;
        }
    }
    return flags;
}

void RoadLookAhead::ComputeLanes(const ObjectCursor& cursor, std::vector<uint16_t>& lanes,
                                 std::vector<uint32_t>* path, bool lookAhead) {
    const std::optional<uint32_t> element = ElementOf(cursor);
    if (!element) return;
    lanes.clear();
    const std::optional<LaneRecord> record = LookupLanes(*element, AreaOf(cursor));
    if (!record) return;
    std::vector<uint16_t> words = record->items;
    for (const LookAheadEntry& connection : record->entries) {
        ObjectCursor target;
        if (connection.nibbles.empty() || !Follows(cursor, connection, target)) continue;
        // A direct connection has no connector elements and leaves the caller's path as it was.
        if (path != nullptr && !connection.refs.empty()) *path = connection.refs;
        std::vector<bool> further;
        if (lookAhead && target.IsValid()) further = ComputeLaneFlags(target, kFlagDepth);
        const bool any = AnySet(further);
        for (uint8_t mapping : connection.nibbles) {
            const int lane = FromLane(mapping);
            if (!Passes(mapping, further, any) || lane < 0 || size_t(lane) >= words.size())
                continue;
            words[size_t(lane)] |= kRecommended;
        }
    }
    const size_t count = words.size();
    // The stored count is capped at the number of words, which keeps both slices below within the
    // list.
    const size_t forward = std::min<size_t>(record->firstCount, count);
    if (cursor.CurrentDirection() == 1) {
        lanes.assign(words.begin(), words.begin() + std::ptrdiff_t(forward));
    } else {
        // Against the stored direction the opposite lanes are drawn from the
        // last one, each with the marking stored with its neighbour.
        for (size_t k = count; k-- > forward;) {
            const uint16_t word = words[k];
            lanes.push_back(k == 0 ? uint16_t(word & 0xFFF1)
                                   : uint16_t((word & ~kSideBits) | (words[k - 1] & kSideBits)));
        }
    }
    // The second pass runs without look-ahead, so it cannot recurse again. It gets no path pointer
    // because the first pass has already stored the path.
    if (lookAhead && std::none_of(lanes.begin(), lanes.end(),
                                  [](uint16_t w) { return (w & kRecommended) != 0; })) {
        ComputeLanes(cursor, lanes, nullptr, false);
    }
}

void RoadLookAhead::Update(Route* route, RoadAttributeCache* roads, const RouteProgress* progress) {
    if (!enabled_ || (state_ != kStateSimulation && state_ != kStateGuidance)) return;
    // The listeners learn the mode once, with the first update that gets this far; later changes
    // reach them through OnSectionChanged.
    if (announce_) {
        SendMode();
        announce_ = false;
    }
    if (mode_ == 0) {
        SendLanes({}, 0);
        SendLanes({}, 1);
        return;
    }
    if (route == nullptr || progress == nullptr) return;
    const CursorPosition position = LookAheadCursor(progress->position);
    // Further fixes on the same segment send nothing, so the listeners keep the lists they have.
    if (position == last_) return;
    last_ = position;
    ObjectCursor cursor;
    cursor.Init(route, roads);
    cursor.Seek(position);
    const bool onPath = InPath(cursor);
    if (!onPath) {
        path_.clear();
        saved_.clear();
    }
    // Without a valid next maneuver the start of the route stands in for it.
    const CursorPosition maneuver =
        progress->nextValid != 0 ? LookAheadCursor(progress->next.maneuver) : CursorPosition{0, 0, 0};
    bool passed = false;
    std::vector<uint16_t> panels[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<uint16_t>& lanes = panels[i];
        if (i == 1 && mode_ == 1) {
            SendLanes(lanes, 1);
            continue;
        }
        // Once set, this holds for the rest of the update, so the second panel also knows that the
        // walk went beyond the maneuver.
        passed = passed || cursor.Position() > maneuver;
        if (i == 1 && panels[0].empty() && passed) {
            SendLanes(lanes, 1);
            continue;
        }
        // The path is recorded only for the first panel and only while the vehicle is off it; on
        // the path, the InPath tests below need it unchanged.
        std::vector<uint32_t>* path = (i == 0 && !onPath) ? &path_ : nullptr;
        ComputeLanes(cursor, lanes, path, true);
        if (lanes.empty()) {
            if (cursor.IsValid() && i == 0 && !onPath && BranchCount(cursor) >= 3) {
                // A junction without lane data: nothing to show before it.
                SendLanes(lanes, 0);
                // The second panel then starts its search behind the junction.
                cursor.Next();
                continue;
            }
            int32_t budget = kWalkBudget;
            int32_t elements = kWalkElements;
            while (budget >= 0 && lanes.empty()) {
                cursor.Next();
                if (!cursor.IsValid()) break;
                // On the connector path the first panel must not take lanes from beyond it, so the
                // walk steps back onto the path.
                if (i == 0 && onPath && !InPath(cursor)) {
                    cursor.Prev();
                    break;
                }
                passed = passed || cursor.Position() > maneuver;
                if (i == 1 && panels[0].empty() && passed) {
                    cursor.Prev();
                    break;
                }
                // The starting element costs nothing. With lengths 120 and 90 the budget of 200
                // falls to 80 and then to -10, so the cursor goes back to the element of length
                // 120.
                budget -= cursor.CurrentMapObject()->GetLength();
                if (budget < 0) {
                    cursor.Prev();
                    break;
                }
                ComputeLanes(cursor, lanes, path, true);
                if (i == 0 && BranchCount(cursor) >= 3) break;
                // The counter starts at 3 and breaks the loop at -1, so at most four elements are
                // examined after the starting one.
                if (--elements < 0) break;
            }
        }
        if (i == 0 && !onPath) {
            saved_ = lanes;
        } else if (!InPath(cursor)) {
            // The walk ended off the connector path, so the first panel repeats the lanes saved on
            // the approach; a second panel keeps its own.
            if (i == 0) lanes = saved_;
        } else if (i == 0 && lanes.empty()) {
            lanes = saved_;
        } else {
            // On the connector a lane stays recommended only if it was so on the approach too, and
            // keeps just the arrows common to both. Lanes 0x33 with saved 0x15 give 0x13: side
            // bits 0x2 from the current word, the shared arrow bit 0x10 and the recommended bit.
            // Lanes beyond the saved list are left as computed.
            for (size_t j = 0; j < std::min(saved_.size(), lanes.size()); ++j) {
                if ((lanes[j] & kRecommended) != 0 && (saved_[j] & kRecommended) != 0) {
                    lanes[j] = uint16_t((lanes[j] & kSideBits) | (saved_[j] & lanes[j] & 0xFFF0) |
                                        kRecommended);
                } else {
                    lanes[j] = uint16_t(lanes[j] & ~kRecommended);
                }
            }
        }
        SendLanes(lanes, i);
        // Moves past the element just shown, so that the second panel does not find the same lanes
        // again.
        cursor.Next();
    }
}
