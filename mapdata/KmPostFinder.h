// What the map manager and the position display know of the kilometre-post
// finder of an opened map (made above, by the map rendering): it follows the
// settings, lets go of the map's layers while the storage card is away and
// takes them again afterwards, and answers the post of a place on a road.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/SettingsObserver.h"

// One answer: the post's value and the road number it was found for.
struct KmPostResult {
    int32_t value = 0;
    std::string road;
};

class KmPostFinder : public SettingsObserver {
public:
    // Appends at most one answer for the road object at `distanceM` metres
    // along it; nothing when no post belongs there. Always 0.
    virtual int FindPost(int64_t roadId, int32_t distanceM, std::vector<KmPostResult>& out) = 0;
    // Takes the map's layers (again); a missing layer leaves it answering
    // nothing.
    virtual void BindLayers() = 0;
    // Forgets the layers until the next BindLayers.
    virtual void ReleaseLayers() = 0;
};
