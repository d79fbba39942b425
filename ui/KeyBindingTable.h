// The hardware key bindings: virtual-key code to action (1 volume up by 10,
// at most 100; 2 volume down by 10, at least 0; 3 the top dialog's
// back-to-map, 4 its back). Empty before start-up; filled from the
// KeyBindings settings when the program starts.
#pragma once

#include <cstdint>
#include <map>

using KeyBindingMap = std::map<int32_t, int32_t>;

extern KeyBindingMap KeyBindingTable;
