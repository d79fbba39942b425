// The kilometre posts of the open map for the current-road display: asks the
// map manager's kilometre-post finder of the map set open at the time of
// each call, so it follows map set changes and storage card removals. UI
// thread only.
#pragma once

#include <cstdint>

#include "gps/GpsReceiver.h"

class MapManager;

class MapKilometrePosts : public KilometrePostLookup {
public:
    // The manager must outlive the lookup.
    explicit MapKilometrePosts(MapManager& maps) : maps_(maps) {}

    // False without an open map set with a finder, or when the finder has no
    // post for the place.
    bool Lookup(int64_t roadId, int32_t distanceAlongM, int32_t& value) override;

private:
    MapManager& maps_;
};
