#include "dialogs/PoiSpeedCameraStore.h"

#include "search/PoiCategories.h"
#include "search/UserPoiManager.h"

std::vector<SpeedCameraType> PoiSpeedCameraStore::CameraTypes() const {
    std::vector<SpeedCameraType> types;
    const PoiCategory* cameras = categories_ ? categories_->FindCategory(kCameraCategory) : nullptr;
    if (!cameras) return types;
    for (int i = 0; i < cameras->GetSubcategoryCount(); ++i) {
        const PoiSubcategory* s = cameras->GetSubcategoryAt(i);
        if (s && s->speedFlag == 1) types.push_back({s->subcategoryId, s->subcategoryName});
    }
    return types;
}

bool PoiSpeedCameraStore::AddSpeedCamera(double longitude, double latitude, int32_t subcategoryId,
                                         int32_t speedKmh) {
    return pois_ && pois_->AddNumberedPoi(longitude, latitude, subcategoryId, speedKmh) == 1;
}

bool PoiSpeedCameraStore::IsHiddenOnMap(int32_t subcategoryId) const {
    const PoiSubcategory* s = categories_ ? categories_->FindSubcategory(subcategoryId) : nullptr;
    return s && s->visibility == 0;
}

void PoiSpeedCameraStore::ShowOnMap(int32_t subcategoryId) {
    if (!categories_) return;
    categories_->SetSubcategoryVisibility(subcategoryId, 1);
    categories_->Save();
}
