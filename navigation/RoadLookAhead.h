// The lanes of the road ahead for the map screen's lane display. On every
// GPS position, while guidance runs (navigator event 7 or 8) for a car
// (RouteVehicle 0) with ShowLaneAssistant on, it walks the route from the
// vehicle's element, looks up the lane data of the elements it passes, marks
// the lanes that lead along the route (looking up to three elements further
// to prefer lanes still usable after the junction) and hands up to two lane
// lists (panels: the next point with lane data and the one after it) to its
// lane listeners.
//
// While the vehicle drives along the connector path that belongs to the
// lanes of panel 0, panel 0 keeps the lanes saved when it approached, so the
// display does not jump inside a junction.
//
// Missing lane data, a missing lane file, no route or no progress never give
// an error: the panels simply get empty lists (or keep theirs when the
// update stops early). Listeners are not owned. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/SettingsObserver.h"
#include "gps/NaviListener.h"
#include "mapdata/LookAheadDataHandle.h"
#include "mapdata/ObjectCursor.h"
#include "mapscreen/GpsListeners.h"
#include "mapscreen/LaneListener.h"

class MapFolderSet;
class NavigationController;
class RouteProgress;
class SettingsStore;

// The lanes of one road element: `words` (bits 4..15 arrow, 1..3 side code,
// bit 0 recommended) for travel along the stored direction first
// (`forward` of them), then those for the opposite direction; connections
// to the elements reached from it with the lanes that lead there.
using LaneRecord = LookAheadRecord;

class RoadLookAhead : public GpsListener, public NaviListener, public SettingsObserver {
public:
    static constexpr size_t kCacheEntries = 20;
    static constexpr int64_t kCacheExpiryMs = 600 * 1000;
    static constexpr int32_t kWalkBudget = 200;
    static constexpr int32_t kWalkElements = 3;
    static constexpr int kFlagDepth = 3;

    // Reads the mode and the vehicle from the settings and opens the lane
    // data of the folder set (null: no lane data). The settings and the
    // controller (may be null: then positions do nothing) are borrowed.
    RoadLookAhead(SettingsStore& settings, NavigationController* controller,
                  const MapFolderSet* folders);
    RoadLookAhead(const RoadLookAhead&) = delete;
    RoadLookAhead& operator=(const RoadLookAhead&) = delete;

    // True when the listener was not registered yet.
    bool AddLaneListener(LaneListener* listener);
    void RemoveLaneListener(LaneListener* listener);

    // The controller's route, road cache and progress go to Update.
    void OnGpsPosition(GpsReceiver& receiver) override;
    // Takes the vehicle setting, remembers the event, forgets the last
    // position and clears both panels.
    void OnNaviEvent(Navigator& controller, int32_t event) override;
    // Section 2 only: a changed ShowLaneAssistant is told to every listener.
    void OnSectionChanged(SettingsStore& store, int32_t section) override;

    // Closes the lane file while the storage card is away, and reopens it.
    void Suspend();
    void Resume();

    // One update for the vehicle at progress.position on route (see the
    // header paragraph). Any of the three may be null: nothing is sent then.
    void Update(Route* route, RoadAttributeCache* roads, const RouteProgress* progress);

    // The lanes of the cursor's element in driving order, with bit 0 set on
    // the lanes of a connection the route follows. `path` (may be null)
    // receives the connector path of such a connection; with `lookAhead` the
    // lanes are filtered by the lanes usable after the connection, and
    // shown unfiltered when that leaves none. An invalid cursor leaves
    // `lanes` untouched; no lane data leaves it empty.
    void ComputeLanes(const ObjectCursor& cursor, std::vector<uint16_t>& lanes,
                      std::vector<uint32_t>* path, bool lookAhead);
    // One flag per lane of the cursor's element: the lane leads along the
    // route into a lane that (looking depth - 1 further) does too. Empty for
    // depth <= 0 or an element without lane data.
    std::vector<bool> ComputeLaneFlags(const ObjectCursor& cursor, int depth);
    // The lane data of an element, from the cache or the lane file; none
    // without lane file, without a record or for a record without lanes.
    std::optional<LaneRecord> LookupLanes(uint32_t element, uint32_t area);

    // Forgets every cached lane record: the next look-ups read the lane file.
    void ClearLaneCache() { cache_.clear(); }

    // For tests.
    int Mode() const { return mode_; }
    const std::vector<uint32_t>& PathMemory() const { return path_; }
    const std::vector<uint16_t>& SavedLanes() const { return saved_; }
    std::vector<std::pair<uint32_t, uint32_t>> CachedKeys() const;

private:
    struct CacheEntry {
        LaneRecord record;
        int64_t usedMs = 0;
    };

    void SendLanes(const std::vector<uint16_t>& lanes, int panel);
    void SendMode();
    bool InPath(const ObjectCursor& cursor) const;
    uint32_t AreaOf(const ObjectCursor& cursor) const;

    SettingsStore& settings_;
    NavigationController* controller_;
    LookAheadDataHandle lanes_;
    std::vector<LaneListener*> listeners_;
    int32_t state_ = 0;
    std::map<std::pair<uint32_t, uint32_t>, CacheEntry> cache_;
    std::vector<uint32_t> path_;
    std::vector<uint16_t> saved_;
    CursorPosition last_ = CursorPosition::Invalid();
    int32_t mode_ = 0;
    bool enabled_ = false;
    bool announce_ = true;
};
