#pragma once

#include <memory>

#include "base/CriticalSection.h"
#include "mapdata/PointSource.h"
#include "mapdata/RoutePointWalker.h"

// The points of the calculated route for the GPS simulation, which reads them
// on its own thread: every operation holds the source's lock. The walk itself
// is set up (Walker().SetSource) on the UI thread while the simulation is
// stopped or being started.
class RoutePointSource : public PointSource {
public:
    // Takes the lock over.
    explicit RoutePointSource(CriticalSection* lock);
    // The lock goes first, then the walk.
    ~RoutePointSource() override = default;

    bool Next() override;
    void GetPoint(int32_t& x, int32_t& y) override;
    bool IsStarted() override;

    RoutePointWalker& Walker() { return walker_; }

private:
    RoutePointWalker walker_;
    std::unique_ptr<CriticalSection> lock_;
};
