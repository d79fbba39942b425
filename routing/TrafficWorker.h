// The traffic feature's background thread: reads the payloads of pattern
// elements from the areas' "ti.1" files (job type 0) and runs downloads of
// newer road event files (job type 2, through a TrafficDownloader) so that
// neither blocks the UI thread. Jobs are copied into a pending list and come
// back through the finished list (every executed job) and the download list.
//
// At most kPayloadBudget bytes of payload are handed out and not yet taken;
// a payload that would pass the budget, or whose length or directory does
// not fit its file, is not read (status -1).
//
// Threads: PostJob, PostJobs, TakeFinished, TakeDownloads, Start and Stop on
// the owner (UI) thread; Invoke runs on the worker thread. The lock guards
// the three lists and the budget only; it is never held while a job runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Callback.h"
#include "base/CriticalSection.h"
#include "base/Event.h"
#include "base/Worker.h"
#include "routing/TrafficDetailFile.h"
#include "routing/TrafficFiles.h"

class MapFolderSet;

struct TrafficJob {
    static constexpr int kReadPayload = 0;
    static constexpr int kDownload = 2;
    static constexpr int kNotFound = -1;

    // Type 0: the element's TrafficObjectId; type 2: area | (map id &
    // 0xFFFFFF00) and the data version on the device.
    uint32_t idLo = 0;
    uint32_t idHi = 0;
    std::vector<uint8_t> data;
    uint16_t length = 0;
    int32_t status = 0;
    std::string path;
    int type = kReadPayload;
};

// Carries out a download job on the worker thread, setting its status; a
// transfer ends early once `stop` is set. False when the job is not to be
// reported (the service asked to be left alone).
class TrafficDownloader {
public:
    virtual ~TrafficDownloader() = default;
    virtual bool Download(TrafficJob& job, const std::atomic<bool>& stop) = 0;
};

class TrafficWorker : public Callback {
public:
    static constexpr uint32_t kPayloadBudget = 32768;

    // folders (not owned) names the area folders; mapId is the routing
    // graph's data format code (GraphManager::GetFormatCode). A downloader
    // (not owned) may be null: download jobs then end with kTrafficNoService
    // (and are reported as downloads all the same).
    TrafficWorker(const MapFolderSet* folders, uint32_t mapId,
                  TrafficDownloader* downloader = nullptr);
    // Stops and joins the thread when it runs.
    ~TrafficWorker() override;
    TrafficWorker(const TrafficWorker&) = delete;
    TrafficWorker& operator=(const TrafficWorker&) = delete;

    // Starts the thread unless it runs; false when it could not be started.
    bool Start();
    // Sets the stop flag, wakes the thread and joins it. Pending jobs stay
    // and run after the next Start; on its way out the thread drops the
    // finished payload jobs nobody took (the store asks for them again) and
    // closes its files. Finished downloads stay.
    void Stop();

    void PostJob(const TrafficJob& job);
    // Appends the jobs in order under one lock and wakes the thread once;
    // `jobs` is left empty.
    void PostJobs(std::vector<TrafficJob>& jobs);
    // Moves the whole finished list into `out` (appended) and gives its
    // payload bytes back to the budget; nothing when the list is empty.
    void TakeFinished(std::vector<TrafficJob>& out);
    void TakeDownloads(std::vector<TrafficJob>& out);

    // The thread body; the result is ignored. It takes every pending job at
    // once and hands each back as soon as it has run; the ones a stop cut
    // off go back to the front of the pending list.
    int Invoke() override;

    // Finished jobs waiting to be taken.
    size_t FinishedWaiting();
    // Payload bytes handed out and not yet taken.
    uint32_t BytesHandedOut();
    // The map id the detail files are checked against.
    uint32_t MapId() const { return mapId_; }
    // Area number -> "ti.1" path, as built by the running (or last) thread.
    std::map<int, std::string> AreaTable();

private:
    int Init();
    void Clear();
    void ReadPayload(TrafficJob& job);

    const MapFolderSet* folders_;
    const uint32_t mapId_;
    TrafficDownloader* downloader_;
    Worker thread_;

    CriticalSection lock_;
    Event jobsEvent_{false};
    Event resultsEvent_{false};
    Event downloadsEvent_{false};
    std::vector<TrafficJob> pending_;
    // Worker thread only: the jobs taken from pending_ and not yet run.
    std::vector<TrafficJob> running_;
    std::vector<TrafficJob> finished_;
    std::vector<TrafficJob> downloads_;
    uint32_t bytesHandedOut_ = 0;
    std::map<int, std::string> areas_;

    // Worker thread only: the detail file of the current area.
    TrafficDetailFile detail_;
    int currentArea_ = 0;
};
