/*
 * Reads a map object's attributes, geometry and point from its decoded block. The accessors that
 * touch the block check the reference first, so an object without data yields 0, null or false.
 */
#include "mapdata/VectorMapObject.h"

#include <utility>

#include "mapdata/AttributeLayout.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/PackedGeometry.h"

bool ReadPointRecord(const uint8_t* object, int32_t& x, int32_t& y) {
    // Objects, and so their records, start on 4-byte boundaries of the block.
    const int32_t* words = reinterpret_cast<const int32_t*>(ObjectGeometryRecord(object));
    if (RecordType(words) != kRecordPoint) return false;
    const size_t present = RecordWords(words);
    // The word count includes word 0, so a record of 2 words has an x but no y, and y becomes 0.
    x = present > 1 ? words[1] : 0;
    y = present > 2 ? words[2] : 0;
    return true;
}

VectorMapObject::VectorMapObject(const AttributeLayout* layout, BlockReference object,
                                 BufferAllocator* allocator, uint32_t layerId)
    : allocator_(allocator), object_(std::move(object)), layout_(layout), layerId_(layerId) {}

int32_t VectorMapObject::GetIntAttribute(int32_t column) const {
    if (!object_ || layout_ == nullptr) return 0;
    return static_cast<int32_t>(ReadAttributeBits(*layout_, object_.Data(), column));
}

int64_t VectorMapObject::GetAttribute(int32_t column) const {
    // Going through uint32_t keeps the sign of a negative value from spreading over the upper 32
    // bits. Value 5 in layer 1 gives 2^30 + 5 = 1073741829.
    const uint64_t value = static_cast<uint32_t>(GetIntAttribute(column));
    return static_cast<int64_t>(value | uint64_t{layerId_} << 30);
}

std::string& VectorMapObject::GetAttributeText(int32_t, std::string& out) const {
    out.clear();
    return out;
}

Geometry* VectorMapObject::GetGeometry() {
    if (!object_) return nullptr;
    const uint8_t* record = ObjectGeometryRecord(object_.Data());
    // Objects, and so their records, start on 4-byte boundaries of the block.
    return CreateGeometryFromRecord(reinterpret_cast<const int32_t*>(record), allocator_);
}

bool VectorMapObject::GetFirstPoint(int32_t& x, int32_t& y) {
    if (!object_) return false;
    // ReadPointRecord leaves x and y untouched when it returns false, and only then does the base
    // class's way through the geometry run.
    return ReadPointRecord(object_.Data(), x, y) || MapObject::GetFirstPoint(x, y);
}
