// The name a POI goes by in the dialogs: its own or, for a POI without one
// (many fuel stations have none), the name of its kind, so that a list row,
// a title or a place taken from it says what it is rather than nothing.
#pragma once

#include <string>

// The own name when it is not empty, else the kind's name (empty when the
// kind is unknown too).
inline std::string PoiShownName(const std::string& ownName, const std::string& kindName) {
    return ownName.empty() ? kindName : ownName;
}
