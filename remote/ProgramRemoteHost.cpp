#include "remote/ProgramRemoteHost.h"

#include "base/DisplayControl.h"
#include "gps/GpsReceiver.h"
#include "mapdata/MapManager.h"
#include "navigation/NavigationController.h"
#include "remote/RemoteServer.h"
#include "search/FavouritesList.h"
#include "search/FavouritesStore.h"

// The server refuses names the favourites file would not keep whole.
static_assert(RemoteServer::kMaxFavouriteNameBytes == FavouritesStore::kMaxNameBytes);

namespace {

template <typename T>
T* Find(const std::function<T*()>& lookup) {
    return lookup ? lookup() : nullptr;
}

}  // namespace

std::string ProgramRemoteHost::MapVersion() {
    MapManager* const maps = Find(s_.maps);
    return maps != nullptr ? maps->GetMapSetName() : std::string();
}

RemoteHost::GpsState ProgramRemoteHost::Gps() {
    GpsReceiver* const gps = Find(s_.gps);
    if (gps == nullptr) return {};
    return {gps->FixState(), gps->Longitude(), gps->Latitude(), gps->IsSimulating()};
}

int ProgramRemoteHost::ClearRoutePoints(bool resetEnds) {
    NavigationController* const navigation = Find(s_.navigation);
    return navigation != nullptr ? navigation->ClearRoutePoints(resetEnds) : 0;
}

int ProgramRemoteHost::SetDestination(const Location& place) {
    NavigationController* const navigation = Find(s_.navigation);
    return navigation != nullptr ? navigation->SetDestination(place) : 0;
}

int ProgramRemoteHost::AddViaPoint(const Location& place) {
    NavigationController* const navigation = Find(s_.navigation);
    return navigation != nullptr ? navigation->AddViaPoint(place) : 0;
}

Location ProgramRemoteHost::GetDestination() {
    NavigationController* const navigation = Find(s_.navigation);
    if (navigation == nullptr) return RemoteHost::GetDestination();
    return Location::CopyConstruct(navigation->GetDestination());
}

int32_t ProgramRemoteHost::ViaPointCount() {
    NavigationController* const navigation = Find(s_.navigation);
    return navigation != nullptr ? navigation->ViaPointCount() : 0;
}

int ProgramRemoteHost::CalculateRoute(bool simulate) {
    NavigationController* const navigation = Find(s_.navigation);
    return navigation != nullptr ? navigation->CalculateRoute(simulate) : 0;
}

int32_t ProgramRemoteHost::NavigationState() {
    NavigationController* const navigation = Find(s_.navigation);
    return navigation != nullptr ? navigation->State() : 0;
}

int ProgramRemoteHost::AddFavourite(const FavouriteLocation& favourite) {
    FavouritesList* const favourites = Find(s_.favourites);
    return favourites != nullptr ? favourites->AddFavourite(favourite) : 0;
}

int ProgramRemoteHost::ReplaceFavourite(int index, const FavouriteLocation& favourite) {
    FavouritesList* const favourites = Find(s_.favourites);
    return favourites != nullptr ? favourites->Replace(index, favourite) : 0;
}

int ProgramRemoteHost::FindFavourite(std::string_view name) {
    FavouritesList* const favourites = Find(s_.favourites);
    return favourites != nullptr ? favourites->FindByName(name) : -1;
}

int ProgramRemoteHost::RemoveFavourite(int index) {
    FavouritesList* const favourites = Find(s_.favourites);
    return favourites != nullptr ? favourites->RemoveAt(index) : 0;
}

bool ProgramRemoteHost::FavouritePosition(int index, int32_t& x, int32_t& y) {
    FavouritesList* const favourites = Find(s_.favourites);
    if (favourites == nullptr || index < 0 || index >= int(favourites->Entries().size())) {
        return false;
    }
    const FavouriteLocation& place = favourites->GetLocationAt(index);
    x = place.x;
    y = place.y;
    return true;
}

int ProgramRemoteHost::ScreenWidth() {
    DisplayControl* const display = Find(s_.display);
    return display != nullptr ? display->GetScreenWidth() : 0;
}

int ProgramRemoteHost::ScreenHeight() {
    DisplayControl* const display = Find(s_.display);
    return display != nullptr ? display->GetScreenHeight() : 0;
}
