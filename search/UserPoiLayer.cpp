#include "search/UserPoiLayer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mapdata/Geometry.h"
#include "mapdata/ObjectCollector.h"

namespace {

struct QueryState {
    ObjectCollector* collector;
    bool stopped;
};

void AddHit(int64_t id, uint32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* user) {
    auto* state = static_cast<QueryState*>(user);
    if (state->stopped) return;
    const Rect bounds{x0, y0, x1, y1};
    // The id is the record offset; the high word is always 0.
    const int64_t recordId = static_cast<int64_t>(static_cast<uint32_t>(id));
    if (state->collector->Add(&bounds, recordId, static_cast<int32_t>(kind)) == -1) {
        state->stopped = true;
    }
}

}  // namespace

std::string AddressField(std::string_view text, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t semicolon = text.find(';', start);
        if (semicolon == std::string_view::npos) return {};
        start = semicolon + 1;
    }
    // The house number is the rest of the text, semicolons and all.
    if (index >= 3) return std::string(text.substr(start));
    const size_t end = text.find(';', start);
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

UserPoiLayer::UserPoiLayer(bool create, std::string_view folder, std::string_view name) {
    database_.SetFolder(folder);
    if (database_.Open(create, name) == 0) AttachUnits();
}

void UserPoiLayer::AttachUnits() {
    if (units_ != nullptr) return;
    units_ = std::make_unique<UnitCoordinateSystem>(kUnitsPerDegree);
    database_.SetCoordinateSystem(units_.get());
    SetCoordinateSystem(units_.get());
}

void UserPoiLayer::Resume() {
    if (database_.Reopen() == 0) AttachUnits();
}

UserPoiLayer::~UserPoiLayer() { SetCoordinateSystem(nullptr); }

int UserPoiLayer::Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter, int) {
    if (area == nullptr || collector == nullptr) return 0;
    QueryState state{collector, false};
    const int code = database_.Query(*area, filter, AddHit, &state);
    // An index page that cannot be read is a failed query like a closed one.
    return code > 0 ? -code : code;
}

MapObject* UserPoiLayer::CreateObject(int64_t id) {
    if (!database_.IsOpen()) return nullptr;
    if (cacheChanges_ != database_.Changes()) {
        cache_.Clear();
        cacheChanges_ = database_.Changes();
    }
    const uint32_t offset = static_cast<uint32_t>(static_cast<uint64_t>(id));
    UserPoiRecordCache::Record kept{};
    const bool cached = cache_.Find(offset, kept);
    uint32_t bytes = kept.length;
    if (!cached) {
        const int length = database_.GetRecordLength(offset);
        if (length <= 0) return nullptr;
        bytes = static_cast<uint32_t>(length);
    }
    BufferAllocator* allocator = ObjectAllocator();
    auto* record = static_cast<uint8_t*>(allocator != nullptr ? allocator->AllocateBytes(bytes)
                                                              : new (std::nothrow) uint8_t[bytes]);
    if (record == nullptr) return nullptr;
    auto release = [&] {
        if (allocator != nullptr) {
            allocator->FreeBytes(record);
        } else {
            delete[] record;
        }
    };
    int32_t point[2] = {kept.x, kept.y};
    if (cached) {
        std::memcpy(record, kept.bytes, bytes);
    } else {
        database_.SetCurrent(record, bytes, point);
        const int read = database_.ReadCurrent(offset);
        database_.SetCurrent(nullptr, 0, nullptr);
        if (read != 0) {
            release();
            return nullptr;
        }
        cache_.Store(offset, record, bytes, point[0], point[1]);
    }
    MapObject* object = NewOwnedObject<UserPoiObject>(allocator, database_, record, bytes, point[0],
                                                      point[1], allocator);
    if (object == nullptr) release();
    return object;
}

int UserPoiLayer::SearchNear(double longitude, double latitude, int32_t category,
                             int32_t subcategory, const char* prefix, std::vector<int64_t>& ids,
                             int32_t maxCount) {
    ids.assign(static_cast<size_t>(std::max(maxCount, 1)), 0);
    return database_.SearchNear(longitude, latitude, category, subcategory, prefix, ids.data(),
                                static_cast<int32_t>(ids.size()));
}

UserPoiObject::UserPoiObject(UserPoiDatabase& database, uint8_t* record, uint32_t length, int32_t x,
                             int32_t y, BufferAllocator* allocator)
    : database_(database), record_(record), length_(length), point_{x, y}, allocator_(allocator) {}

UserPoiObject::~UserPoiObject() {
    if (allocator_ != nullptr) {
        allocator_->FreeBytes(record_);
    } else {
        delete[] record_;
    }
}

int32_t UserPoiObject::GetIntAttribute(int32_t column) const {
    // The database reads the values of its current record: ours, for the
    // length of the call.
    database_.SetCurrent(record_, length_, nullptr);
    int32_t value = 0;
    if (column == 0) value = database_.GetCategory();
    if (column == 1) value = database_.GetSubcategory();
    if (column == 2) value = database_.GetBrand();
    database_.SetCurrent(nullptr, 0, nullptr);
    return value;
}

std::string& UserPoiObject::GetAttributeText(int32_t column, std::string& out) const {
    database_.SetCurrent(record_, length_, nullptr);
    switch (column) {
        case 3:
            out = database_.GetText1();
            break;
        case 4:
            out = AddressField(database_.GetText2(), 2);
            break;
        case 5:
            out = AddressField(database_.GetText2(), 3);
            break;
        case 6:
            out = AddressField(database_.GetText2(), 1);
            break;
        case 9:
            out = database_.GetText3();
            break;
        default:
            out.clear();
            break;
    }
    database_.SetCurrent(nullptr, 0, nullptr);
    return out;
}

Geometry* UserPoiObject::GetGeometry() { return new PointGeometry(point_[0], point_[1]); }
