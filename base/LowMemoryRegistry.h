// Caches that can give memory back when an allocation fails.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

// A cache that can release memory on request.
class LowMemoryClient {
public:
    virtual ~LowMemoryClient() = default;
    // Frees up to `wanted` bytes if it can; returns the bytes actually freed.
    virtual std::size_t Release(std::size_t wanted) = 0;
};

// The clients asked, in registration order, to give memory back. Every client
// that registers is kept. Clients are called on whatever thread ran short of
// memory; registering and unregistering may happen meanwhile on another.
class LowMemoryRegistry {
public:
    // The process-wide registry.
    static LowMemoryRegistry& Instance();

    // Adds the client (once; a second registration of the same client is
    // ignored).
    void Register(LowMemoryClient* client);
    // Removes the client; unknown clients are ignored.
    void Unregister(LowMemoryClient* client);
    // Asks each client except `except` for what is still wanted, until the
    // freed bytes cover the request: true then, false when all were asked
    // and too little came back. `except` is whoever is asking, which must
    // not be called back: a client passes itself as LowMemoryClient*, an
    // allocator its own address (matching no client).
    bool Release(std::size_t wanted, const void* except);

    std::size_t ClientCount() const;

private:
    mutable std::recursive_mutex lock_;
    std::vector<LowMemoryClient*> clients_;
};
