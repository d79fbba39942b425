// The map object handed out for an object of a decoded block: attributes
// and geometry read in place from the block, which it keeps in memory
// through a reference on the block's cache run.
#pragma once

#include <cstdint>
#include <string>

#include "mapdata/BlockReference.h"
#include "mapdata/MapObject.h"

class AttributeLayout;

class VectorMapObject : public MapObject {
public:
    // object: a reference whose data is the object's first byte (one more
    // reference is taken on its run); layout: where the container's columns
    // lie; allocator: where geometry copies go (the heap when null).
    VectorMapObject(const AttributeLayout* layout, const BlockReference& object,
                    BufferAllocator* allocator, uint32_t layerId);

    // The column's bits; 0 for a column the container does not have.
    int32_t GetIntAttribute(int32_t column) const override;
    int32_t GetIntAttributeAlt(int32_t column) const override { return GetIntAttribute(column); }
    // The column's value with the layer id above bit 30, so that values used
    // as ids differ between layers.
    int64_t GetAttribute(int32_t column) const override;
    // Map objects carry no texts of their own.
    std::string& GetAttributeText(int32_t column, std::string& out) const override;
    // A new geometry over a copy of the object's record, or null (see
    // CreateGeometryFromRecord).
    Geometry* GetGeometry() override;

private:
    BufferAllocator* allocator_;
    BlockReference object_;
    const AttributeLayout* layout_;
    uint32_t layerId_;
};
