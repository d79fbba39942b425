// The traffic worker thread as the traffic-jam layer controls it: started
// with the layer and on Resume, stopped and joined on Suspend and before the
// layer lets it go. The running flag is the layer's view (started and not
// yet stopped), kept on the owner's thread, since the thread itself may not
// have begun its callback right after Start.
//
// Threads: the owner (UI) thread; the worker's own thread runs its jobs.
#pragma once

#include <cstdint>

#include "maprender/TrafficJamLayer.h"
#include "routing/TrafficWorker.h"

class TrafficLayerWorker : public TrafficWorkerControl {
public:
    // As TrafficWorker: folders and downloader are borrowed and may be null.
    TrafficLayerWorker(const MapFolderSet* folders, uint32_t mapId,
                       TrafficDownloader* downloader = nullptr)
        : worker_(folders, mapId, downloader) {}

    bool IsRunning() override { return started_; }
    // False when the thread could not be started.
    bool Start() override;
    // Pending jobs stay for the next Start.
    void StopAndJoin() override;

    // For the event store that posts its jobs here.
    TrafficWorker& Worker() { return worker_; }

private:
    TrafficWorker worker_;
    bool started_ = false;
};
