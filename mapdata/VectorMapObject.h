// The map object handed out for an object of a decoded block: attributes
// and geometry read in place from the block, which it keeps in memory
// through a reference on the block's cache run.
#pragma once

#include <cstdint>
#include <string>

#include "mapdata/BlockReference.h"
#include "mapdata/MapObject.h"

class AttributeLayout;

// The point of a map object (its first byte in a decoded block) whose record
// is a point record, read where the block holds it (words 1 and 2, 0 past a
// short record's end, as its geometry reads them); false for any other
// record.
bool ReadPointRecord(const uint8_t* object, int32_t& x, int32_t& y);

class VectorMapObject : public MapObject {
public:
    // object: a reference whose data is the object's first byte (kept: a
    // reference handed over costs no second hold on its run); layout: where
    // the container's columns lie; allocator: where geometry copies go (the
    // heap when null).
    VectorMapObject(const AttributeLayout* layout, BlockReference object,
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
    // A point record's point is read in place; other records go through
    // their geometry.
    bool GetFirstPoint(int32_t& x, int32_t& y) override;

private:
    BufferAllocator* allocator_;
    BlockReference object_;
    const AttributeLayout* layout_;
    uint32_t layerId_;
};
