// What the POI list needs from the folders above it: the POI catalogue's
// subcategories, icons, sounds and speed flags, the voice that plays a
// warning sound, the text of a traffic-event code and where the vehicle is.
// The application implements it over the POI categories, the voice guide and
// the GPS receiver; tests plug in a fake. UI thread only.
#pragma once

#include <cstdint>
#include <string>

class BitmapHandle;

class PoiListServices {
public:
    struct Subcategory {
        int32_t iconId = 0;
        int32_t soundId = 0;
    };

    virtual ~PoiListServices() = default;
    // False (out untouched) when the catalogue has no such subcategory.
    virtual bool FindSubcategory(int32_t subcategoryId, Subcategory& out) const = 0;
    // Whether an icon is defined for exactly that id.
    virtual bool HasIcon(int32_t iconId) const = 0;
    // The icon of the id; the default POI picture when it has none.
    virtual void GetIcon(BitmapHandle& out, int32_t iconId) = 0;
    // The sound file of an icon or sound id; empty when it has none.
    virtual std::string GetSoundPath(int32_t soundId) const = 0;
    // Whether the category and subcategory carry a speed value.
    virtual bool HasSpeedLimit(int32_t categoryId, int32_t subcategoryId) const = 0;
    // Plays a warning sound (nothing while voice output is off).
    virtual void PlaySound(const std::string& path) = 0;
    // The UI text of a traffic-event code.
    virtual std::string TrafficEventText(int32_t code) const = 0;
    // The receiver's position in millionths of a degree.
    virtual void GetGpsPosition(int32_t& longitude, int32_t& latitude) const = 0;
};
