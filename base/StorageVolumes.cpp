#include "base/StorageVolumes.h"

#include <algorithm>

#include "base/MethodCallback.h"
#include "base/Path.h"
#include "base/TuneMemoryDivision.h"
#include "platform/files.h"

StorageVolumes::StorageVolumes() {
    started_ =
        thread_.Start(new MethodCallback<StorageVolumes>(this, &StorageVolumes::MonitorLoop), true);
}

StorageVolumes::~StorageVolumes() {
    stopEvent_.Set();
    waiter_.Wake();
    thread_.Join(0);
    lock_.Enter();
    for (auto& [watch, record] : watches_) platform::CloseWatch(watch);
    watches_.clear();
    listeners_.clear();
    lock_.Leave();
}

bool StorageVolumes::AddWatch(const std::string& testPath, const std::string& folder, int filter) {
    if (!started_) return false;
    lock_.Enter();
    bool full = watches_.size() >= kMaxWatches;
    lock_.Leave();
    if (full) return false;
    platform::ChangeWatch* watch = platform::WatchFolder(folder, filter);
    if (watch == nullptr) return false;
    lock_.Enter();
    watches_[watch] = Watch{testPath, folder, filter};
    rescanEvent_.Set();
    waiter_.Wake();
    lock_.Leave();
    return true;
}

void StorageVolumes::AddListener(MessagePoster* listener) {
    if (listener == nullptr) return;
    lock_.Enter();
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
    lock_.Leave();
}

void StorageVolumes::TuneMemoryDivision() { ::TuneMemoryDivision(); }

int StorageVolumes::MonitorLoop() {
    std::vector<platform::ChangeWatch*> active;
    while (!stopEvent_.Wait(0)) {
        if (rescanEvent_.Wait(0)) {
            lock_.Enter();
            active.clear();
            for (auto& [watch, record] : watches_) active.push_back(watch);
            lock_.Leave();
            continue;
        }
        for (platform::ChangeWatch* watch : active) {
            if (!platform::HasChanged(watch)) continue;
            platform::RearmWatch(watch);
            lock_.Enter();
            std::string testPath = watches_[watch].testPath;
            lock_.Leave();
            // The existence test runs outside the lock: it may take a while on
            // a card that is going away.
            bool missing = !testPath.empty() && !PathExists(testPath);
            lock_.Enter();
            for (MessagePoster* listener : listeners_) {
                listener->PostMsg(kStorageMessage, 0, missing ? 1 : 0);
            }
            lock_.Leave();
        }
        // Asleep until a watched folder changes (real time, not the program
        // clock: a test clock must not be moved by this thread); a stop or a
        // new watch wakes it at once. Folders the system cannot watch for
        // it are looked at every kPollIntervalMs.
        waiter_.Wait(active, UINT32_MAX);
    }
    return 0;
}
