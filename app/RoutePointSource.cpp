#include "app/RoutePointSource.h"

RoutePointSource::RoutePointSource(CriticalSection* lock) : lock_(lock) {}

bool RoutePointSource::Next() {
    ScopedCriticalSection hold(*lock_);
    return walker_.Next();
}

void RoutePointSource::GetPoint(int32_t& x, int32_t& y) {
    ScopedCriticalSection hold(*lock_);
    walker_.GetPoint(x, y);
}

bool RoutePointSource::IsStarted() {
    ScopedCriticalSection hold(*lock_);
    return walker_.IsHeld();
}
