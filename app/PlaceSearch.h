// The program's place search over the opened map set: the history pool
// ("hpool.txt") and the personal history ("phpool.txt") as the place pool
// stores the application reads and saves, the address search over the map
// set's address database, the place search controller that asks the history
// pool before the address search, the personal search controller over the
// personal history, the map search that filters keyboard letters, and the
// resolver that relocates remembered places in the map data. All of it is
// rebuilt, in the order the application calls these operations, whenever a
// map set has been opened. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/PlaceStores.h"
#include "mapdata/AddressDatabase.h"
#include "search/AddressRelocation.h"
#include "search/History.h"
#include "search/SearchController.h"
#include "search/SearchProviders.h"

// A search history or history pool read and written as a place pool store;
// the object itself lives as long as the store, so controllers over it stay
// valid across reloads.
template <class Store>
class HistoryPlaceStore : public PlacePoolStore {
public:
    void Reset() override { store_.Clear(); }
    bool FromText(std::string_view text, std::vector<std::string>& errors) override {
        store_.FromText(text, errors);
        return errors.empty();
    }
    std::string ToText() override { return store_.ToText(); }
    Store& Get() { return store_; }

private:
    Store store_;
};

class PlaceSearch : public PlaceSearchServices {
public:
    // The map search's letters: the geocoder's keys are upper case.
    static constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr int kLetterCount = 26;

    // mapData answers the opened map set's address database (null when
    // there is none); applyPoiShowType is called for ApplyPoiShowType.
    PlaceSearch(std::function<AddressDatabase*()> mapData, std::function<void()> applyPoiShowType);
    ~PlaceSearch() override;

    PlacePoolStore& HistoryPoolStore() { return historyPool_; }
    PlacePoolStore& PersonalPoolStore() { return personalPool_; }
    HistoryPool& Pool() { return historyPool_.Get(); }
    History& PersonalHistory() { return personalPool_.Get(); }

    // A resolver over the map data now opened (none without map data); the
    // histories relocate through it.
    void ReplaceResultResolver() override;
    void DeleteSearchControllers() override;
    void SetMapDataProvider(bool overMapData) override;
    // Starts at the towns of the country: the area countryIndex, or the
    // map data's current area while none was chosen (-1).
    void CreatePlaceSearchController(int countryIndex) override;
    void CreatePersonalSearchController() override;
    void CreateMapSearch() override;
    void ApplyPoiShowType() override { applyPoiShowType_(); }

    // Each null while it does not exist.
    SearchController* PlaceController() { return placeController_.get(); }
    SearchController* PersonalController() { return personalController_.get(); }
    SearchSession* MapSearch() { return mapSearch_.get(); }
    SearchResultResolver* Resolver() { return resolver_.get(); }
    void DeletePlaceController() { placeController_.reset(); }
    void DeletePersonalController() { personalController_.reset(); }
    void DeleteMapSearch() { mapSearch_.reset(); }
    void DeleteResolver();

private:
    void SetResolver(SearchResultResolver* resolver);

    std::function<AddressDatabase*()> mapData_;
    std::function<void()> applyPoiShowType_;
    HistoryPlaceStore<HistoryPool> historyPool_;
    HistoryPlaceStore<History> personalPool_;
    std::unique_ptr<AddressResultResolver> resolver_;
    std::unique_ptr<AddressSearchProvider> mapProvider_;
    std::unique_ptr<SearchController> placeController_;
    std::unique_ptr<SearchController> personalController_;
    std::unique_ptr<SearchSession> mapSearch_;
};
