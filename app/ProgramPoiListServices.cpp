/*
 * Answers the map screen's POI list by passing each question to whichever service is present at
 * the moment of the call. No service pointer is kept between calls: each method fetches its own
 * and tests those that may be absent, so a service can come or go in between. Icons take one of
 * two routes, the POI catalogue when there is one and otherwise the map's icon cache, which the
 * program makes on demand; HasIcon and GetIcon choose between them in the same way.
 */
#include "app/ProgramPoiListServices.h"

#include <string>

#include "app/ProgramServices.h"
#include "gps/GpsReceiver.h"
#include "graphics/BitmapHandle.h"
#include "navigation/RouteTrafficList.h"
#include "navigation/VoiceGuide.h"
#include "search/PoiCategories.h"
#include "ui/IconImageCache.h"
#include "ui/SkinManager.h"

bool ProgramPoiListServices::FindSubcategory(int32_t subcategoryId, Subcategory& out) const {
    const PoiCategories* categories = services_.GetPoiCategories();
    const PoiSubcategory* sub =
        categories != nullptr ? categories->FindSubcategory(subcategoryId) : nullptr;
    if (sub == nullptr) return false;
    // `out` is filled only on success, so after false it still holds what the caller put in.
    out.iconId = sub->iconId;
    out.soundId = sub->soundId;
    return true;
}

bool ProgramPoiListServices::HasIcon(int32_t iconId) const {
    if (const PoiCategories* categories = services_.GetPoiCategories())
        return categories->HasIcon(iconId);
    std::string path;
    services_.GetMapIcons()->FindPath(path, iconId);
    return !path.empty();
}

// With a catalogue its answer is final, even if it leaves the picture empty. The skin's default is
// tried here only after the icon cache has left `out` empty.
void ProgramPoiListServices::GetIcon(BitmapHandle& out, int32_t iconId) {
    if (PoiCategories* categories = services_.GetPoiCategories()) {
        categories->GetIcon(out, iconId);
        return;
    }
    services_.GetMapIcons()->GetBitmap(out, iconId);
    if (!out.IsEmpty()) return;
    if (SkinManager* skin = services_.GetSkinManager()) skin->GetImage(out, kDefaultPoiImage);
}

std::string ProgramPoiListServices::GetSoundPath(int32_t soundId) const {
    const PoiCategories* categories = services_.GetPoiCategories();
    return categories != nullptr ? categories->GetSoundPath(soundId) : std::string();
}

bool ProgramPoiListServices::HasSpeedLimit(int32_t categoryId, int32_t subcategoryId) const {
    const PoiCategories* categories = services_.GetPoiCategories();
    return categories != nullptr && categories->HasSpeedLimit(categoryId, subcategoryId);
}

void ProgramPoiListServices::PlaySound(const std::string& path) {
    if (VoiceGuide* voice = services_.GetVoiceGuide()) voice->Play(path);
}

std::string ProgramPoiListServices::TrafficEventText(int32_t code) const {
    const SkinManager* skin = services_.GetSkinManager();
    return skin != nullptr ? skin->GetText(CategoryTextId(code)) : std::string();
}

void ProgramPoiListServices::GetGpsPosition(int32_t& longitude, int32_t& latitude) const {
    const GpsReceiver* gps = services_.GetGpsReceiver();
    longitude = gps != nullptr ? gps->Longitude() : kGpsUnknown;
    latitude = gps != nullptr ? gps->Latitude() : kGpsUnknown;
}
