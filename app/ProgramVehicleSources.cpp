#include "app/ProgramVehicleSources.h"

#include "app/ProgramServices.h"
#include "gps/GpsReceiver.h"

bool ProgramVehicleSource::GetPosition(int32_t& x, int32_t& y, int32_t& course) const {
    const GpsReceiver* gps = services_.GetGpsReceiver();
    if (gps == nullptr || gps->Longitude() == kGpsUnknown || gps->Latitude() == kGpsUnknown) {
        return false;
    }
    x = gps->Longitude();
    y = gps->Latitude();
    course = gps->Course();
    return true;
}

int32_t ProgramVehicleSource::Heading() const {
    const GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr ? gps->Course() : 0;
}

bool ProgramVehicleSource::IsStandingStill() const {
    const GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr && gps->IsStanding();
}

int32_t ProgramNavigationState::State() const { return services_.NavigationState(); }
