// Path helpers on UTF-8 device paths separated by backslashes, and the
// questions and changes about names on the device (see platform/files.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Kind flags of a path.
inline constexpr uint16_t kKindFile = 1;
inline constexpr uint16_t kKindDirectory = 2;
inline constexpr uint16_t kKindTemporary = 4;  // a mounted storage volume
inline constexpr uint16_t kKindAccessDenied = 256;
inline constexpr uint16_t kKindMissing = 512;

// --- Text only ---------------------------------------------------------------

// The text before the last backslash; a backslash at the very end is skipped
// first. Empty when there is no other backslash.
std::string GetParentDir(std::string_view path);
// The text after the last backslash (the whole path when there is none).
std::string GetFileName(std::string_view path);
// The file name without its extension.
std::string GetBaseName(std::string_view path);
// Replaces the file name's extension (or adds one); one leading dot of
// `extension` is skipped.
std::string ChangeExtension(std::string_view path, std::string_view extension);
// Replaces everything after the last backslash.
std::string ReplaceFileName(std::string_view path, std::string_view name);
// Appends `text` with no doubled backslash and without its trailing
// backslashes. Inserts no separator of its own.
void AppendPath(std::string& path, std::string_view text);
std::string GetPathSeparator();
// `text` rebuilt by AppendPath: no doubled and no trailing backslashes.
std::string MakePath(std::string_view text);
// The folder, a backslash when it is not empty and has none at its end, then
// the name appended by AppendPath.
std::string JoinPath(std::string_view folder, std::string_view name);
// MakePath of GetParentDir.
std::string ParentPath(std::string_view path);

// --- The program -------------------------------------------------------------

// The program file's full device path.
std::string GetProgramFilePath();
// The program's folder, with or without the backslash at its end.
std::string GetProgramDir(bool withTrailingBackslash = false);

// --- Questions and changes ---------------------------------------------------

uint16_t GetFileKind(std::string_view path);
// Exists, even when it cannot be read.
bool PathExists(std::string_view path);
bool IsDirectory(std::string_view path);
bool IsFile(std::string_view path);
// These return 0 or the device's error number.
int CopyFileTo(std::string_view source, std::string_view target);  // replaces the target
int MoveFileTo(std::string_view source, std::string_view target);  // never replaces (183)
int DeletePath(std::string_view path);                             // a file or an empty folder
// Moves a damaged file out of the way under the first free name of path +
// suffix, then path + suffix + "1", "2", ... (up to 999), never replacing
// an earlier copy; false when it could not be moved. `aside`, when given,
// receives the name it was moved to.
bool SetFileAside(std::string_view path, std::string_view suffix, std::string* aside = nullptr);
int CreateDir(std::string_view path);                              // 0 when the folder exists
// Bytes free for the program on the volume of the path; 0 when unknown.
uint64_t GetDiskFreeSpace(std::string_view path);

struct FolderEntry {
    std::string name;
    uint16_t kind = 0;
};

// Appends the entries of `folder` whose names match the wildcard `pattern`
// ("*", "*.sty"), sorted by name. 0, or the device's error when nothing
// matches (2) or the folder is missing (3); the list is then unchanged.
int ListFolder(std::string_view folder, std::string_view pattern,
               std::vector<FolderEntry>& entries);
