/*
 * Builds the traffic worker and the two event stores over the same borrowed folders and map id.
 * The worker comes first, because the event store is made around it. The caller owns what it gets;
 * the engine keeps a plain pointer to the latest store of each kind, valid until that store is
 * destroyed.
 */
#include "routing/TrafficEngine.h"

#include "routing/BlockedRoadMap.h"
#include "routing/TrafficLayerWorker.h"
#include "routing/TrafficStore.h"
#include "routing/UserTrafficStore.h"

std::unique_ptr<TrafficWorkerControl> TrafficEngine::CreateWorker() {
    return std::make_unique<TrafficLayerWorker>(folders_, graphMapId_, downloader_);
}

std::unique_ptr<TrafficEventStore> TrafficEngine::CreateEventStore(TrafficWorkerControl& worker,
                                                                   TrafficSharedTable& table) {
    // The cast gives null for another worker class, and the store is then made without a worker.
    auto* ours = dynamic_cast<TrafficLayerWorker*>(&worker);
    auto store = std::make_unique<TrafficStore>(
        folders_, ours != nullptr ? &ours->Worker() : nullptr, BlockedRoadMap(table), graphMapId_);
    eventStore_ = store.get();
    return store;
}

std::unique_ptr<BlockadeStore> TrafficEngine::CreateBlockadeStore(TrafficSharedTable& table,
                                                                  const std::string& folder,
                                                                  int32_t limit) {
    auto store = std::make_unique<UserTrafficStore>(folder, static_cast<uint32_t>(limit),
                                                    BlockedRoadMap(table));
    store->SetMap(roads_, folders_, graphMapId_);
    userStore_ = store.get();
    return store;
}
