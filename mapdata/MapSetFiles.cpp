#include "mapdata/MapSetFiles.h"

#include <array>
#include <set>
#include <string_view>

#include "base/IniFile.h"
#include "base/Path.h"
#include "mapdata/CoordinateSystem.h"

namespace {

constexpr std::array<std::string_view, 22> kAreaCodes = {
    "eu",  "pol", "ukr", "deu", "svk", "cze", "aut", "hun", "ben", "che", "fra",
    "ita", "gbr", "ibe", "dnk", "sca", "nba", "blr", "grc", "bal", "tur", "rus"};

std::string ToLower(std::string text) {
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

}  // namespace

int32_t AreaCodeToIndex(const std::string& code) {
    for (size_t i = 0; i < kAreaCodes.size(); ++i) {
        if (kAreaCodes[i] == code) return static_cast<int32_t>(i);
    }
    return -1;
}

std::string AreaIndexToCode(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(kAreaCodes.size())) return "";
    return std::string(kAreaCodes[static_cast<size_t>(index)]);
}

int AreaFolderFiles::Scan(const std::string& base) {
    base_ = base;
    folders_.clear();
    std::set<std::string> candidates;
    const std::string countries = JoinPath(base, "countries.txt");
    if (PathExists(countries)) {
        IniFile ini(false);
        if (ini.Load(countries.c_str()) != IniFile::kOk) return -1;
        for (const auto& [key, entry] : ini.Entries()) candidates.insert(ToLower(key));
    }
    std::vector<FolderEntry> entries;
    ListFolder(base, "*", entries);
    for (const FolderEntry& entry : entries) candidates.insert(ToLower(entry.name));
    for (const std::string& name : candidates) {
        if (AreaCodeToIndex(name) >= 0 || IsDirectory(JoinPath(JoinPath(base, name), "g"))) {
            folders_.push_back(name);
        }
    }
    return static_cast<int>(folders_.size());
}

int AreaFolderFiles::Load() { return IsFile(JoinPath(base_, "layer_config.ini")) ? 0 : -1; }

CoordinateSystem* AreaFolderFiles::CreateCoordinateSystem() {
    return new UnitCoordinateSystem(100000);
}
