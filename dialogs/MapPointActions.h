// The map screen's ways into the map-point action dialog: a point held on
// the map or a traffic event tapped in the POI list (the visible map
// rectangle, with the route calculated after a route action), and a
// traffic-warning marker (a small box around the warning, with its event).
// Each runs the dialog modally and answers its end code: 0 a route action
// was taken (a calculation may be requested: run it), 1 back, 3 back to the
// map, 6 the warning's event was deleted (refresh the marker). UI thread
// only.
#pragma once

#include <cstdint>

#include "mapdata/Rect.h"

class MapPointServices;
class SettingsStore;

int RunMapPointActions(MapPointServices& services, SettingsStore& settings, const RectD& view,
                       double x, double y);
int RunTrafficWarningActions(MapPointServices& services, SettingsStore& settings, double x,
                             double y, uint32_t eventLo, uint32_t eventHi);
