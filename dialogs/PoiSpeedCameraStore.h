// The speed-camera dialog's store over the POI catalogue and the user-POI
// manager: the camera types are the subcategories of category 23 whose
// speed flag is 1, and a camera is stored as a numbered user POI of its
// subcategory with the speed limit as its number. UI thread only.
#pragma once

#include "mapscreen/SpeedCameraStore.h"

class PoiCategories;
class UserPoiManager;

class PoiSpeedCameraStore : public SpeedCameraStore {
public:
    // Both borrowed and may be null: no catalogue, no types and nothing
    // hidden; no manager, nothing stored.
    PoiSpeedCameraStore(PoiCategories* categories, UserPoiManager* pois)
        : categories_(categories), pois_(pois) {}

    std::vector<SpeedCameraType> CameraTypes() const override;
    bool AddSpeedCamera(double longitude, double latitude, int32_t subcategoryId,
                        int32_t speedKmh) override;
    // Visibility 0 in the catalogue.
    bool IsHiddenOnMap(int32_t subcategoryId) const override;
    // Visibility 1, then the catalogue's user file is saved.
    void ShowOnMap(int32_t subcategoryId) override;

private:
    PoiCategories* categories_;
    UserPoiManager* pois_;
};
