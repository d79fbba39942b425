// The traffic event dialog over the program's traffic manager, for the
// map-point actions: a new event on a picked road, or the event the map
// picker described. The Type button shows the type's symbol from the POI
// catalogue and the map's icons. None while the program has no traffic
// manager. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/TrafficEventDlg.h"

class ProgramServices;
struct MapInfoRecord;

// A new event on the road object (id halves), its routing link id and the
// picked point projected onto the road (map units).
std::unique_ptr<TrafficEventDlg> MakeNewTrafficEvent(ProgramServices& services, uint32_t roadLo,
                                                     uint32_t roadHi, uint32_t linkId, int32_t x,
                                                     int32_t y);
// The event of a traffic record of the map picker.
std::unique_ptr<TrafficEventDlg> MakeTrafficEventEditor(ProgramServices& services,
                                                        const MapInfoRecord& record);
