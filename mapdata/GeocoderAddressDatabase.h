// The address database served by the map set's geocoder, with a small cache
// of object names and the three-level resolution of written addresses.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "mapdata/AddressDatabase.h"

class GeocoderAddressDatabase : public AddressDatabase {
public:
    static constexpr size_t kNameCacheSize = 20;
    static constexpr int64_t kNameKeepSeconds = 600;

    // Makes the geocoder of the map set (none when no geocoder can be made;
    // every question then gets its "nothing" answer) and lists its areas.
    GeocoderAddressDatabase(const MapFolderSet& folderSet, LabelDatabase* labels);
    // Takes a geocoder made elsewhere (may be null).
    explicit GeocoderAddressDatabase(std::unique_ptr<Geocoder> geocoder);
    ~GeocoderAddressDatabase() override;

    void Reload() override;
    void Suspend() override;
    void Resume() override;
    bool Search(const std::string& text, int32_t a, int32_t b, std::vector<int32_t>& ids, int32_t c,
                bool normalize) override;
    void SearchCounted(const std::string& text, std::vector<uint32_t>* nextChars, uint32_t& count,
                       std::vector<int32_t>& ids, bool countOnly) override;
    void GetObject(GeoObject& out, int32_t id) override;
    int SetFilter(int32_t level, int32_t childIndex, int32_t parentId, bool value) override;
    bool SelectArea(int32_t areaId) override;
    int32_t GetCurrentArea() override;
    int32_t ResolveAddress(const AddressQuery& query, std::vector<AddressResult>& results) override;
    void GetName(std::string& text, int32_t nameKey, int32_t area, uint8_t& flag) override;
    int32_t ListNames(int32_t nameKey, int32_t area, std::vector<GeocoderName>& names) override;
    bool ListHouseNumbers(int32_t nameKey, int32_t area, const std::string& streetName,
                          std::vector<GeoObject>& numbers) override;

    bool HasGeocoder() const { return geocoder_ != nullptr; }
    bool TownFilterValue() const { return townFilterValue_; }
    size_t CachedNameCount() const { return nameCache_.size(); }
    // The clock of the name cache (tests stand in their own).
    void SetClock(DateTime (*now)()) { now_ = now; }

private:
    struct CachedName {
        std::string name;
        uint8_t flag = 0;
        DateTime lastUse;
    };

    void Open();
    // The ids found for the normalised text at the current level.
    std::vector<int32_t> SearchNormalized(const std::string& text);
    int32_t ResolveByIds(const AddressQuery& query, std::vector<AddressResult>& results);
    int32_t ResolveByNames(const AddressQuery& query, std::vector<AddressResult>& results);

    std::unique_ptr<Geocoder> geocoder_;
    bool townFilterValue_ = true;
    std::map<std::pair<int32_t, int32_t>, CachedName> nameCache_;
    DateTime (*now_)() = &DateTime::Now;
};
