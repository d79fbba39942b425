/*
 * Supplies the fallbacks for sources that override nothing: an owned heap allocator, searches that
 * find nothing, and no lock.
 */
#include "mapdata/MapObjectSource.h"

MapObjectSource::MapObjectSource() {
    allocator_.allocator = new HeapBufferAllocator();
    allocator_.owned = true;
}

void MapObjectSource::SetViewParams(int32_t, int32_t, bool, int32_t, int32_t, double) {}

int MapObjectSource::FindNear(int32_t, int32_t, int32_t, FindNearRequest&) { return 0; }

// All bits set: no kind is excluded.
int32_t MapObjectSource::KindsForCategories(int32_t) { return -1; }

int32_t MapObjectSource::CategoriesOfKind(int32_t) { return 0; }

int32_t MapObjectSource::GetLayerIndex() { return -1; }

CriticalSection* MapObjectSource::GetLock() { return nullptr; }
