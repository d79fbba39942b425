// The map-view arguments that trovika_render_map and trovika_render_map_view
// share: --centre LON,LAT, --scale N, --rotation DEGREES, --tilt DEGREES,
// --route LON,LAT,LON,LAT and --marker LON,LAT (CommandArguments.h reads
// the values).
#pragma once

#include <string>

struct MapOverlaySceneOptions;
struct MapSetRenderOptions;

// The largest scale a command draws at; the map screen's own ends at the map
// set's top scale step.
inline constexpr int kMaxCommandScale = 1000000;

enum class ViewArgument { kNotOne, kRead, kRefused };

// Reads argv[i] (and its value, moving i past it) when it is one of the
// shared arguments. kRefused with one line in `error` for a missing or bad
// value; kNotOne leaves i and the options alone.
ViewArgument ReadViewArgument(int argc, char** argv, int& i, MapSetRenderOptions& options,
                              int& tilt, MapOverlaySceneOptions& overlays, std::string& error);
