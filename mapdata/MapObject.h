#pragma once

#include <cstdint>
#include <string>

#include "mapdata/OwnedObject.h"

class Geometry;

// An object handed out by `MapObjectSource::CreateObject`: attributes by
// column index (see the source's `AttributeSchema`) and its shape. The caller
// owns it and deletes it; `delete` returns it to the allocator it came from.
class MapObject : public OwnedObject {
public:
    // A 32-bit attribute; 0 for an unknown column.
    virtual int32_t GetIntAttribute(int32_t column) const = 0;
    // Map-data objects answer it like GetIntAttribute; overlay objects answer 0.
    virtual int32_t GetIntAttributeAlt(int32_t column) const = 0;
    // A 64-bit attribute (the label group id of map-data objects; 0 for
    // overlay objects).
    virtual int64_t GetAttribute(int32_t column) const = 0;
    // The text of a text column, else empty; returns out.
    virtual std::string& GetAttributeText(int32_t column, std::string& out) const = 0;
    // The object's shape, owned by the caller from then on; each source says
    // whether it hands over a copy or its own geometry (once).
    virtual Geometry* GetGeometry() = 0;
    // The first point of the object's shape into x, y; false when it has
    // none. Takes the shape through GetGeometry (so a source that hands over
    // its own geometry has handed it over) unless the object can read the
    // point without making one.
    virtual bool GetFirstPoint(int32_t& x, int32_t& y);

protected:
    explicit MapObject(BufferAllocator* owner = nullptr) : OwnedObject(owner) {}
};
