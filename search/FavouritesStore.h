// The user's favourite places: the file "fav" in the program folder, and the
// map layer that draws them. The file (little-endian):
//
//   0   24 bytes   container header: magic "FAV_DATA", mark, version word
//                  0x00020100 (its low byte, byte 16, may hold anything)
//   24  i32        map units per degree, 100000
//   28  i32        record count
//   32  i32        maximum record count, 50 in a new file
//   36  u32        sum of bytes 24..35 times 117 (not checked)
//   40  126 bytes  per record, in insertion order:
//         0 x, 4 y (i32 map units), 8 icon (i32), 12 name (33 bytes, zero-
//         terminated UTF-8), 45 description (81 bytes, zero-terminated)
//
// Every change rewrites the whole file through a temporary file, so a failed
// save leaves the old file byte for byte and the records in memory as they
// were. A file that exists but does not load (damaged, short, another
// version) is moved aside as "fav.bad", "fav.bad1", ... before a new one is
// made; the complete records read from it before a cut go into the new file.
// An older "fav.fdf" beside it is taken in when a new file is made, and
// deleted once its records are saved. An added, replaced or deleted
// record and a change of visibility tell the layer's watchers (the map views showing it).
// UI thread only; every map view's renderer queries it from the UI thread
// too, so it needs no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapObject.h"

struct FavouriteRecord {
    int32_t x = 0;  // map units, 100000 per degree
    int32_t y = 0;
    int32_t icon = 1;         // 1, 2 or 3 in practice
    std::string name;         // at most 32 bytes
    std::string description;  // at most 80 bytes

    friend bool operator==(const FavouriteRecord&, const FavouriteRecord&) = default;
};

class FavouritesStore : public MapLayer {
public:
    static constexpr size_t kHeaderBytes = 40;
    static constexpr size_t kRecordBytes = 126;
    static constexpr size_t kMaxNameBytes = 32;
    static constexpr size_t kMaxDescriptionBytes = 80;
    static constexpr int32_t kNewFileMaxCount = 50;
    static constexpr int32_t kUnitsPerDegree = 100000;
    static constexpr uint32_t kVersionWord = 0x00020100;
    // Legacy records are read into a block of this size.
    static constexpr int32_t kMaxLegacyRecordBytes = 128;
    static constexpr const char* kLegacyFileName = "fav.fdf";
    static constexpr const char* kSetAsideSuffix = ".bad";

    // Loads the file at `path` (the program folder's "fav"); when that fails,
    // sets the old file aside and creates a new one. The store stays closed
    // (no favourites, nothing drawn, additions refused) when neither works.
    explicit FavouritesStore(std::string path);
    ~FavouritesStore() override;

    // Reads the file; true when the store is open afterwards.
    bool Load();
    // A new empty file holding the records read so far and those of the
    // legacy file; true when it was saved (the store is then open).
    bool Create();
    // Rewrites the whole file from the records; false leaves it as it was.
    bool Save();

    // The new record's index; -1 when the store is closed or full (the
    // header's count has reached its maximum) or saving failed. Names and
    // descriptions are cut to their limits at a character boundary.
    int Append(FavouriteRecord record);
    // Renames record `index` (cut at 32 bytes): 1 when saved, 0 for a bad
    // index or a failed save (the old name stays).
    int SetName(int index, std::string_view name);
    // Puts `record` in the place of record `index`, its texts cut as Append
    // cuts them: 1 when saved, 0 for a bad index or a failed save (the old
    // record stays).
    int Replace(int index, FavouriteRecord record);
    // Removes record `index`; later records move down by one. 1 when saved,
    // 0 for an index beyond the header's count or a failed save.
    int Delete(int index);

    bool IsOpen() const { return coordinates_ != nullptr; }
    // From the header; 0 while closed.
    int32_t RecordCount() const;
    int32_t MaxCount() const;
    const std::vector<FavouriteRecord>& Records() const { return records_; }
    const std::string& Path() const { return path_; }
    // The 40 header bytes as last read or written.
    const uint8_t* Header() const { return header_; }

    // A change tells the layer's watchers.
    void SetVisible(bool visible);
    bool IsVisible() const { return visible_; }

    // Offers every record whose point lies in the area (edges included) with
    // id = record index and kind = icon; nothing while closed or hidden.
    // Always 0: the answer is complete.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // A FavouriteObject for the record whose index is the id's low word;
    // null while closed or for an index out of range.
    MapObject* CreateObject(int64_t id) override;
    // Two text columns: "name", "desc".
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override { suspended_ = true; }
    void Resume() override { suspended_ = false; }
    bool IsSuspended() override { return suspended_; }
    bool HasData() override { return IsOpen(); }
    // Point symbol 192, 193, 194 for icons 1, 2, 3; 192 for any other.
    const GeometryStyle* GetStyle(int32_t kind) override;

private:
    void FillNewHeader();
    // Moves the file that did not load aside; false when it is still there.
    bool SetAside();
    // Appends the legacy file's records; true when some were taken in.
    bool ImportLegacy();

    std::string path_;
    AttributeColumns schema_;
    GeometryStyle style_;
    bool visible_ = false;
    bool suspended_ = false;
    uint8_t header_[kHeaderBytes] = {};
    std::vector<FavouriteRecord> records_;
    std::unique_ptr<UnitCoordinateSystem> coordinates_;
};

// The map object of one favourite: name (column 0), description (column 1)
// and its point.
class FavouriteObject : public MapObject {
public:
    FavouriteObject(std::string name, std::string description, int32_t x, int32_t y)
        : name_(std::move(name)), description_(std::move(description)), x_(x), y_(y) {}

    int32_t GetIntAttribute(int32_t) const override { return 0; }
    int32_t GetIntAttributeAlt(int32_t) const override { return 0; }
    int64_t GetAttribute(int32_t) const override { return 0; }
    std::string& GetAttributeText(int32_t column, std::string& out) const override;
    // A new point on the heap, owned by the caller.
    Geometry* GetGeometry() override;

private:
    std::string name_;
    std::string description_;
    int32_t x_;
    int32_t y_;
};
