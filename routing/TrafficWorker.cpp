#include "routing/TrafficWorker.h"

#include <utility>

#include "base/ByteOrder.h"
#include "base/Path.h"
#include "mapdata/MapFolderSet.h"

namespace {

constexpr size_t kChunkBytes = 16384;

}  // namespace

TrafficWorker::TrafficWorker(const MapFolderSet* folders, uint32_t mapId,
                             TrafficDownloader* downloader)
    : folders_(folders), mapId_(mapId), downloader_(downloader) {}

TrafficWorker::~TrafficWorker() { Stop(); }

bool TrafficWorker::Start() {
    if (thread_.IsRunning()) return true;
    // A previous run that was stopped has been joined by Stop.
    thread_.ClearStopRequest();
    return thread_.Start(this, false);
}

void TrafficWorker::Stop() {
    RequestWorkerStop(thread_);
    // Wakes an idle thread at once; it finds no job and sees the flag.
    jobsEvent_.Set();
    thread_.Join();
    ScopedCriticalSection hold(lock_);
    if (pending_.empty()) jobsEvent_.Reset();
}

void TrafficWorker::PostJob(const TrafficJob& job) {
    ScopedCriticalSection hold(lock_);
    pending_.push_back(job);
    if (pending_.size() == 1) jobsEvent_.Set();
}

void TrafficWorker::TakeFinished(std::vector<TrafficJob>& out) {
    if (!resultsEvent_.Wait(0)) return;
    ScopedCriticalSection hold(lock_);
    for (auto& job : finished_) {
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
        if (!jobsEvent_.Wait(kIdleWaitMs)) continue;
        TrafficJob job;
        {
            ScopedCriticalSection hold(lock_);
            if (pending_.empty()) {
                jobsEvent_.Reset();
                continue;
            }
            job = std::move(pending_.front());
            pending_.erase(pending_.begin());
            if (pending_.empty()) jobsEvent_.Reset();
        }
        bool download = false;
        if (job.type == TrafficJob::kReadPayload) {
            ReadPayload(job);
        } else if (job.type == TrafficJob::kDownload) {
            if (downloader_ != nullptr) {
                downloader_->Download(job);
                download = true;
            } else {
                job.status = kTrafficNoService;
            }
        }
        ScopedCriticalSection hold(lock_);
        if (download) {
            downloads_.push_back(job);
            if (downloads_.size() == 1) downloadsEvent_.Set();
        }
        finished_.push_back(std::move(job));
        if (finished_.size() == 1) resultsEvent_.Set();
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
        if (CheckDetailHeader(path, mapId_, header, file) == 0) {
            table[static_cast<int>(header.area)] = path;
        }
    }
    ScopedCriticalSection hold(lock_);
    areas_ = std::move(table);
    return 0;
}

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
    classes_.clear();
    keys_.Reset();
    detail_.Close();
    currentArea_ = 0;
}

void TrafficWorker::OpenArea(int area) {
    currentArea_ = area;
    keys_.Reset();
    classes_.clear();
    detail_.Close();
    std::string path;
    {
        ScopedCriticalSection hold(lock_);
        auto it = areas_.find(area);
        if (it != areas_.end()) path = it->second;
    }
    if (path.empty() || CheckDetailHeader(path, mapId_, header_, detail_) != 0) {
        detail_.Close();
        return;
    }
    classes_.resize(header_.classes);
    const int n = static_cast<int>(classes_.size());
    if (detail_.ReadAt(DetailHeader::kSize, classes_.data(), n) != n) {
        classes_.clear();
        detail_.Close();
    }
}

void TrafficWorker::ReadPayload(TrafficJob& job) {
    job.status = TrafficJob::kNotFound;
    job.data.clear();
    job.length = 0;
    const TrafficObjectId id{job.idLo, job.idHi};
    if (id.Area() != currentArea_) OpenArea(id.Area());
    if (!detail_.IsOpen()) return;
    int q = -1;
    for (size_t i = 0; i < classes_.size(); ++i) {
        if (classes_[i] == id.Class()) {
            q = static_cast<int>(i);
            break;
        }
    }
    if (q < 0) return;
    const uint64_t c = classes_.size();
    const uint64_t slot =
        DetailHeader::kSize + c + (uint64_t(id.Level()) + uint64_t(q) * header_.levels) * 4;
    uint8_t word[4];
    if (detail_.ReadAt(static_cast<int64_t>(slot), word, 4) != 4) return;
    if (inflate_.empty()) {
        inflate_.resize(KeyIndex::kInflateBytes);
        chunk_.resize(kChunkBytes);
    }
    if (keys_.Open(&detail_, ReadLe32(word), inflate_.data(), inflate_.size(), chunk_.data(),
                   chunk_.size()) != 1) {
        return;
    }
    const uint64_t offset = keys_.Lookup(id.Key(), false);
    const uint64_t size = detail_.GetSize();
    if (offset < DetailHeader::kSize + 4 + c || offset > size) return;
    uint8_t lengthBytes[2];
    if (detail_.ReadAt(static_cast<int64_t>(offset), lengthBytes, 2) != 2) return;
    const uint32_t n = ReadLe16(lengthBytes);
    // The payload must lie inside the file, whatever its length field says.
    if (n == 0 || offset + 2 + n > size) return;
    {
        ScopedCriticalSection hold(lock_);
        if (bytesHandedOut_ + n > kPayloadBudget) return;
        bytesHandedOut_ += n;
    }
    job.data.resize(n);
    TrafficPayload directory;
    if (detail_.ReadAt(static_cast<int64_t>(offset) + 2, job.data.data(), static_cast<int>(n)) !=
            static_cast<int>(n) ||
        !directory.Parse(job.data.data(), n)) {
        ScopedCriticalSection hold(lock_);
        bytesHandedOut_ -= n;
        job.data.clear();
        return;
    }
    job.length = static_cast<uint16_t>(n);
    job.status = 0;
}
