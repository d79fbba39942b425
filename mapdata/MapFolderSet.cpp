/*
 * Builds the list of area folders of a map set and reads version stamps from container headers.
 * Scan gathers lower-cased names from "countries.txt" and the directory listing into one set, then
 * accepts area codes by name and tests the others for a "g" folder. The conversions between code
 * and index share one fixed table with HasArea.
 */
#include "mapdata/MapFolderSet.h"

#include <algorithm>
#include <set>

#include "base/File.h"
#include "base/IniFile.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"

namespace {

// The position is the area index, so "eu" is 0 and "pol" is 1; the lane file reader skips index 0,
// so the order matters.
const char* const kAreaCodes[MapFolderSet::kAreaCount] = {
    "eu",  "pol", "ukr", "deu", "svk", "cze", "aut", "hun", "ben", "che", "fra",
    "ita", "gbr", "ibe", "dnk", "sca", "nba", "blr", "grc", "bal", "tur", "rus",
};

// Changes only the letters A to Z, whatever the locale; other bytes pass through.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

int MapFolderSet::AreaCodeToIndex(std::string_view code) {
    for (int i = 0; i < kAreaCount; ++i) {
        if (code == kAreaCodes[i]) return i;
    }
    return -1;
}

std::string MapFolderSet::AreaIndexToCode(int index) {
    if (index < 0 || index >= kAreaCount) return {};
    return kAreaCodes[index];
}

bool MapFolderSet::HasArea(int index) const {
    const std::string code = AreaIndexToCode(index);
    return !code.empty() && std::find(folders_.begin(), folders_.end(), code) != folders_.end();
}

void MapFolderSet::SetFolders(const std::vector<std::string>& names) { folders_ = names; }

int MapFolderSet::Scan(const std::string& base) {
    base_ = base;
    folders_.clear();
    // The set sorts the names and merges one found in both sources, which gives Folders its order.
    std::set<std::string> candidates;

    const std::string countries = JoinPath(base, "countries.txt");
    if (PathExists(countries)) {
        IniFile ini(false);
        if (ini.Load(countries.c_str()) != IniFile::kOk) return -1;
        for (const auto& [key, entry] : ini.Entries()) candidates.insert(Lower(key));
    }

    std::vector<FolderEntry> entries;
    ListFolder(base, "*", entries);
    // A name listed only as plain files cannot hold a "g" folder: it is not
    // looked in.
    std::set<std::string> files, folders;
    for (const FolderEntry& e : entries) {
        const std::string name = Lower(e.name);
        candidates.insert(name);
        ((e.kind & kKindDirectory) == 0 && (e.kind & kKindFile) != 0 ? files : folders)
            .insert(name);
    }

    for (const std::string& name : candidates) {
        // An area code is accepted without a look at the disk, even when only "countries.txt"
        // names it.
        if (AreaCodeToIndex(name) >= 0) {
            folders_.push_back(name);
            continue;
        }
        // Names known only from "countries.txt" are in neither set and go on to the "g" test.
        if (files.count(name) != 0 && folders.count(name) == 0) continue;
        if (IsDirectory(JoinPath(JoinPath(base, name), "g"))) {
            folders_.push_back(name);
        }
    }
    return static_cast<int>(folders_.size());
}

bool MapFolderSet::ReadContainerStamp(const std::string& path, ContainerStamp& stamp) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) return false;
    uint8_t h[32] = {};
    const int got = file.Read(h, sizeof h);
    if (got <= 0) return false;
    // A short file leaves the missing bytes zero.
    const ContainerHeader header = ContainerHeader::Parse(h);
    // Version 3 with minor 2 gives 0x00030002, so comparing the words compares the version first.
    stamp.versionWord =
        static_cast<uint32_t>(static_cast<uint16_t>(header.version)) << 16 | header.minor;
    // The length tests keep the zero fill from counting as file content: a 20-byte file can have
    // markOk but not checksumOk.
    stamp.checksumOk = got >= 24 && HeaderChecksum(h, 0, 20) == header.headerSum;
    stamp.markOk = got >= 16 && header.mark == ContainerHeader::kMark;
    return true;
}
