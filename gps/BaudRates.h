// The serial speeds the GPS port can be set to, by index in the settings'
// list. The table is empty until first asked for, then filled once.
#pragma once

#include <cstdint>
#include <map>

// The table, filled on first use: index 0 .. 14 to 110 .. 256000 baud.
const std::map<int32_t, int32_t>& BaudRates();
// Whether the table has been filled (for the start-up checks).
bool BaudRatesFilled();
