// The warning sound of each POI category: files named "<anything>_<id>.wav"
// or ".ogg" in the "poi" folder of the current voice, then in the "poi"
// folder of the voices base's "default" folder. The first file found for an
// id wins (.wav before .ogg, the voice before the default). Names without
// '_' before the extension are ignored. UI thread only.
#pragma once

#include <map>
#include <string>

class PoiSoundMap {
public:
    PoiSoundMap(const std::string& voiceFolder, const std::string& voicesBase,
                const std::string& voiceRoot);

    // The sound file's path for a category id; empty when it has none.
    std::string GetSoundPath(int categoryId) const;
    void SetFolders(const std::string& voicesBase, const std::string& voiceRoot);
    void SetVoiceFolder(const std::string& voiceFolder);

private:
    void Rebuild();
    void Scan(const std::string& folder);

    std::map<int, std::string> sounds_;
    std::string defaultFolder_;
    std::string voiceRoot_;
    std::string voiceFolder_;
};
