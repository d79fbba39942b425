#include "base/Path.h"

#include "platform/files.h"

namespace {

uint16_t KindFromAttributes(uint32_t attributes) {
    uint16_t kind = 0;
    if (attributes & platform::kAttrDirectory) {
        kind = kKindDirectory;
    } else if (attributes &
               (platform::kAttrNormal | platform::kAttrArchive | platform::kAttrReadOnly)) {
        kind = kKindFile;
    }
    if (attributes & platform::kAttrTemporary) kind |= kKindTemporary;
    return kind;
}

}  // namespace

std::string GetParentDir(std::string_view path) {
    std::string_view rest = path;
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    size_t slash = rest.rfind('\\');
    if (slash == std::string_view::npos) return std::string();
    return std::string(rest.substr(0, slash));
}

std::string GetFileName(std::string_view path) {
    size_t slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetBaseName(std::string_view path) {
    std::string name = GetFileName(path);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
    std::string out(path);
    size_t dot = out.rfind('.');
    size_t slash = out.rfind('\\');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        out.resize(dot + 1);
    } else {
        out += '.';
    }
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    AppendPath(out, extension);
    return out;
}

std::string ReplaceFileName(std::string_view path, std::string_view name) {
    size_t slash = path.rfind('\\');
    std::string out(slash == std::string_view::npos ? std::string_view()
                                                    : path.substr(0, slash + 1));
    AppendPath(out, name);
    return out;
}

void AppendPath(std::string& path, std::string_view text) {
    while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
    for (char c : text) {
        if (c == '\\' && !path.empty() && path.back() == '\\') continue;
        path += c;
    }
}

std::string GetPathSeparator() { return "\\"; }

std::string MakePath(std::string_view text) {
    std::string out;
    AppendPath(out, text);
    return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '\\') out += '\\';
    AppendPath(out, name);
    return out;
}

std::string ParentPath(std::string_view path) { return MakePath(GetParentDir(path)); }

std::string GetProgramFilePath() { return platform::GetProgramDevicePath(); }

std::string GetProgramDir(bool withTrailingBackslash) {
    std::string path = GetProgramFilePath();
    size_t slash = path.rfind('\\');
    path.resize(slash == std::string::npos ? 0 : slash + (withTrailingBackslash ? 1 : 0));
    return path;
}

uint16_t GetFileKind(std::string_view path) {
    uint32_t attributes = 0;
    switch (platform::GetAttributes(path, attributes)) {
        case 0:
            return KindFromAttributes(attributes);
        case 2:
        case 3:
        case 15:
        case 53:
            return kKindMissing;
        case 5:
            return kKindAccessDenied;
        default:
            return 0;
    }
}

bool PathExists(std::string_view path) {
    uint16_t kind = GetFileKind(path);
    return kind != 0 && kind != kKindMissing;
}

bool IsDirectory(std::string_view path) { return (GetFileKind(path) & kKindDirectory) != 0; }

bool IsFile(std::string_view path) { return (GetFileKind(path) & kKindFile) != 0; }

int CopyFileTo(std::string_view source, std::string_view target) {
    return platform::CopyFile(source, target);
}

int MoveFileTo(std::string_view source, std::string_view target) {
    return platform::MoveFile(source, target);
}

bool SetFileAside(std::string_view path, std::string_view suffix, std::string* aside) {
    constexpr int kTries = 1000;
    for (int i = 0; i < kTries; ++i) {
        std::string name = std::string(path) + std::string(suffix);
        if (i != 0) name += std::to_string(i);
        const int err = MoveFileTo(path, name);
        if (err == 0) {
            if (aside != nullptr) *aside = name;
            return true;
        }
        if (err != platform::kErrorAlreadyExists) return false;
    }
    return false;
}

int DeletePath(std::string_view path) {
    if (GetFileKind(path) & kKindDirectory) return platform::RemoveDirectory(path);
    return platform::DeleteFile(path);
}

int CreateDir(std::string_view path) {
    int err = platform::CreateDirectory(path);
    if (err == platform::kErrorAlreadyExists && GetFileKind(path) == kKindDirectory) return 0;
    return err;
}

uint64_t GetDiskFreeSpace(std::string_view path) { return platform::GetDiskFreeBytes(path); }

int ListFolder(std::string_view folder, std::string_view pattern,
               std::vector<FolderEntry>& entries) {
    std::string search(folder);
    if (!search.empty() && search.back() != '\\') search += '\\';
    AppendPath(search, pattern);
    std::vector<platform::FindEntry> found;
    if (int err = platform::FindFiles(search, found)) return err;
    for (auto& e : found) entries.push_back({std::move(e.name), KindFromAttributes(e.attributes)});
    return 0;
}
