// The geocoder of a map set over the "d.geo" and "i.geo" files of its area
// folders: keeps one area open, searches the names of one level at a time
// (the towns of the area, the streets of a town, the house numbers of a
// street) by the beginning of any word, decodes the records it finds, and
// names the towns that other maps of the set refer to.
//
// While the typed text only grows from the text of the last complete search,
// results are filtered from the cached matches without reading the files; a
// text that does not begin with the cached one is searched in full. Results
// only ever hold names one of whose words begins with the text. A damaged
// file gives the opening codes or records of kind 0, never a read outside
// its data. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/Geocoder.h"
#include "mapdata/KeyIndex.h"
#include "mapdata/NameIndex.h"
#include "search/GeocoderFiles.h"

inline constexpr int kGeocoderNoAreaCode = -401;
inline constexpr int kGeocoderNoNameIndex = -408;
inline constexpr int kGeocoderUnknownArea = -409;
inline constexpr int kGeocoderNoKeyIndex = -410;

class FileGeocoder : public Geocoder {
public:
    // The map set and the label database are not owned and must outlive the
    // geocoder; without a label database nothing is searched or decoded.
    FileGeocoder(const MapFolderSet& folderSet, LabelDatabase* labels);
    ~FileGeocoder() override;

    // The folder scan: 0, -401 without an area folder, or the code of
    // selecting the first area found.
    int IndexMapFolders() override;
    // Closes every file and forgets the area, the caches and the other map;
    // the level and the folder tables remain. Returns 0.
    int Reset() override;
    int GetAreaIds(std::set<int32_t>& areas) override;
    std::string NormalizeText(const std::string& text) override;
    // The count is that of the names under the matched index node when the
    // list is incomplete.
    void Search(const std::string& text, std::vector<uint32_t>* nextChars, uint32_t& count,
                std::vector<uint32_t>& ids, bool groupStreets, bool forceFull,
                bool countOnly) override;
    GeocoderRecord ReadObject(uint32_t id) override;
    int SetLevel(int32_t level, int32_t nameIndex, int32_t parentId) override;
    int SelectArea(uint16_t areaId) override;
    uint16_t GetCurrentArea() override { return area_.Id(); }
    GeocoderObjectName OtherMapTownName(int32_t key, int32_t mapRef) override;
    int OtherMapTownChain(int32_t key, int32_t mapRef, std::vector<GeocoderName>& names) override;

    // True while the matches of the last complete search are kept (they
    // answer a longer text when that search's text was not empty).
    bool HasMatchCache() const { return hasCache_; }
    size_t MatchCacheSize() const { return cache_.size(); }

private:
    struct Match {
        std::string word;  // the normalised name from the matching word on
        GeocoderRecord record;
        uint32_t id = 0;
    };
    struct Pool {
        std::map<size_t, std::vector<uint8_t>> buffers;
        uint8_t* Get(size_t size);
    };

    bool IsReady() const;
    bool ReadAt(File& file, uint32_t offset, uint8_t* buffer, size_t n);
    GeocoderRecord ReadTown(uint32_t id);
    std::string Label(uint32_t nameRef, uint32_t areaCode);
    void ClearCache();
    bool OpenKeyIndex(KeyIndex& index, File& file, uint32_t offset, bool wide);
    // Cuts the word walk of one name into the cache; true when some word of
    // the name begins with text.
    bool CollectWords(const std::string& text, uint32_t id, const GeocoderRecord& record,
                      std::vector<uint32_t>* nextChars, std::vector<Match>* into);
    bool OpenOtherMap(uint32_t code);
    bool ReadOtherTown(uint32_t id, GeocoderRecord& record);

    const MapFolderSet& folderSet_;
    LabelDatabase* labels_;
    std::map<uint16_t, std::string> areaFolders_;
    std::map<uint16_t, std::string> codeFolders_;
    std::string currentFolder_;
    File data_;
    File index_;
    GeocoderHeader header_;
    int level_ = 0;
    uint32_t parent_ = 0;
    int parentKind_ = 0;
    GeocoderAreaTable areas_;
    GeocoderArea area_;
    NameIndex names_;
    // By area record field: 18, 14, 22, 26, 30, 34, then the groups.
    std::map<size_t, KeyIndex> keys_;
    KeyIndex wide_;
    bool hasCache_ = false;
    std::string cachedText_;
    std::vector<Match> cache_;

    File otherData_;
    uint32_t otherCode_ = 0;
    KeyIndex otherRefs_;
    uint32_t otherTownStart_ = 0x7FFFFFFF;
    uint32_t otherTownEnd_ = 0;
    std::map<uint32_t, uint16_t> otherTownStarts_;

    Pool chunkPool_;
    Pool inflatePool_;
};

// Makes FileGeocoder the geocoder of every map set opened from now on (its
// owner then calls IndexMapFolders).
void RegisterFileGeocoder();
