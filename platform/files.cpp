#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <limits.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/asciicase.h"
#include "platform/foldercache.h"

namespace platform {

namespace {

std::mutex g_rootMutex;
std::string g_rootOverride;
std::string g_programPath;
std::vector<std::string> g_allowedTargets;  // real paths; under g_rootMutex

// Collapses "." and ".." and doubled separators of an absolute host path.
std::string NormalizeHost(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string MakeAbsolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return NormalizeHost(path);
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return NormalizeHost("/" + path);
    return NormalizeHost(std::string(cwd) + "/" + path);
}

std::string RunningExecutable() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "/trovika4";
    return std::string(buf, static_cast<size_t>(n));
}

std::string HostParent(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The device counts UTF-16 units; a byte string that is not UTF-8 does not
// convert at all (returns SIZE_MAX).
size_t Utf16Units(std::string_view text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return SIZE_MAX;
        }
        if (i + len > text.size()) return SIZE_MAX;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return SIZE_MAX;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return SIZE_MAX;
        if (c == 0) return SIZE_MAX;
        units += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return units;
}

// Error for a host path that is missing: 2 when its folder exists, else 3.
int MissingError(const std::string& host) {
    struct stat st;
    if (stat(HostParent(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kErrorFileNotFound;
    return kErrorPathNotFound;
}

int FromErrno(int err, const std::string& host) {
    switch (err) {
        case 0:
            return 0;
        case ENOENT:
            return MissingError(host);
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrorAccessDenied;
        case EROFS:
            return 19;  // write protected
        case EEXIST:
            return kErrorAlreadyExists;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENAMETOOLONG:
            return 206;
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        case EINVAL:
            return 87;
        case EMFILE:
        case ENFILE:
            return 4;
        case EXDEV:
            return 17;
        default:
            return kErrorGenFailure;
    }
}

// Looks a name up in a host folder ignoring ASCII case; the first match in
// byte order wins so that the choice is stable. `identity` is the folder's
// status when the caller has it. *listed tells whether the folder could be
// read at all.
bool FindIgnoringCase(const std::string& folder, std::string_view name, std::string& found,
                      bool* listed = nullptr, const struct stat* identity = nullptr) {
    return FolderCache::Instance().FindIgnoringCase(folder, name, identity, found, listed);
}

// Splits a device path into its parts, applying "." and "..". False when the
// path would leave the root.
bool SplitDevicePath(std::string_view path, std::vector<std::string_view>& parts) {
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    return true;
}

// How far a resolved path may lead through symbolic links.
enum class Reach {
    kLinkItself,      // the last part is acted on itself (rename, unlink, mkdir)
    kFollow,          // everything is followed and must stay beneath the root
    kFollowReadOnly,  // the same, but a regular file of the host's shared data
                      // (kSharedDataFolder) may be read where a link leads there
};

// Where the demo device's font links lead: files that every user of the host
// may read and no one writes through this layer.
constexpr char kSharedDataFolder[] = "/usr/share/";

bool IsBeneath(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

// The real path of the nearest part of host that exists, links followed;
// false when a link on the way leads nowhere.
bool NearestRealPath(std::string host, std::string& real) {
    for (;;) {
        struct stat st;
        if (lstat(host.c_str(), &st) == 0) {
            char buf[PATH_MAX];
            if (realpath(host.c_str(), buf) == nullptr) return false;
            real = buf;
            return true;
        }
        if (host == "/" || host.empty()) return false;
        host = HostParent(host);
    }
}

// Checks that the host path, once links are followed as `reach` says, stays
// beneath the device root: 0, or 5 when it would lead outside (or through a
// link that leads nowhere, which a create would follow outside). A walk with
// realpath rather than a descriptor walk: a link swapped in between the check
// and the use is not caught.
int Confine(const std::string& host, Reach reach) {
    std::string root = GetDeviceRoot();
    char buf[PATH_MAX];
    if (realpath(root.c_str(), buf) != nullptr) root = buf;
    std::string real;
    if (reach == Reach::kLinkItself) {
        if (host == root) return 0;
        return NearestRealPath(HostParent(host), real) && IsBeneath(real, root)
                   ? 0
                   : kErrorAccessDenied;
    }
    if (!NearestRealPath(host, real)) return kErrorAccessDenied;
    if (IsBeneath(real, root)) return 0;
    {
        std::lock_guard<std::mutex> guard(g_rootMutex);
        for (const std::string& allowed : g_allowedTargets) {
            if (real == allowed) return 0;
        }
    }
    struct stat st;
    if (reach == Reach::kFollowReadOnly && real.rfind(kSharedDataFolder, 0) == 0 &&
        stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return 0;
    }
    return kErrorAccessDenied;
}

// Maps a device path below the root. The parts are looked up one by one
// (for the case-insensitive fallback), from the longest leading folder that
// an earlier look-up resolved and the folder cache still vouches for; when
// none of them is a symbolic link the host path lies beneath the root as
// written, and the costly walk of Confine (a stat and a readlink for every
// folder of the host path, the root's own included) is skipped. *linkFree
// tells the caller so, who then opens with O_NOFOLLOW: a link put in the last
// part's place meanwhile is refused rather than followed. *last, when given,
// receives what the look-up saw of the last part.
struct LastPart {
    struct stat status;    // its own status, when `seen`
    bool seen = false;     // looked at, and no link
    bool missing = false;  // in no case among the names of a folder that was looked at
};
int Resolve(std::string_view devicePath, std::string& host, size_t* depth,
            Reach reach = Reach::kFollow, bool* linkFree = nullptr, LastPart* last = nullptr) {
    if (last != nullptr) *last = LastPart{};
    if (devicePath.empty()) return kErrorPathNotFound;
    if (Utf16Units(devicePath) > kMaxPathUnits) return kErrorPathNotFound;
    std::vector<std::string_view> parts;
    if (!SplitDevicePath(devicePath, parts)) return kErrorPathNotFound;
    std::string current = GetDeviceRoot();
    // The cache's key of each leading folder: the root, then the parts as
    // written (neither holds a NUL, the parts no backslash).
    std::string key = current;
    key.push_back('\0');
    std::vector<size_t> ends;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) key.push_back('\\');
        key.append(parts[i]);
        ends.push_back(key.size());
    }
    FolderCache& cache = FolderCache::Instance();
    FolderCache::Walk walk;
    // The status of `current` when it was looked at and is a folder itself
    // rather than a link to one.
    struct stat folder;
    bool folderKnown = false;
    std::string known;
    // The last part is left to the system: it is mostly a file.
    const size_t first = parts.empty()
                             ? 0
                             : cache.LongestKnown(key, ends.data(), parts.size() - 1, known,
                                                  folder.st_dev, folder.st_ino, walk);
    if (first > 0) {
        current = std::move(known);
        folderKnown = true;
    }
    bool lookUp = true;
    bool sawLink = false;
    bool previousIsFile = false;
    for (size_t i = first; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        std::string candidate = current + "/" + std::string(part);
        struct stat st;
        bool isFolder = false;
        bool isFile = false;
        if (lookUp) {
            // Watched before it is looked in, so that a change after the
            // look tells against what the look found.
            const bool remember = i + 1 < parts.size() && !sawLink &&
                                  cache.WatchBefore(current, folderKnown ? &folder : nullptr, walk);
            if (lstat(candidate.c_str(), &st) == 0) {
                sawLink = sawLink || S_ISLNK(st.st_mode);
                isFolder = S_ISDIR(st.st_mode);
                isFile = !isFolder && !S_ISLNK(st.st_mode);
            } else {
                const int err = errno;
                std::string found;
                bool listed = false;
                if (err == ENOENT && FindIgnoringCase(current, part, found, &listed,
                                                      folderKnown ? &folder : nullptr)) {
                    candidate = current + "/" + found;
                    const bool seen = lstat(candidate.c_str(), &st) == 0;
                    sawLink = sawLink || !seen || S_ISLNK(st.st_mode);
                    isFolder = seen && S_ISDIR(st.st_mode);
                    isFile = seen && !isFolder && !S_ISLNK(st.st_mode);
                } else {
                    // Nothing further down exists either. Where the part
                    // could not be looked at, or its folder not listed, the
                    // full check decides; beneath a file that is no link
                    // there is nothing to check.
                    const bool beneathFile = err == ENOTDIR && previousIsFile;
                    sawLink = sawLink || (!beneathFile && (err != ENOENT || !listed));
                    lookUp = false;
                    if (i + 1 == parts.size() && last != nullptr) {
                        last->missing = err == ENOENT && folderKnown && !sawLink;
                    }
                }
            }
            if (isFolder) folder = st;
            if (isFolder && remember && !sawLink) {
                cache.Remember(std::string_view(key).substr(0, ends[i]), candidate, st, walk);
            }
            if (i + 1 == parts.size() && last != nullptr && (isFolder || isFile)) {
                last->status = st;
                last->seen = true;
            }
        }
        folderKnown = isFolder;
        previousIsFile = isFile;
        current = std::move(candidate);
    }
    if (!parts.empty() && sawLink) {
        if (int err = Confine(current, reach)) return err;
    }
    host = std::move(current);
    if (depth != nullptr) *depth = parts.size();
    if (linkFree != nullptr) *linkFree = !sawLink && !parts.empty();
    return 0;
}

uint32_t AttributesOf(const struct stat& st, size_t depth) {
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes = kAttrDirectory;
        if (depth == 1) attributes |= kAttrTemporary;
    } else if (S_ISREG(st.st_mode)) {
        attributes = kAttrArchive;
    }
    if (attributes != 0 && (st.st_mode & 0222) == 0) attributes |= kAttrReadOnly;
    return attributes;
}

}  // namespace

void AllowLinkTargetsForTest(const std::vector<std::string>& hostFiles) {
    std::vector<std::string> reals;
    for (const std::string& file : hostFiles) {
        char buf[PATH_MAX];
        if (realpath(file.c_str(), buf) != nullptr) reals.emplace_back(buf);
    }
    std::lock_guard<std::mutex> guard(g_rootMutex);
    g_allowedTargets = std::move(reals);
}

void SetFolderWatch(bool on) { FolderCache::Instance().SetEnabled(on); }
void KeepFoldersUnwatched() { FolderCache::Instance().SetUnwatched(); }

std::string SetDeviceRoot(const std::string& hostFolder) {
    std::lock_guard<std::mutex> guard(g_rootMutex);
    std::string previous = g_rootOverride;
    g_rootOverride = hostFolder.empty() ? std::string() : MakeAbsolute(hostFolder);
    return previous;
}

std::string GetDeviceRoot() {
    {
        std::lock_guard<std::mutex> guard(g_rootMutex);
        if (!g_rootOverride.empty()) return g_rootOverride;
    }
    const char* env = std::getenv("TROVIKA_ROOT");
    if (env != nullptr && *env != '\0') return MakeAbsolute(env);
    // ROOT/SDMMC/Trovika/trovika4: the program's folder is two levels below.
    return HostParent(HostParent(HostParent(GetProgramHostPath())));
}

std::string SetProgramHostPath(const std::string& argv0) {
    std::string path;
    // A bare name was found through PATH; only the system knows where.
    if (argv0.empty()) {
        path.clear();
    } else if (argv0.find('/') == std::string::npos) {
        path = RunningExecutable();
    } else {
        path = MakeAbsolute(argv0);
    }
    std::lock_guard<std::mutex> guard(g_rootMutex);
    std::string previous = g_programPath;
    g_programPath = path;
    return previous;
}

std::string GetProgramHostPath() {
    {
        std::lock_guard<std::mutex> guard(g_rootMutex);
        if (!g_programPath.empty()) return g_programPath;
    }
    // The path the program was started by, as the system kept it; taken once,
    // before anything changes the working folder.
    static const std::string started = [] {
        std::string argv0;
        ReadHostFile("/proc/self/cmdline", argv0);
        argv0.resize(std::strlen(argv0.c_str()));
        if (argv0.find('/') == std::string::npos) return RunningExecutable();
        return MakeAbsolute(argv0);
    }();
    return started;
}

bool ReadHostFile(const std::string& hostPath, std::string& out) {
    out.clear();
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return true;
}

std::string GetProgramDevicePath() {
    std::string program = GetProgramHostPath();
    std::string root = GetDeviceRoot();
    std::string rest;
    if (root == "/") {
        rest = program.substr(1);
    } else if (program.size() > root.size() + 1 && program.compare(0, root.size(), root) == 0 &&
               program[root.size()] == '/') {
        rest = program.substr(root.size() + 1);
    } else {
        rest = program.substr(program.rfind('/') + 1);
    }
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return "\\" + rest;
}

int ResolvePath(std::string_view devicePath, std::string& hostPath) {
    return Resolve(devicePath, hostPath, nullptr);
}

int OpenFile(std::string_view devicePath, OpenDisposition disposition, FileHandle& out) {
    int64_t size = -1;
    return OpenFile(devicePath, disposition, out, size);
}

int OpenFile(std::string_view devicePath, OpenDisposition disposition, FileHandle& out,
             int64_t& size) {
    out = kNoFile;
    size = -1;
    std::string host;
    const Reach reach =
        disposition == OpenDisposition::kReadExisting ? Reach::kFollowReadOnly : Reach::kFollow;
    bool linkFree = false;
    LastPart last;
    if (int err = Resolve(devicePath, host, nullptr, reach, &linkFree, &last)) return err;
    // A file that must exist and was just seen missing is not asked for again.
    const bool mustExist = disposition == OpenDisposition::kReadExisting ||
                           disposition == OpenDisposition::kOpenExisting;
    if (mustExist && last.missing) return kErrorFileNotFound;
    int flags = O_CLOEXEC | (linkFree ? O_NOFOLLOW : 0);
    switch (disposition) {
        case OpenDisposition::kReadExisting:
            flags |= O_RDONLY;
            break;
        case OpenDisposition::kOpenAlways:
            flags |= O_RDWR | O_CREAT;
            break;
        case OpenDisposition::kCreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
        case OpenDisposition::kCreateAlways:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case OpenDisposition::kOpenExisting:
            flags |= O_RDWR;
            break;
    }
    int fd = open(host.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP && linkFree) {
        // A link took the last part's place after the look-up: resolve
        // again, this time through the full check.
        if (int err = Resolve(devicePath, host, nullptr, reach, &linkFree)) return err;
        if (!linkFree) flags &= ~O_NOFOLLOW;
        fd = open(host.c_str(), flags, 0666);
    }
    if (fd < 0) return FromErrno(errno, host);
    // Folders are not files on the device. Only a read-only open reaches
    // one; the others fail on it with EISDIR.
    struct stat st;
    if (disposition == OpenDisposition::kReadExisting &&
        (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(fd);
        return kErrorAccessDenied;
    }
    if (disposition == OpenDisposition::kReadExisting) size = static_cast<int64_t>(st.st_size);
    out = fd;
    return 0;
}

void CloseFile(FileHandle handle) {
    if (handle != kNoFile) close(handle);
}

int64_t ReadFile(FileHandle handle, void* buffer, size_t n, int& error) {
    error = 0;
    for (;;) {
        ssize_t got = read(handle, buffer, n);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = FromErrno(errno, std::string());
        return -1;
    }
}

int64_t WriteFile(FileHandle handle, const void* buffer, size_t n, int& error) {
    error = 0;
    size_t done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < n) {
        ssize_t put = write(handle, bytes + done, n - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = FromErrno(errno, std::string());
            break;
        }
        if (put == 0) break;
        done += static_cast<size_t>(put);
    }
    return done == 0 && error != 0 ? -1 : static_cast<int64_t>(done);
}

int64_t ReadFileAt(FileHandle handle, int64_t offset, void* buffer, size_t n, int& error) {
    error = 0;
    if (offset < 0) {
        error = 87;
        return -1;
    }
    for (;;) {
        ssize_t got = pread(handle, buffer, n, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = FromErrno(errno, std::string());
        return -1;
    }
}

int64_t WriteFileAt(FileHandle handle, int64_t offset, const void* buffer, size_t n, int& error) {
    error = 0;
    if (offset < 0) {
        error = 87;
        return -1;
    }
    size_t done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < n) {
        ssize_t put = pwrite(handle, bytes + done, n - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            error = FromErrno(errno, std::string());
            break;
        }
        if (put == 0) break;
        done += static_cast<size_t>(put);
    }
    return done == 0 && error != 0 ? -1 : static_cast<int64_t>(done);
}

int64_t SeekFile(FileHandle handle, int64_t offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return -1;
    off_t pos = lseek(handle, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t FileSize(FileHandle handle) {
    struct stat st;
    if (fstat(handle, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

const void* MapFileReadOnly(FileHandle handle, size_t size) {
    if (size == 0) return nullptr;
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void UnmapFile(const void* address, size_t size) {
    if (address != nullptr && size > 0) munmap(const_cast<void*>(address), size);
}

int TruncateFile(FileHandle handle, int64_t length) {
    if (length < 0) return 87;
    if (ftruncate(handle, static_cast<off_t>(length)) != 0) return FromErrno(errno, std::string());
    return 0;
}

int FlushFile(FileHandle handle) {
    if (fsync(handle) != 0) return FromErrno(errno, std::string());
    return 0;
}

int GetAttributes(std::string_view devicePath, uint32_t& attributes) {
    attributes = 0;
    std::string host;
    size_t depth = 0;
    LastPart last;
    if (int err = Resolve(devicePath, host, &depth, Reach::kFollowReadOnly, nullptr, &last)) {
        return err;
    }
    if (last.missing) return kErrorFileNotFound;
    // A part that is no link was looked at already; a link is followed now.
    struct stat& st = last.status;
    if (!last.seen && stat(host.c_str(), &st) != 0) return FromErrno(errno, host);
    attributes = AttributesOf(st, depth);
    return 0;
}

int CopyFile(std::string_view source, std::string_view target) {
    std::string from, to;
    if (int err = Resolve(source, from, nullptr, Reach::kFollowReadOnly)) return err;
    if (int err = Resolve(target, to, nullptr)) return err;
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return FromErrno(errno, from);
    struct stat sst;
    if (fstat(in, &sst) != 0 || S_ISDIR(sst.st_mode)) {
        close(in);
        return kErrorAccessDenied;
    }
    struct stat tst;
    if (stat(to.c_str(), &tst) == 0) {
        // Truncating the target would destroy the source when both are one file.
        if (tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) {
            close(in);
            return kErrorSharingViolation;
        }
        if (S_ISDIR(tst.st_mode)) {
            close(in);
            return kErrorAccessDenied;
        }
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        int err = FromErrno(errno, to);
        close(in);
        return err;
    }
    int result = 0;
    char buf[65536];
    for (;;) {
        ssize_t got = read(in, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = FromErrno(errno, from);
            break;
        }
        if (got == 0) break;
        int werr = 0;
        if (WriteFile(out, buf, static_cast<size_t>(got), werr) != got) {
            result = werr != 0 ? werr : kErrorDiskFull;
            break;
        }
    }
    close(in);
    if (close(out) != 0 && result == 0) result = FromErrno(errno, to);
    return result;
}

int MoveFile(std::string_view source, std::string_view target) {
    std::string from, to;
    if (int err = Resolve(source, from, nullptr, Reach::kLinkItself)) return err;
    if (int err = Resolve(target, to, nullptr, Reach::kLinkItself)) return err;
    struct stat sst;
    if (lstat(from.c_str(), &sst) != 0) return FromErrno(errno, from);
    struct stat tst;
    if (lstat(to.c_str(), &tst) == 0) {
        if (tst.st_dev != sst.st_dev || tst.st_ino != sst.st_ino) return kErrorAlreadyExists;
        // Only the case of the name changes: rename to the name as written.
        std::vector<std::string_view> parts;
        SplitDevicePath(target, parts);
        to = HostParent(to) + "/" + std::string(parts.back());
        if (rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno, to);
        return 0;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse to replace; the check above stands in.
        if (rename(from.c_str(), to.c_str()) == 0) return 0;
        err = errno;
    }
    if (err == EXDEV && S_ISREG(sst.st_mode)) {
        if (int copyErr = CopyFile(source, target)) return copyErr;
        if (unlink(from.c_str()) != 0) return FromErrno(errno, from);
        return 0;
    }
    return FromErrno(err, to);
}

int DeleteFile(std::string_view devicePath) {
    std::string host;
    if (int err = Resolve(devicePath, host, nullptr, Reach::kLinkItself)) return err;
    if (unlink(host.c_str()) != 0) return FromErrno(errno, host);
    return 0;
}

int RemoveDirectory(std::string_view devicePath) {
    std::string host;
    size_t depth = 0;
    if (int err = Resolve(devicePath, host, &depth, Reach::kLinkItself)) return err;
    if (depth == 0) return kErrorAccessDenied;  // the root stays
    if (rmdir(host.c_str()) != 0) {
        if (errno == ENOTDIR) return 267;  // not a folder
        return FromErrno(errno, host);
    }
    return 0;
}

int CreateDirectory(std::string_view devicePath) {
    std::string host;
    if (int err = Resolve(devicePath, host, nullptr, Reach::kLinkItself)) return err;
    if (mkdir(host.c_str(), 0777) != 0) return FromErrno(errno, host);
    return 0;
}

uint64_t GetDiskFreeBytes(std::string_view devicePath) {
    std::string host;
    if (Resolve(devicePath, host, nullptr) != 0) host = GetDeviceRoot();
    struct statvfs vfs;
    // Ask the nearest folder that exists: a file yet to be written counts
    // against its volume too.
    for (;;) {
        if (statvfs(host.c_str(), &vfs) == 0) {
            return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
        }
        if (host == "/" || host.empty()) return 0;
        host = HostParent(host);
    }
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Greedy wildcard match with one back-track point; '?' takes one
    // character (a whole UTF-8 sequence).
    auto charLen = [](std::string_view s, size_t i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        return std::min(len, s.size() - i);
    };
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += charLen(name, n);
        } else if (p < pattern.size() && AsciiLower(pattern[p]) == AsciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += charLen(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

int FindFiles(std::string_view search, std::vector<FindEntry>& out) {
    size_t cut = search.find_last_of("\\/");
    std::string_view folder =
        cut == std::string_view::npos ? std::string_view() : search.substr(0, cut);
    std::string_view pattern = cut == std::string_view::npos ? search : search.substr(cut + 1);
    if (Utf16Units(search) > kMaxPathUnits) return kErrorPathNotFound;
    std::string host;
    size_t depth = 0;
    if (folder.empty() || folder.find_first_not_of("\\/") == std::string_view::npos) {
        host = GetDeviceRoot();
    } else if (int err = Resolve(folder, host, &depth)) {
        return err;
    }
    DIR* dir = opendir(host.c_str());
    if (dir == nullptr) return kErrorPathNotFound;
    std::vector<FindEntry> found;
    while (dirent* e = readdir(dir)) {
        std::string_view name(e->d_name);
        if (name == "." || name == ".." || pattern.empty()) continue;
        if (!MatchesPattern(pattern, name)) continue;
        struct stat st;
        std::string full = host + "/" + std::string(name);
        FindEntry entry;
        entry.name.assign(name);
        if (stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0) {
            entry.attributes = AttributesOf(st, depth + 1);
        }
        found.push_back(std::move(entry));
    }
    closedir(dir);
    if (found.empty()) return kErrorFileNotFound;
    std::sort(found.begin(), found.end(),
              [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
    for (auto& e : found) out.push_back(std::move(e));
    return 0;
}

// --- Change notification -------------------------------------------------------

struct ChangeWatch {
    int filter = 0;
    std::string host;
    int fd = -1;  // inotify; -1 when polling
    bool changed = false;
    std::vector<std::string> snapshot;  // polling: what the filter sees
};

namespace {

std::vector<std::string> TakeSnapshot(const ChangeWatch& w) {
    std::vector<std::string> names;
    DIR* dir = opendir(w.host.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        struct stat st;
        std::string full = w.host + "/" + std::string(name);
        bool isDir = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if ((isDir && (w.filter & kNotifyDirName)) || (!isDir && (w.filter & kNotifyFileName))) {
            std::string line(name);
            if (!isDir && (w.filter & (kNotifySize | kNotifyLastWrite))) {
                line += "|" + std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) +
                        "." + std::to_string(st.st_mtim.tv_nsec);
            }
            names.push_back(std::move(line));
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

ChangeWatch* WatchFolder(std::string_view deviceFolder, int filter) {
    std::string host;
    if (deviceFolder.find_first_not_of("\\/") == std::string_view::npos) {
        host = GetDeviceRoot();
    } else if (Resolve(deviceFolder, host, nullptr) != 0) {
        return nullptr;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto* w = new ChangeWatch;
    w->filter = filter;
    w->host = host;
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (kNotifyFileName | kNotifyDirName)) {
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    }
    if (filter & kNotifyAttributes) mask |= IN_ATTRIB;
    if (filter & (kNotifySize | kNotifyLastWrite)) mask |= IN_MODIFY | IN_CLOSE_WRITE;
    w->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w->fd >= 0 && inotify_add_watch(w->fd, host.c_str(), mask) < 0) {
        close(w->fd);
        w->fd = -1;
    }
    if (w->fd < 0) w->snapshot = TakeSnapshot(*w);  // no inotify: compare listings
    return w;
}

bool HasChanged(ChangeWatch* w) {
    if (w == nullptr) return false;
    if (w->fd < 0) {
        if (!w->changed && TakeSnapshot(*w) != w->snapshot) w->changed = true;
        return w->changed;
    }
    alignas(inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(w->fd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            bool isDir = (ev->mask & IN_ISDIR) != 0;
            bool nameEvent =
                (ev->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0;
            if (!nameEvent || (isDir && (w->filter & kNotifyDirName)) ||
                (!isDir && (w->filter & kNotifyFileName))) {
                if ((ev->mask & IN_IGNORED) == 0) w->changed = true;
            }
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
    return w->changed;
}

void RearmWatch(ChangeWatch* w) {
    if (w == nullptr) return;
    w->changed = false;
    if (w->fd < 0) w->snapshot = TakeSnapshot(*w);
}

void CloseWatch(ChangeWatch* w) {
    if (w == nullptr) return;
    if (w->fd >= 0) close(w->fd);
    delete w;
}

WatchWaiter::WatchWaiter() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
}

WatchWaiter::~WatchWaiter() {
    if (pipe_[0] >= 0) close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
}

void WatchWaiter::Wake() {
    if (pipe_[1] < 0) return;
    const char byte = 1;
    // A full pipe wakes the waiter all the same.
    ssize_t ignored = write(pipe_[1], &byte, 1);
    (void)ignored;
}

void WatchWaiter::Wait(const std::vector<ChangeWatch*>& watches, uint32_t ms) {
    std::vector<pollfd> fds;
    // Without a pipe to be woken by, the waiter must look as often as a
    // polled watch would.
    uint32_t limit = pipe_[0] >= 0 ? ms : std::min<uint32_t>(ms, kWatchPollMs);
    if (pipe_[0] >= 0) fds.push_back({pipe_[0], POLLIN, 0});
    for (ChangeWatch* w : watches) {
        if (w == nullptr) continue;
        if (w->fd >= 0) {
            fds.push_back({w->fd, POLLIN, 0});
        } else {
            limit = std::min<uint32_t>(limit, kWatchPollMs);
        }
    }
    const int timeout = limit == UINT32_MAX ? -1 : int(std::min<uint32_t>(limit, INT32_MAX));
    if (poll(fds.data(), fds.size(), timeout) > 0 && pipe_[0] >= 0 && (fds[0].revents & POLLIN)) {
        char buf[64];
        while (read(pipe_[0], buf, sizeof buf) > 0) {
        }
    }
}

}  // namespace platform
