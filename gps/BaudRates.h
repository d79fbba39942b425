// The serial speeds the GPS port can be set to, by index in the settings'
// list. The table is empty until first asked for, then filled once.
//
// Threads: filled on first use; call it once on the UI thread before any
// reading thread starts (the receiver does, when it opens the port).
#pragma once

#include <cstdint>
#include <map>

// What LookupBaudRate answers for a rate outside the table.
inline constexpr int32_t kBaudRateNotAllowed = 9832;

// The table, filled on first use: index 0 .. 14 to 110 .. 256000 baud.
const std::map<int32_t, int32_t>& AllowedBaudRates();
// Whether the table has been filled (for the start-up checks).
bool AllowedBaudRatesFilled();
// The rate itself when it is in the table, else kBaudRateNotAllowed.
int32_t LookupBaudRate(int32_t rate);
