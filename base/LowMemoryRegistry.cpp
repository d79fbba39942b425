/*
 * Passes a request for memory round the registered caches until enough has come back. The lock is
 * held through the whole of Release, client calls included, so an Unregister on another thread
 * waits until the round is over. Being recursive, it still lets a client register or unregister
 * from inside its own Release.
 */
#include "base/LowMemoryRegistry.h"

#include <algorithm>

LowMemoryRegistry& LowMemoryRegistry::Instance() {
    // Never destroyed: allocators may still reclaim during static destruction.
    static LowMemoryRegistry* registry = new LowMemoryRegistry;
    return *registry;
}

void LowMemoryRegistry::Register(LowMemoryClient* client) {
    if (client == nullptr) return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void LowMemoryRegistry::Unregister(LowMemoryClient* client) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto it = std::find(clients_.begin(), clients_.end(), client);
    if (it != clients_.end()) clients_.erase(it);
}

bool LowMemoryRegistry::Release(std::size_t wanted, const void* except) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A copy, so that a client may unregister itself while it is asked.
    std::vector<LowMemoryClient*> clients = clients_;
    for (LowMemoryClient* client : clients) {
        if (static_cast<const void*>(client) == except) continue;
        // An earlier client may have caused this one to be removed, and its pointer may no longer
        // be valid.
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) continue;
        std::size_t freed = client->Release(wanted);
        if (freed >= wanted) return true;
        // Cannot wrap, as freed is below wanted here: with 100 wanted, 30 freed leaves 70 for the
        // next client.
        wanted -= freed;
    }
    return false;
}

std::size_t LowMemoryRegistry::ClientCount() const {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return clients_.size();
}
