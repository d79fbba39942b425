/*
 * Holds one sound path per category id in memory, so a lookup only reads the map and the folders
 * are listed only in Rebuild. The constructor and both setters store their folders and then
 * rebuild the whole map, because either folder can supply any id.
 */
#include "navigation/PoiSoundMap.h"

#include <vector>

#include "base/NumberText.h"
#include "base/Path.h"

PoiSoundMap::PoiSoundMap(const std::string& voiceFolder, const std::string& voicesBase,
                         const std::string& voiceRoot)
    : defaultFolder_(JoinPath(voicesBase, "default")),
      voiceRoot_(voiceRoot),
      voiceFolder_(voiceFolder) {
    Rebuild();
}

std::string PoiSoundMap::GetSoundPath(int categoryId) const {
    const auto it = sounds_.find(categoryId);
    return it == sounds_.end() ? std::string() : it->second;
}

void PoiSoundMap::SetFolders(const std::string& voicesBase, const std::string& voiceRoot) {
    defaultFolder_ = JoinPath(voicesBase, "default");
    voiceRoot_ = voiceRoot;
    Rebuild();
}

void PoiSoundMap::SetVoiceFolder(const std::string& voiceFolder) {
    voiceFolder_ = voiceFolder;
    Rebuild();
}

void PoiSoundMap::Rebuild() {
    sounds_.clear();
    Scan(JoinPath(JoinPath(voiceRoot_, voiceFolder_), "poi"));
    Scan(JoinPath(defaultFolder_, "poi"));
}

void PoiSoundMap::Scan(const std::string& folder) {
    std::vector<FolderEntry> entries;
    ListFolder(folder, "*.wav", entries);
    ListFolder(folder, "*.ogg", entries);
    for (const FolderEntry& e : entries) {
        const size_t u = e.name.rfind('_');
        const size_t d = e.name.rfind('.');
        // For "cam_12.wav" u is 3 and d is 6, so the id text is the two characters from index 4,
        // "12".
        if (u == std::string::npos || d == std::string::npos || u >= d) continue;
        // Text that is not a number reads as id 0, as ParseInt answers.
        const int id = ParseInt(std::string_view(e.name).substr(u + 1, d - u - 1));
        // emplace leaves an id that is already present alone, so the order of the scans decides
        // which file wins.
        sounds_.emplace(id, JoinPath(folder, e.name));
    }
}
