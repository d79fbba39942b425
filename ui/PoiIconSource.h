// The pictures of POI categories as the list rows ask for them: an icon id
// is subcategory x 1000 + brand. The catalogue that owns the pictures lives
// above the toolkit and registers itself here; without one no row shows a
// POI icon. UI thread only.
#pragma once

#include <cstdint>

#include "graphics/BitmapHandle.h"

class PoiIconSource {
public:
    virtual ~PoiIconSource() = default;
    // Whether the catalogue has a picture for the id.
    virtual bool HasIcon(int32_t iconId) const = 0;
    // The picture of the id into out; an empty handle when there is none.
    virtual void GetIcon(BitmapHandle& out, int32_t iconId) = 0;

    // The registered source; null when none. Not owned.
    static PoiIconSource* Current();
    static void SetCurrent(PoiIconSource* source);
};

// The picture of iconId from the current source; empty without a source.
void GetPoiIcon(BitmapHandle& out, int32_t iconId);
// The picture of iconId, or when the source has none the brand-less icon of
// its subcategory ((iconId / 1000) x 1000 + 1).
void GetPoiIconOrBrandless(BitmapHandle& out, int32_t iconId);
