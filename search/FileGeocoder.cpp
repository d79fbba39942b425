/*
 * Searches the names of one open area and decodes towns, streets and house numbers, whose ids are
 * byte offsets of records in the data file. IndexMapFolders maps areas to folders, SelectArea
 * opens an area's files and indexes, SetLevel points names_ at one name list, and Search and
 * ReadObject then work on that state. Search takes ids from names_ or from the cached matches, and
 * sets the cache anew on each full search. parentKind_, set by SetLevel, decides how both treat
 * grouped street ids. A second map is opened on demand to resolve towns referred to by key.
 */
#include "search/FileGeocoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Path.h"
#include "base/TextEncoding.h"
#include "graphics/SearchText.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"

namespace {

// Record sizes in bytes. Ids are file offsets, so these are also the steps between ids: with towns
// from 1000 on, 1017 is the second town and 1018 is none.
constexpr uint32_t kTownBytes = 17;
constexpr uint32_t kStreetBytes = 12;
constexpr uint32_t kHouseBytes = 4;
constexpr size_t kKeyBuffer = 8192;
constexpr size_t kWideBuffer = 12288;
// Kind code of a town record that only gives another name; its parent field leads to the town
// whose streets and kind count.
constexpr int kAlternativeName = 13;

// Key indexes of an area, in the order they are opened.
constexpr size_t kKeyFields[] = {GeocoderArea::kTownStreets1, GeocoderArea::kTownStreets2,
                                 GeocoderArea::kStreetParent, GeocoderArea::kStreetHouses,
                                 GeocoderArea::kHouseStreet,  GeocoderArea::kHouseName};
constexpr size_t kGroupFields[] = {GeocoderArea::kGroup10, GeocoderArea::kGroup11,
                                   GeocoderArea::kGroup9, GeocoderArea::kGroup8};

uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The group index of a parent kind code 8 to 11.
size_t GroupField(int kindCode) {
    switch (kindCode) {
        case 11:
            return GeocoderArea::kGroup11;
        case 10:
            return GeocoderArea::kGroup10;
        case 9:
            return GeocoderArea::kGroup9;
        default:
            return GeocoderArea::kGroup8;
    }
}

// The UTF-8 character at the start of text, as a code point.
uint32_t FirstCodePoint(std::string_view text) {
    // Needs a non-empty text. A sequence cut short by the end of the text yields its lead byte, so
    // no byte past the end is decoded.
    const int n = Utf8SequenceLength(static_cast<uint8_t>(text[0]));
    if (n <= 1 || static_cast<size_t>(n) > text.size()) return static_cast<uint8_t>(text[0]);
    return DecodeUtf8Sequence(text.data(), n);
}

void AddChar(std::vector<uint32_t>* chars, uint32_t c) {
    if (chars && std::find(chars->begin(), chars->end(), c) == chars->end()) chars->push_back(c);
}

}  // namespace

// Hands out one buffer per size, so indexes opened with the same size share it and may overwrite
// what another left there. Asking again resizes to the same length, which leaves earlier pointers
// valid.
uint8_t* FileGeocoder::Pool::Get(size_t size) {
    std::vector<uint8_t>& buffer = buffers[size];
    buffer.resize(size);
    return buffer.data();
}

FileGeocoder::FileGeocoder(const MapFolderSet& folderSet, LabelDatabase* labels)
    : folderSet_(folderSet), labels_(labels) {}

FileGeocoder::~FileGeocoder() { Reset(); }

// currentFolder_ survives too, which is why SelectArea also tests whether data_ is open. The
// cleared area_ has id 0, which ReadObject takes as no area.
int FileGeocoder::Reset() {
    data_.Close();
    index_.Close();
    otherData_.Close();
    areas_.clear();
    otherTownStarts_.clear();
    ClearCache();
    parent_ = 0;
    parentKind_ = 0;
    area_ = GeocoderArea();
    otherCode_ = 0;
    names_.Reset();
    keys_.clear();
    wide_.Reset();
    otherRefs_.Reset();
    return 0;
}

void FileGeocoder::ClearCache() {
    hasCache_ = false;
    cachedText_.clear();
    cache_.clear();
}

bool FileGeocoder::IsReady() const { return data_.IsOpen() && index_.IsOpen() && labels_; }

int FileGeocoder::IndexMapFolders() {
    Reset();
    if (folderSet_.Folders().empty()) return kGeocoderNoAreaCode;
    currentFolder_.clear();
    areaFolders_.clear();
    codeFolders_.clear();
    bool haveFirst = false;
    uint16_t first = 0;
    for (const std::string& code : folderSet_.Folders()) {
        if (MapFolderSet::AreaCodeToIndex(code) == 0) continue;
        const std::string folder = JoinPath(folderSet_.Base(), code);
        File data, index;
        GeocoderHeader header;
        GeocoderAreaTable areas;
        if (OpenGeocoderFiles(folder, data, index, header, areas) != 0) continue;
        for (const auto& [id, record] : areas) areaFolders_[id] = folder;
        // The table has at least one entry, since a header without areas fails to open. Being
        // ordered, it gives the lowest id of the first usable folder.
        if (!haveFirst) first = areas.begin()->first;
        haveFirst = true;
        codeFolders_[header.AreaCode()] = folder;
    }
    return SelectArea(first);
}

// Areas of one folder share its files, header and table, so moving between them only clears the
// cache and reopens the indexes; another folder needs a Reset first. names_ goes to the town list
// while level_ stays, so SetLevel has to follow before streets or houses are searched.
int FileGeocoder::SelectArea(uint16_t areaId) {
    if (areaId == area_.Id()) return 0;
    const auto folder = areaFolders_.find(areaId);
    if (folder == areaFolders_.end() || folder->second.empty()) return kGeocoderUnknownArea;
    if (folder->second != currentFolder_ || !data_.IsOpen()) {
        Reset();
        currentFolder_ = folder->second;
        if (const int code = OpenGeocoderFiles(currentFolder_, data_, index_, header_, areas_);
            code != 0) {
            return code;
        }
    }
    const auto record = areas_.find(areaId);
    if (record == areas_.end()) return kGeocoderUnknownArea;
    area_ = record->second;
    ClearCache();
    if (names_.Open(&index_, area_.Field(GeocoderArea::kTownNames)) != 1) {
        return kGeocoderNoNameIndex;
    }
    keys_.clear();
    wide_.Reset();
    for (size_t field : kKeyFields) {
        if (!OpenKeyIndex(keys_[field], index_, area_.Field(field), false)) {
            return kGeocoderNoKeyIndex;
        }
    }
    if (!OpenKeyIndex(wide_, index_, area_.Field(GeocoderArea::kHouseBase), true)) {
        return kGeocoderNoKeyIndex;
    }
    for (size_t field : kGroupFields) {
        if (!OpenKeyIndex(keys_[field], index_, area_.Field(field), false)) {
            return kGeocoderNoKeyIndex;
        }
    }
    return 0;
}

// The two buffers must come from different pools, as one pool would return the same memory for
// both.
bool FileGeocoder::OpenKeyIndex(KeyIndex& index, File& file, uint32_t offset, bool wide) {
    const size_t size = wide ? kWideBuffer : kKeyBuffer;
    return index.Open(&file, offset, inflatePool_.Get(size), size, chunkPool_.Get(size), size) == 1;
}

int FileGeocoder::GetAreaIds(std::set<int32_t>& areas) {
    areas.clear();
    for (const auto& [id, folder] : areaFolders_) areas.insert(id);
    return 0;
}

std::string FileGeocoder::NormalizeText(const std::string& text) {
    // A typed text that is not UTF-8 is keyed all the same; it finds nothing.
    ptrdiff_t invalid = -1;
    // Depends on the separators of the open area. CollectWords passes names through here too, so a
    // text must be normalised with the same area selected to match them.
    return NormaliseSearchText(text, area_.Separators(), invalid);
}

// Call after SelectArea: without open files nothing changes, yet the result is 0. A nameIndex of 0
// means the area's town list on level 1 and an error on other levels.
int FileGeocoder::SetLevel(int32_t level, int32_t nameIndex, int32_t parentId) {
    if (!IsReady()) return 0;
    const uint32_t parent = static_cast<uint32_t>(parentId);
    if (level != level_ || parent != parent_) ClearCache();
    parentKind_ = 0;
    level_ = level;
    parent_ = parent;
    uint32_t offset = static_cast<uint32_t>(nameIndex);
    if (level == 1) {
        if (offset == 0) offset = area_.Field(GeocoderArea::kTownNames);
    } else {
        if (offset == 0) return kGeocoderNoNameIndex;
        // Street ids are grouped by the kind code of the parent town. An alternative name carries
        // 13 instead, so the town it points to is read.
        if (level == 2 && parent != 0) {
            GeocoderRecord town = ReadObject(parent);
            if (town.kind == 1 && town.levelData == kAlternativeName) {
                town = ReadObject(town.parent);
            }
            if (town.kind == 1) parentKind_ = town.levelData;
        }
    }
    return names_.Open(&index_, offset) == 1 ? 0 : kGeocoderNoNameIndex;
}

bool FileGeocoder::ReadAt(File& file, uint32_t offset, uint8_t* buffer, size_t n) {
    // The sum needs 64 bits: in 32 bits, offset 0xFFFFFFFF plus 17 would wrap to 16 and pass the
    // test.
    if (uint64_t{offset} + n > file.GetSize()) return false;
    // Records come from the read-only mapping the key indexes made of the
    // file, without a system call; a file that cannot be mapped is read.
    if (const uint8_t* bytes = file.MappedBytes();
        bytes != nullptr && uint64_t{offset} + n <= file.MappedSize()) {
        std::memcpy(buffer, bytes + offset, n);
        return true;
    }
    return file.ReadAt(offset, buffer, static_cast<int>(n)) == static_cast<int>(n);
}

// The area code is split: its low two bits fill the top of the reference and the rest go
// separately, so code 6 sets 0x80000000 and passes 1. A label that cannot be read gives an empty
// name.
std::string FileGeocoder::Label(uint32_t nameRef, uint32_t areaCode) {
    std::string text;
    if (labels_ && labels_->ReadLabel(nameRef | areaCode << 30, areaCode >> 2, text) != 0) {
        text.clear();
    }
    return text;
}

GeocoderRecord FileGeocoder::ReadTown(uint32_t id) {
    GeocoderRecord r;
    uint8_t b[kTownBytes];
    if (!ReadAt(data_, id, b, kTownBytes)) return r;
    r.id = id;
    r.kind = 1;
    r.nameRef = U32(b);
    r.areaId = area_.Id();
    r.x = static_cast<int32_t>(U32(b + 4));
    r.y = static_cast<int32_t>(U32(b + 8));
    r.parent = U32(b + 12);
    r.levelData = b[16] >> 4;
    r.extra = b[16] & 0x0F;
    r.name = Label(U32(b), header_.AreaCode());
    // An alternative name finds its streets under the id of the town it stands for.
    const uint32_t key = r.levelData == kAlternativeName ? r.parent : id;
    r.streetIndex1 = keys_[GeocoderArea::kTownStreets1].Lookup(key, false);
    r.streetIndex2 = keys_[GeocoderArea::kTownStreets2].Lookup(key, false);
    return r;
}

GeocoderRecord FileGeocoder::ReadObject(uint32_t id) {
    GeocoderRecord empty;
    empty.areaId = area_.Id();
    if (!IsReady() || area_.Id() == 0) return empty;
    const uint32_t townStart = area_.Field(GeocoderArea::kTownStart);
    const uint32_t streetStart = header_.StreetStart();
    const uint32_t houseStart = header_.HouseStart();
    const uint32_t houseEnd = header_.CrossRefOffset();

    if (id >= townStart && id < streetStart) {
        if ((id - townStart) % kTownBytes != 0) return empty;
        GeocoderRecord r = ReadTown(id);
        return r.kind == 1 ? r : empty;
    }
    if (id >= streetStart && id < houseStart) {
        // Search adds 1 to 4 to the id of a grouped street, which stays within its 12 bytes. With
        // streets from 5000 on, 5026 has rest 2: it means the record at 5024 and is accepted only
        // while parentKind_ is 9.
        const uint32_t rest = (id - streetStart) % kStreetBytes;
        const bool inner = rest != 0;
        if (inner && (parentKind_ < 8 || parentKind_ > 11 ||
                      rest != static_cast<uint32_t>(parentKind_ - 7))) {
            return empty;
        }
        const uint32_t start = id - rest;
        uint8_t b[kStreetBytes];
        if (!ReadAt(data_, start, b, kStreetBytes)) return empty;
        GeocoderRecord r;
        r.id = id;
        r.kind = 2;
        r.nameRef = U32(b);
        r.areaId = area_.Id();
        r.x = static_cast<int32_t>(U32(b + 4));
        r.y = static_cast<int32_t>(U32(b + 8));
        r.name = Label(U32(b), header_.AreaCode());
        r.innerOffset = inner;
        uint32_t parent = keys_[GeocoderArea::kStreetParent].Lookup(start, true);
        if (inner) {
            // A parent that is itself a street takes the same offset, so it reads as a grouped
            // street too. A parent town of code 9 or more gives way to its own parent; that read
            // ends in the town branch, so the recursion is one deep.
            if (parent >= streetStart) {
                parent += rest;
            } else if (parent != 0 && parent != id) {
                const GeocoderRecord town = ReadObject(parent);
                if (town.kind == 1 && town.levelData >= 9) parent = town.parent;
            }
        }
        r.parent = parent;
        KeyIndex& houses = keys_[GeocoderArea::kStreetHouses];
        // A street under another street uses that parent's house list. levelData holds the house
        // index value here, not a kind code.
        if (parent >= streetStart) {
            r.extra = 1;
            r.levelData = static_cast<int32_t>(houses.Lookup(parent, false));
        } else {
            r.extra = 0;
            r.levelData = static_cast<int32_t>(houses.Lookup(id, false));
        }
        return r;
    }
    if (id >= houseStart && id < houseEnd) {
        if ((id - houseStart) % kHouseBytes != 0) return empty;
        uint8_t b[kHouseBytes];
        if (!ReadAt(data_, id, b, kHouseBytes)) return empty;
        const uint32_t v = U32(b);
        GeocoderRecord r;
        r.id = id;
        r.kind = 3;
        r.areaId = area_.Id();
        // The top byte is a number from 1 to 255, followed by 12 bits each for x and y: 0x0C00A014
        // is number 12, at 10 and 20 from the base.
        if (v >> 24 != 0) {
            r.name = std::to_string(v >> 24);
        } else {
            // With the top bit set the rest is a number too large for the byte or otherwise stored
            // here, so 0x8000012C reads 300; without it the value is a label reference.
            const uint32_t value = keys_[GeocoderArea::kHouseName].Lookup(id, false);
            r.nameRef = value;
            r.name = (value & 0x80000000u) ? std::to_string(value & 0x7FFFFFFFu)
                                           : Label(value, header_.AreaCode());
        }
        // The low half of the base is x, the high half y. Adding them unsigned lets negative
        // coordinates wrap to the right value.
        const uint64_t base = wide_.LookupWide(id, true);
        r.x = static_cast<int32_t>(static_cast<uint32_t>(base) + ((v >> 12) & 0xFFF));
        r.y = static_cast<int32_t>(static_cast<uint32_t>(base >> 32) + (v & 0xFFF));
        r.parent = keys_[GeocoderArea::kHouseStreet].Lookup(id, true);
        // Taken from the parent given to SetLevel, not from the record, so the same house id can
        // decode differently after another SetLevel.
        r.innerOffset = parent_ >= streetStart && parent_ < houseStart &&
                        (parent_ - streetStart) % kStreetBytes != 0;
        return r;
    }
    return empty;
}

// Tries the whole name, then what follows each separator: for text "st", the name "main st" fails,
// is cut after the space and matches as "st". Several matching words add several entries in a row
// under one id, which Search relies on to list the id once.
bool FileGeocoder::CollectWords(const std::string& text, uint32_t id, const GeocoderRecord& record,
                                std::vector<uint32_t>* nextChars, std::vector<Match>* into) {
    const std::string separators = area_.Separators();
    std::string rest = NormalizeText(record.name);
    bool found = false;
    while (true) {
        if (rest.compare(0, text.size(), text) == 0 && rest.size() >= text.size()) {
            found = true;
            if (into) into->push_back(Match{rest, record, id});
            if (rest.size() > text.size())
                AddChar(nextChars, FirstCodePoint(rest.substr(text.size())));
        }
        if (text.empty()) break;
        const size_t cut = rest.find_first_of(separators);
        if (cut == std::string::npos || separators.empty()) break;
        rest.erase(0, cut + 1);
    }
    return found;
}

// Expects text from NormalizeText, the form names are compared in. If the geocoder is not ready,
// the results are empty.
void FileGeocoder::Search(const std::string& text, std::vector<uint32_t>* nextChars,
                          uint32_t& count, std::vector<uint32_t>& ids, bool groupStreets,
                          bool forceFull, bool countOnly) {
    ids.clear();
    count = 0;
    if (nextChars) nextChars->clear();
    if (!IsReady()) return;

    // A longer text that begins with the cached one is answered from the
    // cache alone. The cache of an empty text holds whole names only, so it
    // cannot answer a word inside a name.
    if (hasCache_ && !cachedText_.empty() && text.size() > cachedText_.size() &&
        text.compare(0, cachedText_.size(), cachedText_) == 0) {
        // Words equal to the text go ahead of longer ones. The cache is not narrowed, so once "ma"
        // is cached, "main" and then "mar" are both answered from it.
        std::vector<uint32_t> exact;
        for (const Match& m : cache_) {
            if (m.word.size() < text.size() || m.word.compare(0, text.size(), text) != 0) continue;
            if (m.word.size() == text.size()) {
                exact.push_back(m.id);
                continue;
            }
            if (ids.empty() || ids.back() != m.id) ids.push_back(m.id);
            AddChar(nextChars, FirstCodePoint(std::string_view(m.word).substr(text.size())));
        }
        count = static_cast<uint32_t>(ids.size() + exact.size());
        if (countOnly) {
            ids.clear();
        } else {
            ids.insert(ids.begin(), exact.begin(), exact.end());
        }
        return;
    }

    ClearCache();
    const uint32_t scale = level_ == 1   ? kTownBytes
                           : level_ == 2 ? kStreetBytes
                           : level_ == 3 ? kHouseBytes
                                         : 1;
    const std::string key = names_.CharWidth() == 2 ? WideToUtf16Bytes(Utf8ToWide(text)) : text;
    std::vector<uint32_t> indexChars;
    bool complete = false;
    names_.Lookup(key, nextChars ? &indexChars : nullptr, count, ids, complete, scale, forceFull,
                  countOnly);

    // The reader lists a whole subtree when it is within the enumeration
    // limit (or forced); as many ids as names below the node is every match.
    if (!complete && !countOnly && ids.size() >= count) complete = true;

    // Streets of one group collapse into the first one found, its id raised by the kind code less
    // 7. With code 10, ids 5000 and 5012 of one group become 5003 alone; group 0 keeps the id as
    // it is. This must follow the completeness test, which compares the ungrouped ids with count.
    if (groupStreets && level_ == 2 && parentKind_ >= 8 && parentKind_ <= 11) {
        KeyIndex& groups = keys_[GroupField(parentKind_)];
        std::set<uint32_t> seen;
        std::vector<uint32_t> grouped;
        for (uint32_t id : ids) {
            const uint32_t group = groups.Lookup(id, false);
            if (group == 0) {
                grouped.push_back(id);
            } else if (seen.insert(group).second) {
                grouped.push_back(id + static_cast<uint32_t>(parentKind_ - 7));
            }
        }
        ids.swap(grouped);
    }

    if (complete) {
        hasCache_ = true;
        cachedText_ = text;
        // Next characters come from the decoded names here, and ids without a word that begins
        // with the text drop out.
        for (uint32_t id : ids) CollectWords(text, id, ReadObject(id), nextChars, &cache_);
        ids.clear();
        for (const Match& m : cache_) {
            if (ids.empty() || ids.back() != m.id) ids.push_back(m.id);
        }
        count = static_cast<uint32_t>(ids.size());
        if (countOnly) ids.clear();
        return;
    }
    // An incomplete list keeps the index's count and characters, but only
    // the names that really begin with the text.
    if (nextChars) *nextChars = indexChars;
    std::vector<uint32_t> kept;
    for (uint32_t id : ids) {
        // Nothing is cached, because longer texts filtered from a partial list would miss names.
        if (CollectWords(text, id, ReadObject(id), nullptr, nullptr)) kept.push_back(id);
    }
    ids.swap(kept);
}

// Keeps one referenced map open until another code is asked for. otherCode_ is set last, so a
// failed opening is tried again on the next call.
bool FileGeocoder::OpenOtherMap(uint32_t code) {
    if (code == otherCode_ && otherData_.IsOpen()) return true;
    otherData_.Close();
    otherRefs_.Reset();
    otherTownStarts_.clear();
    otherTownStart_ = 0x7FFFFFFF;
    otherTownEnd_ = 0;
    otherCode_ = 0;
    const auto folder = codeFolders_.find(static_cast<uint16_t>(code));
    if (folder == codeFolders_.end() || folder->second.empty()) return false;
    GeocoderHeader header;
    uint32_t first = 0;
    if (OpenOtherMapData(folder->second, header, first, static_cast<uint16_t>(code), otherData_,
                         otherTownStarts_) != 0 ||
        !OpenKeyIndex(otherRefs_, otherData_, header.CrossRefOffset(), false)) {
        otherData_.Close();
        otherRefs_.Reset();
        otherTownStarts_.clear();
        return false;
    }
    otherTownStart_ = first;
    otherTownEnd_ = header.StreetStart();
    otherCode_ = code;
    return true;
}

bool FileGeocoder::ReadOtherTown(uint32_t id, GeocoderRecord& record) {
    // The region's end is the first street, so it holds no town.
    if (id < otherTownStart_ || id >= otherTownEnd_ || (id - otherTownStart_) % kTownBytes != 0) {
        return false;
    }
    uint8_t b[kTownBytes];
    if (!ReadAt(otherData_, id, b, kTownBytes)) return false;
    record = GeocoderRecord();
    record.id = id;
    record.kind = 1;
    record.name = Label(U32(b), otherCode_);
    record.parent = U32(b + 12);
    record.levelData = b[16] >> 4;
    return true;
}

GeocoderObjectName FileGeocoder::OtherMapTownName(int32_t key, int32_t mapRef) {
    GeocoderObjectName out;
    if (!OpenOtherMap(static_cast<uint32_t>(mapRef) & 63) || !labels_) return out;
    const uint32_t id = otherRefs_.Lookup(static_cast<uint32_t>(key), true);
    out.objectId = static_cast<int32_t>(id);
    GeocoderRecord town;
    if (!ReadOtherTown(id, town)) return out;
    out.name = town.name;
    out.flag = static_cast<uint8_t>(town.levelData);
    // The area is the one with the last start not above the id: with starts 100 for area 1 and 270
    // for area 2, id 134 gives area 1.
    auto it = otherTownStarts_.upper_bound(id);
    out.areaId = it == otherTownStarts_.begin() ? 0 : std::prev(it)->second;
    return out;
}

// Appends to names without clearing it. A record that cannot be read gives 0 and leaves the names
// added so far.
int FileGeocoder::OtherMapTownChain(int32_t key, int32_t mapRef, std::vector<GeocoderName>& names) {
    if (!OpenOtherMap(static_cast<uint32_t>(mapRef) & 63) || !labels_) return 0;
    uint32_t id = otherRefs_.Lookup(static_cast<uint32_t>(key), true);
    if (id == 0) return 0;
    int previous = kAlternativeName;
    // Kind codes fall strictly along the chain, so it ends within 16 steps.
    while (true) {
        GeocoderRecord town;
        if (!ReadOtherTown(id, town)) return 0;
        // Added before the order test, so the record that stops the chain is included: kind codes
        // 12, 9, 9 give three names.
        names.push_back(GeocoderName{town.name, static_cast<uint8_t>(town.levelData)});
        if (town.parent == 0 || town.levelData >= previous) return 1;
        previous = town.levelData;
        id = town.parent;
    }
}

void RegisterFileGeocoder() {
    SetGeocoderFactory([](const MapFolderSet& folderSet, LabelDatabase* labels) {
        return std::unique_ptr<Geocoder>(std::make_unique<FileGeocoder>(folderSet, labels));
    });
}
