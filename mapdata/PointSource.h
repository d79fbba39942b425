#pragma once

#include <cstdint>

// A sequence of positions in millionths of a degree that a simulated GPS
// receiver draws its fixes from.
class PointSource {
public:
    virtual ~PointSource() = default;
    // Moves to the next point; false when there is none (GetPoint must not be
    // called then).
    virtual bool Next() = 0;
    virtual void GetPoint(int32_t& x, int32_t& y) = 0;
    virtual bool IsStarted() = 0;
};
