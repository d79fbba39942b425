/*
 * Packs points into polyline objects for the overlay layers and answers style requests with
 * widened copies.
 */
#include "maprender/OverlayLines.h"

#include "mapdata/BufferAllocator.h"
#include "mapdata/OwnedObject.h"
#include "mapdata/PackedGeometry.h"
#include "maprender/SingleGeometryObject.h"

MapObject* NewLineObject(const LinePoint* points, size_t count, BufferAllocator* allocator) {
    const size_t words = 2 * count + 1;
    int32_t* record = allocator != nullptr ? allocator->AllocateWords(words) : new int32_t[words];
    if (record == nullptr) return nullptr;
    // Three points give 3 * 256 + 2 = 770, followed by six coordinate words.
    record[0] = static_cast<int32_t>((count << 8) | kRecordPolyline);
    for (size_t i = 0; i < count; ++i) {
        record[1 + 2 * i] = points[i].x;
        record[2 + 2 * i] = points[i].y;
    }
    Geometry* line = NewOwnedObject<PackedGeometry>(allocator, record, true, allocator);
    // Without a geometry the record still belongs to this function, so it goes back the way it was
    // taken.
    if (line == nullptr) {
        if (allocator != nullptr) {
            allocator->FreeWords(record);
        } else {
            delete[] record;
        }
        return nullptr;
    }
    MapObject* object = NewOwnedObject<SingleGeometryObject>(allocator, line);
    if (object == nullptr) delete line;
    return object;
}

int WidenedStyles::Set(int32_t key, const GeometryStyle& style) {
    styles_[key] = style;
    return 1;
}

// The returned pointer refers to answer_, which the next call overwrites.
const GeometryStyle* WidenedStyles::Get(int32_t key) {
    auto it = styles_.find(key);
    if (it == styles_.end()) {
        answer_ = GeometryStyle{};
    } else {
        // Widening the copy keeps the stored style as it was, so repeated calls do not add up.
        answer_ = it->second;
        answer_.line.penWidth += extraWidth_;
    }
    return &answer_;
}
