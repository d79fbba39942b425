/*
 * Runs traffic jobs on a background thread: payload reads from the areas' "ti.1" files, and
 * downloads. Posted jobs gather in pending_; Invoke swaps the whole list into running_, works
 * through it without holding the lock, and leaves results in finished_ and downloads_ until the
 * Take calls move them out. lock_ guards those three lists, the area table and the byte count,
 * while running_, detail_ and currentArea_ are used by the running thread alone. An event is
 * raised when its list gets its first entry and reset when the list is emptied.
 */
#include "routing/TrafficWorker.h"

#include <iterator>
#include <utility>

#include "base/Path.h"
#include "mapdata/MapFolderSet.h"

TrafficWorker::TrafficWorker(const MapFolderSet* folders, uint32_t mapId,
                             TrafficDownloader* downloader)
    : folders_(folders), mapId_(mapId), downloader_(downloader) {}

TrafficWorker::~TrafficWorker() { Stop(); }

bool TrafficWorker::Start() {
    if (thread_.IsRunning()) return true;
    // A previous run that was stopped has been joined by Stop.
    thread_.ClearStopRequest();
    // The stop flag has to be down by now, or Invoke would leave its loop before taking a job.
    return thread_.Start(this, false);
}

void TrafficWorker::Stop() {
    RequestWorkerStop(thread_);
    // Wakes an idle thread at once; it finds no job and sees the flag.
    jobsEvent_.Set();
    thread_.Join();
    ScopedCriticalSection hold(lock_);
    // Jobs left over from a stopped run keep the event set, so the next run picks them up without
    // a new post.
    if (pending_.empty()) jobsEvent_.Reset();
}

void TrafficWorker::PostJob(const TrafficJob& job) {
    ScopedCriticalSection hold(lock_);
    pending_.push_back(job);
    // Only the first entry needs the signal: Invoke empties the list and resets the event under
    // the same lock.
    if (pending_.size() == 1) jobsEvent_.Set();
}

void TrafficWorker::PostJobs(std::vector<TrafficJob>& jobs) {
    if (jobs.empty()) return;
    ScopedCriticalSection hold(lock_);
    const bool wake = pending_.empty();
    if (wake) {
        // The swap avoids moving jobs one by one; either branch leaves the caller's vector empty.
        pending_.swap(jobs);
    } else {
        for (auto& job : jobs) pending_.push_back(std::move(job));
    }
    jobs.clear();
    if (wake) jobsEvent_.Set();
}

void TrafficWorker::TakeFinished(std::vector<TrafficJob>& out) {
    // Polls without taking the lock, so a call with nothing finished stays cheap.
    if (!resultsEvent_.Wait(0)) return;
    ScopedCriticalSection hold(lock_);
    for (auto& job : finished_) {
        // Taking a payload returns its bytes to the budget; the minimum keeps the unsigned count
        // from wrapping below zero.
        bytesHandedOut_ -= std::min<uint32_t>(bytesHandedOut_, job.length);
        out.push_back(std::move(job));
    }
    finished_.clear();
    resultsEvent_.Reset();
}

void TrafficWorker::TakeDownloads(std::vector<TrafficJob>& out) {
    if (!downloadsEvent_.Wait(0)) return;
    ScopedCriticalSection hold(lock_);
    for (auto& job : downloads_) out.push_back(std::move(job));
    downloads_.clear();
    downloadsEvent_.Reset();
}

size_t TrafficWorker::FinishedWaiting() {
    ScopedCriticalSection hold(lock_);
    return finished_.size();
}

uint32_t TrafficWorker::BytesHandedOut() {
    ScopedCriticalSection hold(lock_);
    return bytesHandedOut_;
}

std::map<int, std::string> TrafficWorker::AreaTable() {
    ScopedCriticalSection hold(lock_);
    return areas_;
}

int TrafficWorker::Invoke() {
    Init();
    while (!thread_.IsStopRequested()) {
        // Stop sets the event too, so nothing but a job or a stop needs a look.
        jobsEvent_.WaitForever();
        {
            // Every pending job in one step: a frame posts a view's elements
            // together, and taking them one by one would contend with the
            // poster for the lock once per element.
            ScopedCriticalSection hold(lock_);
            running_.clear();
            running_.swap(pending_);
            jobsEvent_.Reset();
            // Woken by Stop with nothing pending: back to the loop condition, which sees the flag.
            if (running_.empty()) continue;
        }
        size_t done = 0;
        for (; done < running_.size() && !thread_.IsStopRequested(); ++done) {
            TrafficJob& job = running_[done];
            bool download = false;
            if (job.type == TrafficJob::kReadPayload) {
                ReadPayload(job);
            } else if (job.type == TrafficJob::kDownload) {
                job.status = 0;
                if (downloader_ != nullptr) {
                    download = downloader_->Download(job, thread_.StopFlag());
                } else {
                    job.status = kTrafficNoService;
                    // Listed as a download even though nothing ran, so that whoever takes the
                    // downloads learns the status.
                    download = true;
                }
            }
            ScopedCriticalSection hold(lock_);
            if (download) {
                // Copied, and before the move below, because a download is reported in both lists.
                downloads_.push_back(job);
                if (downloads_.size() == 1) downloadsEvent_.Set();
            }
            finished_.push_back(std::move(job));
            if (finished_.size() == 1) resultsEvent_.Set();
        }
        if (done < running_.size()) {
            // Stopped half-way: the rest run after the next Start, ahead of
            // anything posted meanwhile.
            ScopedCriticalSection hold(lock_);
            // With five jobs and a stop after two, the last three go back to the front in their
            // old order.
            pending_.insert(pending_.begin(), std::make_move_iterator(running_.begin() + long(done)),
                            std::make_move_iterator(running_.end()));
            jobsEvent_.Set();
        }
        running_.clear();
    }
    Clear();
    return 0;
}

int TrafficWorker::Init() {
    Clear();
    if (folders_ == nullptr || folders_->FolderCount() == 0) return kTrafficNoAreas;
    std::map<int, std::string> table;
    for (const std::string& name : folders_->Folders()) {
        if (MapFolderSet::AreaCodeToIndex(name) == 0) continue;
        const std::string path = JoinPath(JoinPath(folders_->Base(), name), "ti.1");
        DetailHeader header;
        File file;
        // The area number comes from the file's header, not the folder name; a later folder with
        // the same number replaces the earlier path.
        if (CheckDetailHeader(path, mapId_, header, file) == 0) {
            table[static_cast<int>(header.area)] = path;
        }
    }
    // The file checks above run without the lock, which is held just to publish the finished
    // table.
    ScopedCriticalSection hold(lock_);
    areas_ = std::move(table);
    return 0;
}

// Runs at both ends of a run. Pending jobs and untaken downloads are kept.
void TrafficWorker::Clear() {
    {
        // Payloads nobody took are dropped with their budget.
        ScopedCriticalSection hold(lock_);
        for (const auto& job : finished_) {
            bytesHandedOut_ -= std::min<uint32_t>(bytesHandedOut_, job.length);
        }
        finished_.clear();
        resultsEvent_.Reset();
        areas_.clear();
    }
    detail_.Close();
    currentArea_ = 0;
}

void TrafficWorker::ReadPayload(TrafficJob& job) {
    job.status = TrafficJob::kNotFound;
    job.data.clear();
    job.length = 0;
    const TrafficObjectId id{job.idLo, job.idHi};
    // Consecutive jobs of one area share the open file, so a batch grouped by area reopens it
    // least.
    if (id.Area() != currentArea_) {
        currentArea_ = id.Area();
        std::string path;
        {
            ScopedCriticalSection hold(lock_);
            auto it = areas_.find(currentArea_);
            if (it != areas_.end()) path = it->second;
        }
        detail_.Close();
        if (!path.empty()) detail_.Open(path, mapId_);
    }
    uint32_t offset = 0;
    uint16_t n = 0;
    if (!detail_.Find(id, offset, n)) return;
    {
        ScopedCriticalSection hold(lock_);
        // Reserves the bytes before reading, so the read itself needs no lock. Over budget, the
        // job comes back as kNotFound with length 0.
        if (bytesHandedOut_ + n > kPayloadBudget) return;
        bytesHandedOut_ += n;
    }
    if (!detail_.Read(offset, n, job.data)) {
        ScopedCriticalSection hold(lock_);
        // A failed read gives its reservation back here, since the job's length of 0 would return
        // nothing later.
        bytesHandedOut_ -= n;
        return;
    }
    job.length = n;
    job.status = 0;
}
