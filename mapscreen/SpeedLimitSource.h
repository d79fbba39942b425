// One place that may know the speed limit where the vehicle is: the POI list
// (the nearest shown POI that carries a speed), the road under the matched
// position, and whatever comes later. The speed-limit sign asks its sources
// in priority order; the first that knows a limit decides. The sign does not
// own its sources. UI thread only.
#pragma once

class SpeedLimitSource {
public:
    virtual ~SpeedLimitSource() = default;
    // Whether the sign may show in this display mode (0 never, 1 only when
    // the vehicle is faster than the limit, 2 always); each source applies
    // the meaning itself.
    virtual bool ShouldShow(int mode) = 0;
    // Whether the current speed is above the limit by more than margin km/h.
    virtual bool IsExceeded(int marginKmh) = 0;
    // Smaller values are asked first.
    virtual int GetPriority() = 0;
    // km/h; 0 when no limit is known.
    virtual int GetLimit() = 0;
};
