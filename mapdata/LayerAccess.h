// What every reader of a map layer's objects does around its reads: hold the
// layer's lock, make sure objects have an allocator to be made in, and query
// a rectangle.
#pragma once

#include "base/CriticalSection.h"
#include "mapdata/BufferAllocator.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/QueryFilter.h"

// Holds a layer's lock, when it has one, for the life of the object.
class LayerLock : public ScopedCriticalSection {
public:
    explicit LayerLock(MapObjectSource* layer) : ScopedCriticalSection(layer->GetLock()) {}
};

// Objects are made through the layer's allocator: a layer without one gets
// its own heap allocator first.
inline void EnsureLayerAllocator(MapObjectSource* layer) {
    if (layer->ObjectAllocator() == nullptr) SelectBufferAllocator(layer->AllocatorSlot(), nullptr);
}

// The objects of `layer` in `rect` into `collector`, filtered by kind word
// when one is given; the layer's Query result.
inline int QueryLayer(MapObjectSource* layer, const Rect& rect, ObjectCollector& collector,
                      int32_t filterWord = -1) {
    EnsureLayerAllocator(layer);
    QueryFilter filter;
    filter.word = filterWord;
    return layer->Query(&rect, &collector, &filter, 0);
}
