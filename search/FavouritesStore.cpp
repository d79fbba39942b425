#include "search/FavouritesStore.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/Path.h"
#include "base/ReplacingSave.h"
#include "base/TextEncoding.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/Geometry.h"
#include "mapdata/ObjectCollector.h"

namespace {

// The common header checks; the codes only tell the steps apart.
constexpr HeaderFormat kFavouritesHeader{
    kFavouritesMagic, FavouritesStore::kHeaderBytes, 2, false, false, {1, 2, 3, 4, 5, 6, 7, 8}};

constexpr int32_t kBaseSymbol = 192;

// The legacy block at 128 and where its records start.
constexpr int64_t kLegacyBlockOffset = 128;
constexpr int kLegacyBlockBytes = 128;
constexpr int64_t kLegacyTableOffset = 256;
constexpr int kLegacyDivisor = 100;  // 10000000 per degree to 100000

// The longest start of text within maxBytes that ends before any zero byte
// and on a character boundary.
std::string Cut(std::string_view text, size_t maxBytes) {
    text = text.substr(0, text.find('\0'));
    return std::string(text.substr(0, Utf8CutLength(text, maxBytes)));
}

// A zero-terminated text of at most maxBytes at `at`.
std::string ReadText(const uint8_t* at, size_t maxBytes) {
    const char* text = reinterpret_cast<const char*>(at);
    return Cut(std::string_view(text, strnlen(text, maxBytes)), maxBytes);
}

FavouriteRecord DecodeRecord(const uint8_t* r) {
    FavouriteRecord record;
    record.x = static_cast<int32_t>(ReadLe32(r));
    record.y = static_cast<int32_t>(ReadLe32(r + 4));
    record.icon = static_cast<int32_t>(ReadLe32(r + 8));
    record.name = ReadText(r + 12, FavouritesStore::kMaxNameBytes);
    record.description = ReadText(r + 45, FavouritesStore::kMaxDescriptionBytes);
    return record;
}

void EncodeRecord(const FavouriteRecord& record, uint8_t* r) {
    std::memset(r, 0, FavouritesStore::kRecordBytes);
    StoreLe32(r, static_cast<uint32_t>(record.x));
    StoreLe32(r + 4, static_cast<uint32_t>(record.y));
    StoreLe32(r + 8, static_cast<uint32_t>(record.icon));
    const std::string name = Cut(record.name, FavouritesStore::kMaxNameBytes);
    const std::string description = Cut(record.description, FavouritesStore::kMaxDescriptionBytes);
    std::memcpy(r + 12, name.data(), name.size());
    std::memcpy(r + 45, description.data(), description.size());
}

int32_t HeaderInt(const uint8_t* header, size_t at) {
    return static_cast<int32_t>(ReadLe32(header + at));
}

}  // namespace

FavouritesStore::FavouritesStore(std::string path) : path_(std::move(path)) {
    schema_.AddColumn(3, "name");
    schema_.AddColumn(3, "desc");
    style_.pointBitmapId = kBaseSymbol;
    if (Load()) return;
    // What did not load is the user's data all the same: it is kept under
    // another name, never lost under the new file.
    if (PathExists(path_) && !SetAside()) return;
    Create();
}

FavouritesStore::~FavouritesStore() { SetCoordinateSystem(nullptr); }

int32_t FavouritesStore::RecordCount() const { return IsOpen() ? HeaderInt(header_, 28) : 0; }

int32_t FavouritesStore::MaxCount() const { return IsOpen() ? HeaderInt(header_, 32) : 0; }

bool FavouritesStore::Load() {
    File file;
    if (file.Open(path_, File::kModeRead) != File::kOk) return false;
    uint8_t header[kHeaderBytes];
    if (file.Read(header, kHeaderBytes) != static_cast<int>(kHeaderBytes)) return false;
    if (CheckContainerHeader(header, kHeaderBytes, kFavouritesHeader) != 0) return false;
    // The version word with its low byte cleared: byte 17 is part of it.
    if ((ReadLe32(header + 16) & 0xFFFFFF00u) != kVersionWord) return false;
    const int32_t count = HeaderInt(header, 28);
    if (count < 0) return false;
    std::memcpy(header_, header, kHeaderBytes);

    // The count is not trusted for the reservation: the file says how many
    // records it can hold.
    const uint64_t room =
        (file.GetSize() - std::min<uint64_t>(file.GetSize(), kHeaderBytes)) / kRecordBytes;
    records_.clear();
    records_.reserve(static_cast<size_t>(std::min<uint64_t>(room, static_cast<uint64_t>(count))));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[kRecordBytes];
        if (file.Read(record, kRecordBytes) != static_cast<int>(kRecordBytes)) return false;
        records_.push_back(DecodeRecord(record));
    }
    coordinates_ = std::make_unique<UnitCoordinateSystem>(kUnitsPerDegree);
    SetCoordinateSystem(coordinates_.get());
    return true;
}

void FavouritesStore::FillNewHeader() {
    std::memset(header_, 0, kHeaderBytes);
    WriteContainerHeader(header_, kFavouritesMagic, kVersionWord);
    StoreLe32(header_ + 24, kUnitsPerDegree);
    StoreLe32(header_ + 28, 0);
    StoreLe32(header_ + 32, kNewFileMaxCount);
    WriteTailSum(header_, kHeaderBytes);
}

bool FavouritesStore::SetAside() { return SetFileAside(path_, kSetAsideSuffix); }

bool FavouritesStore::Create() {
    FillNewHeader();
    const bool imported = ImportLegacy();
    if (!Save()) return false;
    coordinates_ = std::make_unique<UnitCoordinateSystem>(kUnitsPerDegree);
    SetCoordinateSystem(coordinates_.get());
    // Only now that its records are saved.
    if (imported) DeletePath(ReplaceFileName(path_, kLegacyFileName));
    return true;
}

bool FavouritesStore::ImportLegacy() {
    const std::string legacy = ReplaceFileName(path_, kLegacyFileName);
    File file;
    if (file.Open(legacy, File::kModeRead) != File::kOk) return false;
    uint8_t block[kLegacyBlockBytes];
    if (file.Seek(kLegacyBlockOffset, 0) != File::kOk ||
        file.Read(block, kLegacyBlockBytes) != kLegacyBlockBytes) {
        return false;
    }
    const int64_t count = HeaderInt(block, 8);
    const int64_t recordSize = HeaderInt(block, 12);
    const int64_t entrySize = HeaderInt(block, 16);
    // A file that does not hold what its block declares is not taken in, and
    // stays where it is.
    if (count < 0 || recordSize < 1 || recordSize > kMaxLegacyRecordBytes || entrySize < 0 ||
        kLegacyTableOffset + count * (entrySize + recordSize) > int64_t{file.GetSize()}) {
        return false;
    }
    if (file.Seek(kLegacyTableOffset + count * entrySize, 0) != File::kOk) return false;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t r[kMaxLegacyRecordBytes] = {};
        if (file.Read(r, static_cast<int>(recordSize)) != recordSize) break;
        if (r[0] == 0) continue;
        FavouriteRecord record;
        record.x = static_cast<int32_t>(ReadLe32(r + 1)) / kLegacyDivisor;
        record.y = static_cast<int32_t>(ReadLe32(r + 5)) / kLegacyDivisor;
        record.icon = r[9];
        record.name = ReadText(r + 10, kMaxNameBytes);
        record.description = ReadText(r + 43, kMaxDescriptionBytes);
        records_.push_back(std::move(record));
    }
    return true;
}

bool FavouritesStore::Save() {
    uint8_t header[kHeaderBytes];
    std::memcpy(header, header_, kHeaderBytes);
    StoreLe32(header + 28, static_cast<uint32_t>(records_.size()));
    WriteTailSum(header, kHeaderBytes);
    std::vector<uint8_t> bytes(header, header + kHeaderBytes);
    bytes.resize(kHeaderBytes + records_.size() * kRecordBytes);
    for (size_t i = 0; i < records_.size(); ++i) {
        EncodeRecord(records_[i], bytes.data() + kHeaderBytes + i * kRecordBytes);
    }
    if (!SaveFileReplacing(path_, bytes.data(), bytes.size())) return false;
    std::memcpy(header_, header, kHeaderBytes);
    return true;
}

int FavouritesStore::Append(FavouriteRecord record) {
    if (!IsOpen() || RecordCount() >= MaxCount()) return -1;
    record.name = Cut(record.name, kMaxNameBytes);
    record.description = Cut(record.description, kMaxDescriptionBytes);
    records_.push_back(std::move(record));
    if (!Save()) {
        records_.pop_back();
        return -1;
    }
    NotifyChanged();
    return static_cast<int>(records_.size()) - 1;
}

int FavouritesStore::SetName(int index, std::string_view name) {
    if (index < 0 || index >= static_cast<int>(records_.size())) return 0;
    std::string old = std::move(records_[index].name);
    records_[index].name = Cut(name, kMaxNameBytes);
    if (Save()) return 1;
    records_[index].name = std::move(old);
    return 0;
}

int FavouritesStore::Replace(int index, FavouriteRecord record) {
    if (index < 0 || index >= RecordCount() || index >= static_cast<int>(records_.size())) {
        return 0;
    }
    record.name = Cut(record.name, kMaxNameBytes);
    record.description = Cut(record.description, kMaxDescriptionBytes);
    std::swap(records_[index], record);
    if (!Save()) {
        std::swap(records_[index], record);
        return 0;
    }
    NotifyChanged();
    return 1;
}

int FavouritesStore::Delete(int index) {
    if (index < 0 || index >= RecordCount() || index >= static_cast<int>(records_.size())) {
        return 0;
    }
    FavouriteRecord removed = std::move(records_[index]);
    records_.erase(records_.begin() + index);
    if (Save()) {
        NotifyChanged();
        return 1;
    }
    records_.insert(records_.begin() + index, std::move(removed));
    return 0;
}

void FavouritesStore::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    NotifyChanged();
}

int FavouritesStore::Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) {
    if (!IsOpen() || !visible_ || area == nullptr || collector == nullptr) return 0;
    for (size_t i = 0; i < records_.size(); ++i) {
        const FavouriteRecord& r = records_[i];
        if (!RectContains(*area, r.x, r.y)) continue;
        const Rect bounds{r.x, r.y, r.x, r.y};
        if (collector->Add(&bounds, static_cast<int64_t>(i), r.icon) == -1) break;
    }
    return 0;
}

MapObject* FavouritesStore::CreateObject(int64_t id) {
    if (!IsOpen()) return nullptr;
    const int64_t index = static_cast<int32_t>(id & 0xFFFFFFFF);
    if (index < 0 || index >= static_cast<int64_t>(records_.size())) return nullptr;
    const FavouriteRecord& r = records_[static_cast<size_t>(index)];
    return NewOwnedObject<FavouriteObject>(ObjectAllocator(), r.name, r.description, r.x, r.y);
}

const GeometryStyle* FavouritesStore::GetStyle(int32_t kind) {
    style_.pointBitmapId = kind >= 1 && kind <= 3 ? kBaseSymbol + kind - 1 : kBaseSymbol;
    return &style_;
}

std::string& FavouriteObject::GetAttributeText(int32_t column, std::string& out) const {
    out = column == 0 ? name_ : column == 1 ? description_ : std::string();
    return out;
}

Geometry* FavouriteObject::GetGeometry() { return new PointGeometry(x_, y_); }
