// Told of the lanes ahead by the road look-ahead of the route guidance: a
// list of 16-bit lane words per panel (0 the next junction, 1 the one after;
// an empty list clears the panel) and the display mode (the setting
// ShowLaneAssistant: 0 off, 1 one panel, other values two panels). The map
// screen's lane assistant implements it; the look-ahead above calls it on
// the UI thread and does not own its listeners.
//
// A lane word, one per lane in the order the lanes are drawn from right to
// left: bit 0 set for a lane to take, bits 1-3 the marking drawn to the
// left of the lane, bits 4-15 the arrow number.
#pragma once

#include <cstdint>
#include <vector>

class LaneListener {
public:
    virtual ~LaneListener() = default;
    virtual void OnLanes(const std::vector<uint16_t>& lanes, int panel) = 0;
    virtual void OnLaneMode(int mode) = 0;
};
