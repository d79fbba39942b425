#include "remote/ProgramRemoteHost.h"

#include "base/DisplayControl.h"
#include "gps/GpsReceiver.h"
#include "mapdata/MapManager.h"
#include "navigation/NavigationController.h"
#include "search/FavouritesList.h"

std::string ProgramRemoteHost::MapVersion() {
    return s_.maps != nullptr ? s_.maps->GetMapSetName() : std::string();
}

RemoteHost::GpsState ProgramRemoteHost::Gps() {
    if (s_.gps == nullptr) return {};
    return {s_.gps->FixState(), s_.gps->Longitude(), s_.gps->Latitude(), s_.gps->IsSimulating()};
}

int ProgramRemoteHost::ClearRoutePoints(bool resetEnds) {
    return s_.navigation != nullptr ? s_.navigation->ClearRoutePoints(resetEnds) : 0;
}

int ProgramRemoteHost::SetDestination(const Location& place) {
    return s_.navigation != nullptr ? s_.navigation->SetDestination(place) : 0;
}

int ProgramRemoteHost::AddViaPoint(const Location& place) {
    return s_.navigation != nullptr ? s_.navigation->AddViaPoint(place) : 0;
}

Location ProgramRemoteHost::GetDestination() {
    if (s_.navigation == nullptr) return RemoteHost::GetDestination();
    return Location::CopyConstruct(s_.navigation->GetDestination());
}

int ProgramRemoteHost::CalculateRoute(bool simulate) {
    return s_.navigation != nullptr ? s_.navigation->CalculateRoute(simulate) : 0;
}

int32_t ProgramRemoteHost::NavigationState() {
    return s_.navigation != nullptr ? s_.navigation->State() : 0;
}

int ProgramRemoteHost::AddFavourite(const FavouriteLocation& favourite) {
    return s_.favourites != nullptr ? s_.favourites->AddFavourite(favourite) : 0;
}

int ProgramRemoteHost::FindFavourite(std::string_view name) {
    return s_.favourites != nullptr ? s_.favourites->FindByName(name) : -1;
}

int ProgramRemoteHost::RemoveFavourite(int index) {
    return s_.favourites != nullptr ? s_.favourites->RemoveAt(index) : 0;
}

bool ProgramRemoteHost::FavouritePosition(int index, int32_t& x, int32_t& y) {
    if (s_.favourites == nullptr || index < 0 || index >= int(s_.favourites->Entries().size())) {
        return false;
    }
    const FavouriteLocation& place = s_.favourites->GetLocationAt(index);
    x = place.x;
    y = place.y;
    return true;
}

int ProgramRemoteHost::ScreenWidth() {
    return s_.display != nullptr ? s_.display->GetScreenWidth() : 0;
}

int ProgramRemoteHost::ScreenHeight() {
    return s_.display != nullptr ? s_.display->GetScreenHeight() : 0;
}
