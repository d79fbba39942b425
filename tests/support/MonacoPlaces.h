// Places on the Monaco extract that the start-up tests route between, and
// the exact map point a person picking them would hand the program.
#pragma once

#include <cstdint>

#include "base/Location.h"

// Millionths of a degree, as map points carry them.
struct MonacoPlace {
    int32_t x;
    int32_t y;
};

inline constexpr MonacoPlace kCasinoSquare{7427700, 43739500};
inline constexpr MonacoPlace kHarbourQuay{7421300, 43734400};
inline constexpr MonacoPlace kFontvieille{7416000, 43731000};

inline Location MapPointAt(int32_t x, int32_t y) {
    Location p = Location::MakePoint(true);
    p.x = x;
    p.y = y;
    return p;
}

inline Location MapPointAt(MonacoPlace place) { return MapPointAt(place.x, place.y); }
