#include "platform/foldercache.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/asciicase.h"

namespace platform {

namespace {

// Hands each name of a host folder to `name`; false when the folder cannot
// be read. The entries are read straight into a buffer on the stack: a
// directory stream would cost a stat and a heap buffer besides.
bool ListHostFolder(const std::string& folder, const std::function<void(std::string_view)>& name) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t n = getdents64(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            std::string_view entry(e->d_name);
            if (entry != "." && entry != "..") name(entry);
        }
    }
    close(fd);
    return true;
}

bool IsAtOrBeneath(std::string_view path, std::string_view folder) {
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

struct FolderCache::State {
    static constexpr size_t kMaxFolders = 64;
    static constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    static constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

    struct Folder {
        std::string path;
        int watch = -1;
        dev_t device = 0;
        ino_t inode = 0;
        bool listed = false;  // `names` holds the folder's names
        uint64_t used = 0;
        std::unordered_map<std::string, std::vector<std::string>> names;  // folded -> as written

        void Add(std::string_view name) {
            std::vector<std::string>& same = names[AsciiLowered(name)];
            if (std::find(same.begin(), same.end(), name) == same.end()) same.emplace_back(name);
        }
        void Remove(std::string_view name) {
            const auto it = names.find(AsciiLowered(name));
            if (it == names.end()) return;
            std::erase(it->second, name);
            if (it->second.empty()) names.erase(it);
        }
    };

    struct Resolved {
        std::string host;
        dev_t device = 0;
        ino_t inode = 0;
    };

    std::mutex mutex;
    int fd = -1;
    bool failed = false;
    bool off = false;
    // Kept without watches (SetUnwatched): nothing tells of a change.
    bool unwatched = false;
    uint64_t clock = 0;
    // Counts whatever may have made a remembered answer untrue; starts at 1
    // so that a walk's ticket of 0 means "remember nothing".
    uint64_t changes = 1;
    std::vector<Folder> folders;
    std::unordered_map<std::string, Resolved> resolved;  // device folder key -> host folder

    // False when inotify cannot be had; the caller then asks the system.
    bool Open() {
        if (off) return false;
        if (unwatched) return true;
        if (fd < 0 && !failed) {
            fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            failed = fd < 0;
        }
        return fd >= 0;
    }

    // Applies the events queued since the last look-up; false when the
    // queue could not be read (everything is forgotten then).
    bool Drain() {
        if (fd < 0) return true;  // unwatched: no events come
        constexpr size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return true;
            if (n <= 0) {
                ForgetAll();
                return false;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                Apply(*e);
            }
            // A read returns every queued event that fits: room left for the
            // largest one means the queue is empty, and one read does.
            if (static_cast<size_t>(n) + kLargestEvent <= sizeof buffer) return true;
        }
    }

    void ForgetAll() {
        for (Folder& f : folders) f.listed = false;
        resolved.clear();
        ++changes;
    }

    void Apply(const inotify_event& e) {
        if (e.mask & IN_Q_OVERFLOW) {
            ForgetAll();
            return;
        }
        const auto it = std::find_if(folders.begin(), folders.end(),
                                     [&](const Folder& f) { return f.watch == e.wd; });
        if (it == folders.end()) return;
        ++changes;
        if (e.mask & kGoneEvents) {
            // The kernel drops a watch whose folder is gone; removing it
            // again does no harm.
            Forget(it);
            return;
        }
        if (e.len == 0) return;
        const std::string_view name(e.name);
        if (it->listed) {
            if (e.mask & (IN_CREATE | IN_MOVED_TO)) it->Add(name);
            if (e.mask & (IN_DELETE | IN_MOVED_FROM)) it->Remove(name);
        }
        ForgetResolvedThrough(it->path, name);
    }

    // Forgets the resolved folders whose way leads through `name` in host
    // folder `parent`, compared ignoring case.
    void ForgetResolvedThrough(const std::string& parent, std::string_view name) {
        std::erase_if(resolved, [&](const auto& entry) {
            const std::string& host = entry.second.host;
            if (host.size() <= parent.size() + 1 || !IsAtOrBeneath(host, parent)) return false;
            const size_t from = parent.size() + 1;
            const size_t to = std::min(host.find('/', from), host.size());
            return EqualsIgnoringAsciiCase(std::string_view(host).substr(from, to - from), name);
        });
    }

    // Stops watching a folder and forgets what its watch vouched for: the
    // resolved folders beneath it, and the folder itself.
    void Forget(std::vector<Folder>::iterator it) {
        if (it->watch >= 0) inotify_rm_watch(fd, it->watch);
        const std::string path = std::move(it->path);
        folders.erase(it);
        std::erase_if(resolved,
                      [&](const auto& entry) { return IsAtOrBeneath(entry.second.host, path); });
        ++changes;
    }

    // The folder's entry, watched, or null when it cannot be watched.
    // `identity`, when known, is the status the caller saw at `path`.
    Folder* Watched(const std::string& path, const struct stat* identity) {
        auto it = std::find_if(folders.begin(), folders.end(),
                               [&](const Folder& f) { return f.path == path; });
        if (it != folders.end() && identity != nullptr &&
            (it->device != identity->st_dev || it->inode != identity->st_ino)) {
            // The path leads elsewhere now (a folder above was moved).
            Forget(it);
            it = folders.end();
        }
        if (it == folders.end()) {
            if (folders.size() >= kMaxFolders) {
                Forget(std::min_element(
                    folders.begin(), folders.end(),
                    [](const Folder& a, const Folder& b) { return a.used < b.used; }));
            }
            int watch = -1;
            if (!unwatched) {
                watch = inotify_add_watch(fd, path.c_str(), kNameEvents | kGoneEvents | IN_ONLYDIR);
                if (watch < 0) return nullptr;
                // Two paths to one folder share a watch: the second is not kept.
                for (const Folder& f : folders) {
                    if (f.watch == watch) return nullptr;
                }
            }
            // The status is taken after the watch is set, so it is the
            // watched folder's.
            struct stat st;
            if (stat(path.c_str(), &st) != 0) {
                if (watch >= 0) inotify_rm_watch(fd, watch);
                return nullptr;
            }
            Folder f;
            f.path = path;
            f.watch = watch;
            f.device = st.st_dev;
            f.inode = st.st_ino;
            folders.push_back(std::move(f));
            it = folders.end() - 1;
        }
        it->used = ++clock;
        return &*it;
    }
};

FolderCache::FolderCache() : state_(new State) {}

FolderCache& FolderCache::Instance() {
    static FolderCache* cache = [] {
        auto* c = new FolderCache;
        // A child shares the parent's inotify descriptor, and reading it
        // would take events the parent needs: the child starts afresh.
        pthread_atfork([] { Instance().state_->mutex.lock(); },
                       [] { Instance().state_->mutex.unlock(); },
                       [] {
                           State& s = *Instance().state_;
                           if (s.fd >= 0) close(s.fd);
                           s.fd = -1;
                           s.folders.clear();
                           s.resolved.clear();
                           ++s.changes;
                           s.mutex.unlock();
                       });
        return c;
    }();
    return *cache;
}

void FolderCache::SetEnabled(bool on) {
    State& s = *state_;
    std::lock_guard<std::mutex> guard(s.mutex);
    s.off = !on;
    if (s.unwatched) {
        // What was kept unwatched may be untrue by now.
        s.unwatched = false;
        s.folders.clear();
        s.resolved.clear();
        ++s.changes;
    }
    if (on || s.fd < 0) return;
    // Closing the descriptor takes every watch down with it.
    close(s.fd);
    s.fd = -1;
    s.folders.clear();
    s.resolved.clear();
    ++s.changes;
}

void FolderCache::SetUnwatched() {
    State& s = *state_;
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.fd >= 0) close(s.fd);  // with every watch
    s.fd = -1;
    s.off = false;
    s.unwatched = true;
    s.folders.clear();
    s.resolved.clear();
    ++s.changes;
}

bool FolderCache::FindIgnoringCase(const std::string& folder, std::string_view name,
                                   const struct stat* identity, std::string& found, bool* listed) {
    State& s = *state_;
    std::lock_guard<std::mutex> guard(s.mutex);
    State::Folder* f = s.Open() && s.Drain() ? s.Watched(folder, identity) : nullptr;
    if (f != nullptr && !f->listed) {
        // Read after the watch is set: a change made meanwhile is in the
        // listing, or among the events applied before the next look-up,
        // which leave a name as its last change left it.
        f->names.clear();
        if (ListHostFolder(folder, [&](std::string_view entry) { f->Add(entry); })) {
            f->listed = true;
        } else {
            f = nullptr;
        }
    }
    if (f == nullptr) {
        bool any = false;
        const bool read = ListHostFolder(folder, [&](std::string_view entry) {
            if (EqualsIgnoringAsciiCase(entry, name) && (!any || entry < found)) {
                found.assign(entry);
                any = true;
            }
        });
        if (listed != nullptr) *listed = read;
        return any;
    }
    if (listed != nullptr) *listed = true;
    const auto it = f->names.find(AsciiLowered(name));
    if (it == f->names.end()) return false;
    found = *std::min_element(it->second.begin(), it->second.end());
    return true;
}

size_t FolderCache::LongestKnown(const std::string& key, const size_t* ends, size_t count,
                                 std::string& host, dev_t& device, ino_t& inode, Walk& walk) {
    State& s = *state_;
    std::lock_guard<std::mutex> guard(s.mutex);
    walk.ticket = 0;
    if (!s.Open() || !s.Drain()) return 0;
    walk.ticket = s.changes;
    std::string prefix;
    for (size_t i = count; i > 0; --i) {
        prefix.assign(key, 0, ends[i - 1]);
        const auto it = s.resolved.find(prefix);
        if (it == s.resolved.end()) continue;
        host = it->second.host;
        device = it->second.device;
        inode = it->second.inode;
        return i;
    }
    return 0;
}

bool FolderCache::WatchBefore(const std::string& folder, const struct stat* identity, Walk& walk) {
    if (walk.ticket == 0) return false;
    State& s = *state_;
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.Drain() || s.Watched(folder, identity) == nullptr || s.changes != walk.ticket) {
        walk.ticket = 0;
    }
    return walk.ticket != 0;
}

void FolderCache::Remember(std::string_view key, const std::string& host, const struct stat& st,
                           Walk& walk) {
    if (walk.ticket == 0) return;
    State& s = *state_;
    std::lock_guard<std::mutex> guard(s.mutex);
    // An event queued after the folder was looked at tells against it.
    if (!s.Drain() || s.changes != walk.ticket) {
        walk.ticket = 0;
        return;
    }
    State::Resolved& r = s.resolved[std::string(key)];
    r.host = host;
    r.device = st.st_dev;
    r.inode = st.st_ino;
}

}  // namespace platform
