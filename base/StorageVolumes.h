// Watches the file system on a thread of its own and tells the main window,
// each time a watched folder changes, whether the maps folder is there: the
// program and its maps usually live on a removable card.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/CriticalSection.h"
#include "base/Event.h"
#include "base/Thread.h"
#include "platform/files.h"

namespace platform {
struct ChangeWatch;
}

// What receives the storage message: the main window's thread-safe posting
// operation.
class MessagePoster {
public:
    virtual ~MessagePoster() = default;
    virtual void PostMsg(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
};

class StorageVolumes {
public:
    // Posted with wparam 0 and lparam 1 when the test path is missing, 0 when
    // it exists.
    static constexpr uint32_t kStorageMessage = 1026;
    static constexpr size_t kMaxWatches = 5;
    static constexpr uint32_t kPollIntervalMs = 100;

    // Starts the monitor thread.
    StorageVolumes();
    // Stops and joins the thread, then closes every watch.
    ~StorageVolumes();
    StorageVolumes(const StorageVolumes&) = delete;
    StorageVolumes& operator=(const StorageVolumes&) = delete;

    // Watches `folder` (not its sub-folders) for the changes `filter` names
    // (1 file names, 2 folder names, ...); each change posts the state of
    // `testPath`. False when the thread is not running, 5 watches exist, or
    // the folder cannot be watched.
    bool AddWatch(const std::string& testPath, const std::string& folder, int filter);
    // Every listener is told, in the order added; a second add is ignored.
    void AddListener(MessagePoster* listener);

    bool IsStarted() const { return started_; }

    // Hands free object-store memory to program memory (start of the run).
    static void TuneMemoryDivision();

private:
    struct Watch {
        std::string testPath;
        std::string folder;
        int filter = 0;
    };

    int MonitorLoop();

    CriticalSection lock_;
    Event stopEvent_{true};
    Event rescanEvent_{true};
    platform::WatchWaiter waiter_;
    Thread thread_;
    bool started_ = false;
    std::vector<MessagePoster*> listeners_;
    std::map<platform::ChangeWatch*, Watch> watches_;
};
