// What the file layer knows of the host folders it looked in, kept true by
// one inotify watch on each: the names of a folder (for the look-up that
// ignores case) and the device folders already resolved to a host folder
// (so that a path is not looked at folder by folder again on every call).
//
// The kernel queues the event of every name made, removed or moved in a
// watched folder, by this process or any other, before the call that made
// the change returns; the queue is applied before each answer, so nothing
// is answered that a change already made has falsified.
//
// - A resolved folder is remembered only while every folder on its way,
//   the root included, is watched. A name event in one of them forgets the
//   resolved folders through any name equal to it ignoring case (a new
//   exact name would win over the case-insensitive match); a folder
//   removed, moved away or no longer watched forgets everything beneath it;
//   an overflowing queue forgets everything. Only folders reached without a
//   symbolic link are remembered, and failures never.
// - Without inotify (or past its limits), or switched off, nothing is
//   remembered and every look-up goes to the system.
// - Kept unwatched (SetUnwatched), what is learnt is remembered as if
//   watched, and no change is ever heard of.
//
// Any thread may call; one lock guards the whole. Internal to the platform
// layer.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class FolderCache {
public:
    static FolderCache& Instance();

    // Off: the watches are dropped, the inotify descriptor closed and
    // nothing is remembered until it is switched on again.
    void SetEnabled(bool on);
    // Keeps what it learns without watching anything, for a process whose
    // folders nothing changes while it runs: a change made meanwhile may go
    // unseen. SetEnabled ends it and forgets what was kept.
    void SetUnwatched();

    // The first name of host `folder` in byte order that equals `name`
    // ignoring ASCII case. `identity`, when known, is the folder's own
    // status, which tells whether the path still leads to the folder
    // watched. *listed tells whether the folder could be read at all.
    bool FindIgnoringCase(const std::string& folder, std::string_view name,
                          const struct stat* identity, std::string& found, bool* listed);

    // A walk through the folders of one path: it starts from the longest
    // folder already resolved and may remember the ones it resolves itself,
    // unless anything changed meanwhile.
    struct Walk {
        uint64_t ticket = 0;  // changes seen when the walk began; 0: remember nothing
    };

    // Begins a walk. `key` names the device folders of a path: its first
    // `count` folders end at ends[0], ends[1], ... Answers how many leading
    // folders are known, and for the last of them its host path and
    // identity; 0 when none is.
    size_t LongestKnown(const std::string& key, const size_t* ends, size_t count, std::string& host,
                        dev_t& device, ino_t& inode, Walk& walk);
    // Watches host `folder` (whose status the walk saw as `identity`; null
    // for the root, whose path is taken as it is) before its entries are
    // looked at; false, and the walk remembers nothing more, when it cannot
    // be watched or anything changed since the walk began.
    bool WatchBefore(const std::string& folder, const struct stat* identity, Walk& walk);
    // Remembers that device folder `key` is host folder `host` with status
    // `st`, unless anything changed since the walk began.
    void Remember(std::string_view key, const std::string& host, const struct stat& st, Walk& walk);

private:
    FolderCache();
    struct State;
    State* state_;  // never destroyed: files may be opened during static destruction
};

}  // namespace platform
