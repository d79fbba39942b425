// What the map screen's POI list asks of the program, answered by its
// services as they are at the time of the call: the POI catalogue's
// subcategories, sounds and speed flags, the POI icons of the program
// folder (the map's icon cache), the voice guide, the skin's texts and
// images, and the GPS receiver. A service that is gone or not made yet
// answers "nothing there", so the list may keep this for the program's
// whole life. UI thread only.
#pragma once

#include "mapscreen/PoiListServices.h"

class ProgramServices;

class ProgramPoiListServices : public PoiListServices {
public:
    // The skin picture shown for a POI without an icon of its own.
    static constexpr int32_t kDefaultPoiImage = 341;

    // `services` outlives this object.
    explicit ProgramPoiListServices(ProgramServices& services) : services_(services) {}

    // False without a catalogue.
    bool FindSubcategory(int32_t subcategoryId, Subcategory& out) const override;
    // Whether the program folder holds a picture numbered so.
    bool HasIcon(int32_t iconId) const override;
    // That picture; else the skin's default POI picture; empty without
    // either.
    void GetIcon(BitmapHandle& out, int32_t iconId) override;
    // The current voice's warning sound; empty without a catalogue.
    std::string GetSoundPath(int32_t soundId) const override;
    bool HasSpeedLimit(int32_t categoryId, int32_t subcategoryId) const override;
    // Through the voice guide, which stays silent while voice output is
    // off; nothing without a guide.
    void PlaySound(const std::string& path) override;
    // The skin's text of the event's category; empty without a skin.
    std::string TrafficEventText(int32_t code) const override;
    // The receiver's position, kGpsUnknown while it has none or there is
    // no receiver.
    void GetGpsPosition(int32_t& longitude, int32_t& latitude) const override;

private:
    ProgramServices& services_;
};
