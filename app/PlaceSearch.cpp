#include "app/PlaceSearch.h"

#include <utility>

PlaceSearch::PlaceSearch(std::function<AddressDatabase*()> mapData,
                         std::function<void()> applyPoiShowType)
    : mapData_(std::move(mapData)), applyPoiShowType_(std::move(applyPoiShowType)) {}

// The controllers and the map search refer to the providers and go first.
PlaceSearch::~PlaceSearch() { DeleteSearchControllers(); }

void PlaceSearch::SetResolver(SearchResultResolver* resolver) {
    historyPool_.Get().SetResolver(resolver);
    personalPool_.Get().SetResolver(resolver);
}

void PlaceSearch::ReplaceResultResolver() {
    SetResolver(nullptr);
    resolver_.reset();
    if (AddressDatabase* db = mapData_()) resolver_ = std::make_unique<AddressResultResolver>(*db);
    SetResolver(resolver_.get());
}

void PlaceSearch::DeleteResolver() {
    SetResolver(nullptr);
    resolver_.reset();
}

void PlaceSearch::DeleteSearchControllers() {
    placeController_.reset();
    personalController_.reset();
    mapSearch_.reset();
}

void PlaceSearch::SetMapDataProvider(bool overMapData) {
    DeleteSearchControllers();
    mapProvider_.reset();
    AddressDatabase* db = overMapData ? mapData_() : nullptr;
    if (db) mapProvider_ = std::make_unique<AddressSearchProvider>(*db);
}

void PlaceSearch::CreatePlaceSearchController(int countryIndex) {
    auto composite = std::make_unique<CompositeSearchProvider>();
    composite->Add(historyPool_.Get());
    if (mapProvider_) composite->Add(*mapProvider_);
    placeController_ = std::make_unique<SearchController>(std::move(composite));
    SearchResult country;
    country.type = kResultCountry;
    country.id = countryIndex;
    AddressDatabase* db = mapData_();
    country.areaId = countryIndex >= 0 ? countryIndex : db ? db->GetCurrentArea() : -1;
    placeController_->SetFromResult(country);
}

void PlaceSearch::CreatePersonalSearchController() {
    personalController_ = std::make_unique<SearchController>(personalPool_.Get());
}

void PlaceSearch::CreateMapSearch() {
    mapSearch_.reset();
    if (!mapProvider_) return;
    mapSearch_ = std::make_unique<SearchSession>(kLetterCount, *mapProvider_);
    mapSearch_->SetAlphabet(kAlphabet);
}
