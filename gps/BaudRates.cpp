/*
 * Builds an index-to-rate table on first request and checks rates against its values, not its
 * indices.
 */
#include "gps/BaudRates.h"

namespace {

std::map<int32_t, int32_t> table;

}  // namespace

const std::map<int32_t, int32_t>& AllowedBaudRates() {
    if (table.empty()) {
        // The position in this list becomes the map key, so 9600 has index 6; a rate inserted
        // earlier would renumber those after it.
        const int32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                 19200, 38400, 56000, 57600, 115200, 128000, 256000};
        int32_t index = 0;
        for (int32_t rate : rates) table.emplace(index++, rate);
    }
    return table;
}

bool AllowedBaudRatesFilled() { return !table.empty(); }

int32_t LookupBaudRate(int32_t rate) {
    for (const auto& [index, allowed] : AllowedBaudRates()) {
        if (allowed == rate) return rate;
    }
    return kBaudRateNotAllowed;
}
