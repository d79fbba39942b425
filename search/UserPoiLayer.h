// The map layer of the user's own POIs: embeds the user POI database, draws
// and queries its records by area, hands them out as UserPoiObjects and
// answers the POI search's name search (SearchNear). Map units are 100000 per
// degree. Whoever uses the layer from another thread than the UI thread (the
// map renderer's loader, the POI search task) holds GetLock around the use.
// Records once read are kept (bounded) for the next objects made of them,
// until the database next changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/CriticalSection.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapObject.h"
#include "mapdata/UserPoiFinder.h"
#include "search/UserPoiDatabase.h"
#include "search/UserPoiRecordCache.h"

class UserPoiLayer : public MapLayer, public UserPoiFinder {
public:
    static constexpr int32_t kUnitsPerDegree = 100000;
    // Records kept for CreateObject by default: some ten thousand POIs with
    // their names and addresses.
    static constexpr size_t kRecordCacheBytes = size_t{2} << 20;

    // Opens (with create: makes anew) folder/<name>.usr; a failed open
    // leaves a layer without data, and its owner decides what to do.
    UserPoiLayer(bool create, std::string_view folder, std::string_view name);
    ~UserPoiLayer() override;

    // Offers every record in the area whose kind passes the filter, with id
    // = record offset; the database's negative code when it is not open.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // A UserPoiObject for the record at the id's low word, from the object
    // allocator (the heap without one); null when not open or unreadable.
    // The record comes from the kept copies when the database has not
    // changed since it was read.
    MapObject* CreateObject(int64_t id) override;
    // How many bytes of records CreateObject keeps; 0 reads every record
    // from the file. Drops those kept.
    void SetRecordCacheBytes(size_t bytes) { cache_ = UserPoiRecordCache(bytes); }
    // No columns.
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override { database_.Close(); }
    // Reopens the database; a layer whose first open failed gets its
    // coordinate system once the database opens.
    void Resume() override;
    bool IsSuspended() override { return database_.IsClosed(); }
    bool HasData() override { return database_.IsOpen(); }
    void SetViewParams(int32_t, int32_t, bool, int32_t, int32_t, double) override {}
    // The user layer is searched through SearchNear: nothing here.
    int FindNear(int32_t, int32_t, int32_t, FindNearRequest&) override { return 0; }
    int32_t KindsForCategories(int32_t) override { return -1; }
    int32_t CategoriesOfKind(int32_t) override { return 0; }
    int32_t GetLayerIndex() override { return -1; }
    CriticalSection* GetLock() override { return &lock_; }
    // The layer's one style, whatever the kind.
    const GeometryStyle* GetStyle(int32_t) override { return &style; }

    int SearchNear(double longitude, double latitude, int32_t category, int32_t subcategory,
                   const char* prefix, std::vector<int64_t>& ids, int32_t maxCount) override;

    int DeleteFiles() { return database_.DeleteFiles(); }
    int RenameFiles(const char* newName) { return database_.RenameFiles(newName); }

    UserPoiDatabase& Database() { return database_; }
    // Drawing style of every user POI; the owner copies in the map POIs'.
    GeometryStyle style;

private:
    void AttachUnits();

    UserPoiDatabase database_;
    AttributeColumns schema_{0};
    CriticalSection lock_;
    std::unique_ptr<UnitCoordinateSystem> units_;
    UserPoiRecordCache cache_{kRecordCacheBytes};
    // The database's change count when the kept records were read.
    uint32_t cacheChanges_ = 0;
};

// One user POI record as a map object. Columns: 0 category, 1 subcategory,
// 2 brand (ints); texts 3 name, 4 street, 5 house number, 6 city (from the
// address fields "area;city;street;number" of text 2), 9 information (text
// 3); 7 post code, 8 phone and 10 web address are always empty.
class UserPoiObject : public MapObject {
public:
    // Takes the record copy (made by `allocator`, or new[] without one) and
    // gives it back there when destroyed.
    UserPoiObject(UserPoiDatabase& database, uint8_t* record, uint32_t length, int32_t x, int32_t y,
                  BufferAllocator* allocator);
    ~UserPoiObject() override;

    int32_t GetIntAttribute(int32_t column) const override;
    int32_t GetIntAttributeAlt(int32_t) const override { return 0; }
    int64_t GetAttribute(int32_t) const override { return 0; }
    std::string& GetAttributeText(int32_t column, std::string& out) const override;
    // A new point on the heap at the record's point, owned by the caller.
    Geometry* GetGeometry() override;

private:
    UserPoiDatabase& database_;
    uint8_t* record_;
    uint32_t length_;
    int32_t point_[2];
    BufferAllocator* allocator_;
};

// Field `index` (0 area, 1 city, 2 street, 3 house number and all after it)
// of an address text split at ";"; empty when missing.
std::string AddressField(std::string_view text, int index);
