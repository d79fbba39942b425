#include "app/RoutePointSource.h"

namespace {

// Enter/Leave of a CriticalSection for a scope.
class Hold {
public:
    explicit Hold(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~Hold() { cs_.Leave(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CriticalSection& cs_;
};

}  // namespace

RoutePointSource::RoutePointSource(CriticalSection* lock) : lock_(lock) {}

bool RoutePointSource::Next() {
    Hold hold(*lock_);
    return walker_.Next();
}

void RoutePointSource::GetPoint(int32_t& x, int32_t& y) {
    Hold hold(*lock_);
    walker_.GetPoint(x, y);
}

bool RoutePointSource::IsStarted() {
    Hold hold(*lock_);
    return walker_.IsHeld();
}
