#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/BufferAllocator.h"
#include "mapdata/Rect.h"

class AttributeSchema;
class CoordinateSystem;
class CriticalSection;
class MapObject;
class ObjectCollector;
class QueryFilter;

// What a search around a point asks for and where its answers go.
struct FindNearRequest {
    int32_t category = 0;      // 0: any
    int32_t subcategory = 0;   // 0: any
    std::string name;          // empty: any
    std::vector<int64_t> ids;  // the object ids found, nearest first
    int32_t limit = 0;
    // Sources that measure their answers append, beside each id, its
    // distance in metres from the point; others leave it alone.
    std::vector<int32_t> metres;
};

// Anything the map renderer draws comes out of a source: a query hands each
// hit (id, kind, bounds) to a collector, then the caller asks for the objects
// it wants by id. Rectangles and geometries are in the integer units of the
// source's coordinate system.
//
// Query results: negative when the source cannot answer now (the frame is
// drawn again later), 0 complete, 1 complete as far as the loaded data goes
// while more is being loaded.
class MapObjectSource {
public:
    // The source starts with an allocator of its own on the heap.
    MapObjectSource();
    // Deletes the object allocator when the source owns it.
    virtual ~MapObjectSource() = default;
    MapObjectSource(const MapObjectSource&) = delete;
    MapObjectSource& operator=(const MapObjectSource&) = delete;

    // Offers every object in or meeting the area that passes the filter to the
    // collector. With async set a map layer only asks its loader for missing
    // data instead of reading it.
    virtual int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
                      int async) = 0;
    // A new object for an id that the last query delivered, made through the
    // object allocator; null when the id is unknown or the data is gone.
    virtual MapObject* CreateObject(int64_t id) = 0;
    // Owned by the source and valid as long as it.
    virtual AttributeSchema* GetSchema() = 0;
    // Release files and background work while the storage card is away, and
    // take them up again.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual bool IsSuspended() = 0;
    // Whether there is anything to draw now.
    virtual bool HasData() = 0;
    // Before each query: the size in map units of a fixed number of screen
    // pixels, whether the perspective view is on, the map point under the
    // bottom centre of the screen there, and a level-of-detail factor.
    virtual void SetViewParams(int32_t toleranceX, int32_t toleranceY, bool perspective,
                               int32_t cameraX, int32_t cameraY, double detail);
    // Appends to request.ids the objects near (x, y); the number appended.
    virtual int FindNear(int32_t x, int32_t y, int32_t reserved, FindNearRequest& request);
    // The kinds whose category word meets the mask.
    virtual int32_t KindsForCategories(int32_t categoryMask);
    // The category word of a kind.
    virtual int32_t CategoriesOfKind(int32_t kind);
    // Index of the source in its map's layer table; -1 outside a map.
    virtual int32_t GetLayerIndex();
    // The lock to hold while using the source's data from outside; null when
    // none is needed.
    virtual CriticalSection* GetLock();

    BufferAllocator* ObjectAllocator() const { return allocator_.allocator; }
    // The slot `SelectBufferAllocator` works on: the renderer puts its frame
    // pool here before drawing.
    BufferAllocatorSlot& AllocatorSlot() { return allocator_; }

    CoordinateSystem* GetCoordinateSystem() const { return coordinateSystem_; }
    // Not owned here; the concrete source decides who deletes it.
    void SetCoordinateSystem(CoordinateSystem* cs) { coordinateSystem_ = cs; }

private:
    BufferAllocatorSlot allocator_;
    CoordinateSystem* coordinateSystem_ = nullptr;
};
