// A geocoder over records given by the test: prefix search of lower-cased
// names among the records of the current level (all towns; the streets or
// house numbers whose parent is the level's parent), areas that can be
// selected, object names by (key, area). It counts the name look-ups.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/Geocoder.h"

// SetLevel and SelectArea leave their choice in level_, parent_ and currentArea, and later calls
// to Search and ReadObject filter by it. A new object starts at level 1 with area 1 selected, so
// towns can be searched without any set-up call. The public members are there for a test to fill
// in or read directly.
class ScriptedGeocoder : public Geocoder {
public:
    // Records in id order; a record listed in recordArea is seen only while
    // that area is selected.
    std::map<int32_t, GeocoderRecord> records;
    std::map<int32_t, uint16_t> recordArea;
    // Area 1 is known from the start. Any other area must be inserted here before SelectArea
    // accepts it.
    std::set<uint16_t> knownAreas{1};
    uint16_t currentArea = 1;
    std::map<std::pair<int32_t, int32_t>, GeocoderObjectName> objectNames;
    // Counts OtherMapTownName calls, including those that find nothing. OtherMapTownChain is not
    // counted.
    int nameLookups = 0;
    int closes = 0;
    int indexings = 0;
    // The last search's arguments.
    bool lastTownFilterValue = false;

    // The returned reference lets a test fill in further fields, and it stays valid when more
    // records are added because a std::map does not move its elements. Adding an id again
    // overwrites these four fields and keeps the others.
    GeocoderRecord& Add(int32_t id, int32_t kind, std::string name, int32_t parentId = 0) {
        GeocoderRecord& r = records[id];
        r.id = static_cast<uint32_t>(id);
        r.kind = kind;
        r.name = std::move(name);
        r.parent = static_cast<uint32_t>(parentId);
        return r;
    }

    int IndexMapFolders() override {
        ++indexings;
        return 0;
    }
    // Only the call is counted; the level, parent and selected area stay as they were.
    int Reset() override {
        ++closes;
        return 0;
    }
    // The ids are added to whatever the set already holds; it is not cleared first.
    int GetAreaIds(std::set<int32_t>& areas) override {
        for (uint16_t a : knownAreas) areas.insert(a);
        return 0;
    }
    std::string NormalizeText(const std::string& text) override {
        std::string out = text;
        // The characters go through unsigned char because std::tolower is undefined for negative
        // values, which bytes above 127 can be where char is signed.
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    }
    // Only the record names are lower-cased here, so the text must already be normalized: "ab"
    // finds "Abc" but "Ab" does not. An empty text matches each visible record of the level. Ids
    // come out in ascending order because the map is sorted by them.
    void Search(const std::string& text, std::vector<uint32_t>* nextChars, uint32_t& count,
                std::vector<uint32_t>& ids, bool groupStreets, bool, bool countOnly) override {
        lastTownFilterValue = groupStreets;
        ids.clear();
        if (nextChars) nextChars->clear();
        for (const auto& [id, r] : records) {
            if (!Visible(id) || r.kind != level_) continue;
            // Towns, at level 1, have no parent to match, so the parent filter applies from the
            // other levels on.
            if (level_ != 1 && static_cast<int32_t>(r.parent) != parent_) continue;
            // Starting rfind at position 0 limits the match to the beginning of the name.
            if (NormalizeText(r.name).rfind(text, 0) == 0) ids.push_back(static_cast<uint32_t>(id));
        }
        count = static_cast<uint32_t>(ids.size());
        // The count is taken before this line, so a count-only search still reports the number of
        // matches while returning no ids.
        if (countOnly) ids.clear();
    }
    // An unknown id and a record hidden by the selected area both give a default record. The level
    // plays no part here.
    GeocoderRecord ReadObject(uint32_t id) override {
        const auto key = static_cast<int32_t>(id);
        auto it = records.find(key);
        return it != records.end() && Visible(key) ? it->second : GeocoderRecord();
    }
    // Levels 2 and 3 need a non-zero child index. On failure the previous level and parent stay in
    // force.
    int SetLevel(int32_t code, int32_t childIndex, int32_t parentId) override {
        if ((code == 2 || code == 3) && childIndex == 0) return -408;
        level_ = code;
        parent_ = parentId;
        return 0;
    }
    int SelectArea(uint16_t area) override {
        // An unknown area is refused and the current one stays selected.
        if (knownAreas.count(area) == 0) return -409;
        currentArea = area;
        return 0;
    }
    uint16_t GetCurrentArea() override { return currentArea; }
    GeocoderObjectName OtherMapTownName(int32_t key, int32_t area) override {
        ++nameLookups;
        auto it = objectNames.find({key, area});
        return it != objectNames.end() ? it->second : GeocoderObjectName();
    }
    // One name is appended to the list, and on failure the list is left untouched.
    int OtherMapTownChain(int32_t key, int32_t area, std::vector<GeocoderName>& names) override {
        auto it = objectNames.find({key, area});
        if (it == objectNames.end()) return -1;
        names.push_back({it->second.name, it->second.flag});
        return 0;
    }

private:
    bool Visible(int32_t id) const {
        auto it = recordArea.find(id);
        // A record without an entry in recordArea is visible whichever area is selected.
        return it == recordArea.end() || it->second == currentArea;
    }

    int32_t level_ = 1;
    int32_t parent_ = 0;
};
