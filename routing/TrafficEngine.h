// The traffic engine behind the traffic-jam layer: the worker thread, the
// store of the downloaded traffic files and the store of the user's events,
// all over the loaded map set. The layer makes them through this factory and
// hands both stores its shared table as their BlockedRoadMap.
//
// Threads: the UI thread (the layer's constructor).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "maprender/TrafficJamLayer.h"

class MapFolderSet;
class MapObjectSource;
class TrafficDownloader;
class TrafficStore;
class UserTrafficStore;

class TrafficEngine : public TrafficEngineFactory {
public:
    // All borrowed, and each may be null: folders (no areas), roads (the
    // all-roads layer for re-linking user events; none: no re-linking),
    // downloader (downloads fail). graphMapId is the routing graph's map id.
    TrafficEngine(const MapFolderSet* folders, uint32_t graphMapId,
                  MapObjectSource* roads = nullptr, TrafficDownloader* downloader = nullptr)
        : folders_(folders), graphMapId_(graphMapId), roads_(roads), downloader_(downloader) {}

    std::unique_ptr<TrafficWorkerControl> CreateWorker() override;
    // Payloads come from `worker` when the layer's worker is a
    // TrafficLayerWorker; otherwise the store shows no pattern payloads.
    std::unique_ptr<TrafficEventStore> CreateEventStore(TrafficWorkerControl& worker,
                                                        TrafficSharedTable& table) override;
    std::unique_ptr<BlockadeStore> CreateBlockadeStore(TrafficSharedTable& table,
                                                       const std::string& folder,
                                                       int32_t limit) override;

    // The stores made last (owned by the layer that asked for them), or null
    // before any.
    TrafficStore* EventStore() const { return eventStore_; }
    UserTrafficStore* UserStore() const { return userStore_; }

private:
    TrafficStore* eventStore_ = nullptr;
    UserTrafficStore* userStore_ = nullptr;
    const MapFolderSet* folders_;
    uint32_t graphMapId_;
    MapObjectSource* roads_;
    TrafficDownloader* downloader_;
};
