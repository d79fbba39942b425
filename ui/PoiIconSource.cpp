/*
 * Forwards icon requests to one registered source held in a global pointer.
 */
#include "ui/PoiIconSource.h"

namespace {

PoiIconSource* g_source = nullptr;

}  // namespace

PoiIconSource* PoiIconSource::Current() { return g_source; }

void PoiIconSource::SetCurrent(PoiIconSource* source) { g_source = source; }

void GetPoiIcon(BitmapHandle& out, int32_t iconId) {
    out.Release();
    if (g_source) g_source->GetIcon(out, iconId);
}

void GetPoiIconOrBrandless(BitmapHandle& out, int32_t iconId) {
    out.Release();
    if (!g_source) return;
    // With 12034 missing, 12034 / 1000 * 1000 + 1 asks for 12001, without checking that one first.
    g_source->GetIcon(out, g_source->HasIcon(iconId) ? iconId : iconId / 1000 * 1000 + 1);
}
