// The device namespace: the program names files with backslash paths rooted
// at "\" as on the device, and this layer maps them below a host folder, the
// device root. Results are the device's error numbers (0 success, 2 file not
// found, 3 path not found, 5 access denied, 183 already exists, ...).
//
// - The root is TROVIKA_ROOT when set, else the folder two levels above the
//   program's folder, so that ROOT/SDMMC/Trovika/trovika4 sees itself as
//   "\SDMMC\Trovika\trovika4". Its first-level folders are the storage
//   volumes (marked with the temporary attribute, as the device marks cards).
// - A name that is missing is looked up again ignoring ASCII case.
// - Listings are sorted by name; moves never overwrite.
// - Nothing resolves outside the root: ".." that would leave it gives 3, as
//   does a path too long for the device (259 UTF-16 units) or not UTF-8.
//   Symbolic links are followed only as far as they stay beneath the root;
//   one that leads outside (or nowhere) gives 5 for anything opened, made,
//   copied to, renamed or removed through it. Renames and removals act on a
//   link itself, so only the folders on their way must stay inside. The one
//   exception is reading: a file opened read-only, copied from or asked for
//   its attributes may be a link to a regular file under the host's shared
//   data folder "/usr/share/" (the demo device's fonts are such links). The
//   program's own path comes from argv and is never opened through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Error numbers of the device.
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorNoMoreFiles = 18;
inline constexpr int kErrorGenFailure = 31;
inline constexpr int kErrorSharingViolation = 32;
inline constexpr int kErrorDiskFull = 112;
inline constexpr int kErrorDirNotEmpty = 145;
inline constexpr int kErrorAlreadyExists = 183;

// Attribute bits of the device.
inline constexpr uint32_t kAttrReadOnly = 0x1;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrNormal = 0x80;
inline constexpr uint32_t kAttrTemporary = 0x100;

// Longest device path in UTF-16 units (the device's buffers hold 260 with the
// terminating NUL).
inline constexpr size_t kMaxPathUnits = 259;

// --- The root and the program ------------------------------------------------

// Host folder of "\". Empty `hostFolder` goes back to the default choice.
// Returns the folder set before (empty: the default was in use).
std::string SetDeviceRoot(const std::string& hostFolder);
std::string GetDeviceRoot();

// The program's own path as it was started (argv[0]; made absolute, links
// not resolved). Without it (or after setting an empty path) the path the
// process was started by is taken from the system. Returns the path set
// before (empty: none).
std::string SetProgramHostPath(const std::string& argv0);
std::string GetProgramHostPath();
// The program's path in the device namespace ("\SDMMC\Trovika\trovika4"); a
// program outside the device root appears as "\" + its file name.
std::string GetProgramDevicePath();

// The whole of a host file (the system's /proc and /sys files, the
// registry's store): false when it cannot be opened. Read with the system's
// calls, not the C++ streams, whose locale machinery would be taken into
// every command that links this layer.
bool ReadHostFile(const std::string& hostPath, std::string& out);

// Test hook: links may lead to these host files as if they lay beneath the
// root (device files that fail reads or writes on purpose). An empty list
// clears it.
void AllowLinkTargetsForTest(const std::vector<std::string>& hostFiles);

// Whether the layer keeps what it learns of the host folders it looks in,
// each kept true by a watch on the folder (on, the default): a program that
// goes on looking in the same folders saves its look-ups. A command that
// looks at a few files once and ends turns it off before its first file
// call, and any watch held is dropped: each watch costs a call to set, and
// the system makes an ending process wait to take its watches down (tens of
// milliseconds at times). Off, every look-up goes to the system.
void SetFolderWatch(bool on);
// For a command that reads a set of files once and ends, while nothing
// changes its folders: what the layer learns of them is kept without any
// watch, so that each folder is listed and each path walked once, and the
// end waits for nothing. A change made meanwhile (by it or another process)
// may go unseen. SetFolderWatch ends it.
void KeepFoldersUnwatched();

// Maps a device path to the host path it names, applying the case-insensitive
// fallback to every part that exists. 0, 3, or 5 when links lead outside the
// root (no shared-data exception: callers may write there).
int ResolvePath(std::string_view devicePath, std::string& hostPath);

// --- Files -------------------------------------------------------------------

// A host file descriptor; kNoFile when nothing is open.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class OpenDisposition {
    kReadExisting,  // read only, the file must exist
    kOpenAlways,    // read/write, created when missing
    kCreateNew,     // read/write, fails with 183 when it exists
    kCreateAlways,  // read/write, created or truncated
    kOpenExisting,  // read/write, the file must exist
};

// 0 and the handle, or the device's error.
int OpenFile(std::string_view devicePath, OpenDisposition disposition, FileHandle& out);
// The same, also giving the file's size in `size` when the open learnt it
// (a read-only open checks what it opened), else -1: a reader that needs
// the size asks FileSize only then.
int OpenFile(std::string_view devicePath, OpenDisposition disposition, FileHandle& out,
             int64_t& size);
void CloseFile(FileHandle handle);
// Bytes read, or -1 with the error in `error`.
int64_t ReadFile(FileHandle handle, void* buffer, size_t n, int& error);
int64_t WriteFile(FileHandle handle, const void* buffer, size_t n, int& error);
// The same at an absolute offset, leaving the file position where it was
// (one system call where a seek and a read would take two).
int64_t ReadFileAt(FileHandle handle, int64_t offset, void* buffer, size_t n, int& error);
int64_t WriteFileAt(FileHandle handle, int64_t offset, const void* buffer, size_t n, int& error);
// New position, or -1 on failure. Origin 0 begin, 1 current, 2 end.
int64_t SeekFile(FileHandle handle, int64_t offset, int origin);
// Size in bytes, or -1.
int64_t FileSize(FileHandle handle);
// Maps the first `size` bytes of the file read-only into memory; null when
// that fails (or for size 0). The bytes stay readable until UnmapFile, also
// after the handle is closed; touching a page that the file no longer holds
// (it was cut meanwhile) ends the process, so only files that are replaced
// whole, never cut in place, are mapped.
const void* MapFileReadOnly(FileHandle handle, size_t size);
void UnmapFile(const void* address, size_t size);
// Cuts or extends the file to `length`. 0 or the error.
int TruncateFile(FileHandle handle, int64_t length);
int FlushFile(FileHandle handle);

// --- Names -------------------------------------------------------------------

// 0 and the attribute bits, or the error (2 or 3 when missing).
int GetAttributes(std::string_view devicePath, uint32_t& attributes);
// Copies a file, replacing an existing target. 0 or the error.
int CopyFile(std::string_view source, std::string_view target);
// Moves or renames a file or folder; never overwrites (183). 0 or the error.
int MoveFile(std::string_view source, std::string_view target);
int DeleteFile(std::string_view devicePath);
int RemoveDirectory(std::string_view devicePath);
int CreateDirectory(std::string_view devicePath);
// Free bytes for the caller on the volume that holds the path; 0 when unknown.
uint64_t GetDiskFreeBytes(std::string_view devicePath);

struct FindEntry {
    std::string name;
    uint32_t attributes = 0;
};

// Entries of a folder whose names match a wildcard pattern ("*", "?", case
// ignored; "*.*" matches every name), sorted by name. `search` is the folder
// path followed by the pattern, e.g. "\maps\*.sty". 0 with at least one entry,
// 2 when nothing matches, 3 when the folder is missing.
int FindFiles(std::string_view search, std::vector<FindEntry>& out);

// True when `name` matches the wildcard pattern as the device's find does.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// --- Change notification -----------------------------------------------------

// Filter bits of a watch.
inline constexpr int kNotifyFileName = 1;
inline constexpr int kNotifyDirName = 2;
inline constexpr int kNotifyAttributes = 4;
inline constexpr int kNotifySize = 8;
inline constexpr int kNotifyLastWrite = 16;

struct ChangeWatch;

// Watches one folder (not its sub-folders) for the changes that `filter`
// names. Null when the folder cannot be watched.
ChangeWatch* WatchFolder(std::string_view deviceFolder, int filter);
// True when a change was seen since the watch was (re-)armed. Does not block.
bool HasChanged(ChangeWatch* watch);
// Forgets the changes seen so far.
void RearmWatch(ChangeWatch* watch);
void CloseWatch(ChangeWatch* watch);

// Lets a thread that looks after watches sleep until one of them may have
// changed, another thread wakes it, or a time passes, instead of looking
// at them again and again. Watches without the system's notification are
// looked at every kWatchPollMs.
class WatchWaiter {
public:
    static constexpr uint32_t kWatchPollMs = 100;
    WatchWaiter();
    ~WatchWaiter();
    WatchWaiter(const WatchWaiter&) = delete;
    WatchWaiter& operator=(const WatchWaiter&) = delete;
    // Ends the current or the next wait at once; any thread.
    void Wake();
    // Waits as above, at most `ms` (UINT32_MAX: no limit of its own). What
    // a watch saw stays for HasChanged.
    void Wait(const std::vector<ChangeWatch*>& watches, uint32_t ms);

private:
    int pipe_[2] = {-1, -1};
};

}  // namespace platform
