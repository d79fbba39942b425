#include "app/ProgramSpeedCameraStore.h"

#include "app/ProgramServices.h"
#include "dialogs/PoiSpeedCameraStore.h"

namespace {

PoiSpeedCameraStore StoreOf(ProgramServices& services) {
    return PoiSpeedCameraStore(services.GetPoiCategories(), services.GetUserPoiManager());
}

}  // namespace

std::vector<SpeedCameraType> ProgramSpeedCameraStore::CameraTypes() const {
    return StoreOf(services_).CameraTypes();
}

bool ProgramSpeedCameraStore::AddSpeedCamera(double longitude, double latitude,
                                             int32_t subcategoryId, int32_t speedKmh) {
    return StoreOf(services_).AddSpeedCamera(longitude, latitude, subcategoryId, speedKmh);
}

bool ProgramSpeedCameraStore::IsHiddenOnMap(int32_t subcategoryId) const {
    return StoreOf(services_).IsHiddenOnMap(subcategoryId);
}

void ProgramSpeedCameraStore::ShowOnMap(int32_t subcategoryId) {
    StoreOf(services_).ShowOnMap(subcategoryId);
}
