/*
 * Maps both device paths to host paths, renames the source over the target and then flushes the
 * target's folder. ErrorOf turns host errors into device codes, while ResolvePath already answers
 * in those.
 */
#include "platform/filereplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files.h"

namespace platform {

namespace {

int ErrorOf(int err) {
    switch (err) {
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return kErrorAccessDenied;
        default:
            return kErrorGenFailure;
    }
}

// Makes the rename itself durable: without this a power cut right after it
// may bring back the old folder entry.
void SyncFolderOf(const std::string& hostFile) {
    const size_t slash = hostFile.find_last_of('/');
    // The slash is kept so that "/a.tmp" gives "/" and not an empty name.
    const std::string folder = slash == std::string::npos ? "." : hostFile.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

int ReplaceFile(std::string_view source, std::string_view target) {
    std::string from, to;
    if (int err = ResolvePath(source, from)) return err;
    if (int err = ResolvePath(target, to)) return err;
    struct stat st;
    // lstat does not follow links, so a source that is itself a symbolic link is refused below,
    // like a folder.
    if (lstat(from.c_str(), &st) != 0) return ErrorOf(errno);
    if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
    // Across file systems rename fails and leaves the target untouched; that comes back as the
    // general failure.
    if (rename(from.c_str(), to.c_str()) != 0) return ErrorOf(errno);
    SyncFolderOf(to);
    return 0;
}

}  // namespace platform
