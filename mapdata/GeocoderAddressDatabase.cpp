/*
 * Answers address questions through one Geocoder, whose current area and search level are state
 * shared by the calls here. A search yields only ids; GetObject turns an id into a GeoObject,
 * whose childIndex and id then go to SetFilter to open the next level down, from town to street to
 * house number. Hits match by prefix, so the resolving methods compare full names afterwards. The
 * town filter value decides which street index a town reports, so it has to be set before the town
 * is read.
 */
#include "mapdata/GeocoderAddressDatabase.h"

#include <algorithm>

namespace {

// Enclosing units are walked upwards through parent ids read from the
// geocoder's files; a damaged file must not make the walk endless.
constexpr int kMaxParentSteps = 64;

// These are the values of GeocoderRecord::kind. GetObject reports them one higher in
// GeoObject::type: 1 becomes 2, 2 becomes 3 and 3 becomes 4.
constexpr int32_t kKindTown = 1;
constexpr int32_t kKindStreet = 2;
constexpr int32_t kKindHouseNumber = 3;

// The comma goes in only once the list holds text, so "A" and then "B" give "A,B" with no leading
// separator.
void AppendName(std::string& list, const std::string& name) {
    if (!list.empty()) list += ',';
    list += name;
}

}  // namespace

GeocoderAddressDatabase::GeocoderAddressDatabase(const MapFolderSet& folderSet,
                                                 LabelDatabase* labels)
    : geocoder_(CreateGeocoder(folderSet, labels)) {
    Open();
}

GeocoderAddressDatabase::GeocoderAddressDatabase(std::unique_ptr<Geocoder> geocoder)
    : geocoder_(std::move(geocoder)) {
    Open();
}

GeocoderAddressDatabase::~GeocoderAddressDatabase() = default;

// IndexMapFolders has to come first, because it finds the areas that GetAreaIds then lists. It
// also selects the first area, so a selection made earlier does not survive a Reload.
void GeocoderAddressDatabase::Open() {
    if (!geocoder_) return;
    geocoder_->IndexMapFolders();
    areas.clear();
    geocoder_->GetAreaIds(areas);
}

void GeocoderAddressDatabase::Reload() {
    if (!geocoder_) return;
    geocoder_->Reset();
    Open();
}

// Reset closes the geocoder's files and clears its caches, but the area list stays filled while
// suspended.
void GeocoderAddressDatabase::Suspend() {
    if (geocoder_) geocoder_->Reset();
}

// Unlike Reload, this leaves the area list as the last Open filled it. Indexing selects the first
// area again, so a caller that needs another one must select it after resuming.
void GeocoderAddressDatabase::Resume() {
    if (geocoder_) geocoder_->IndexMapFolders();
}

bool GeocoderAddressDatabase::Search(const std::string& text, int32_t a, int32_t b,
                                     std::vector<int32_t>& ids, int32_t c, bool normalize) {
    if (!geocoder_) return false;
    const std::string searched = normalize ? geocoder_->NormalizeText(text) : text;
    // a and b stand in the places of the character collector and the count,
    // which this form leaves out.
    static_cast<void>(a);
    static_cast<void>(b);
    uint32_t count = 0;
    std::vector<uint32_t> found;
    // The town filter value goes in as the groupStreets argument, so SetFilter at level 1 also
    // affects later searches here. A nonzero c asks for a count only, which leaves the ids empty
    // and makes the result false.
    geocoder_->Search(searched, nullptr, count, found, townFilterValue_, false, c != 0);
    ids.assign(found.begin(), found.end());
    return !ids.empty();
}

void GeocoderAddressDatabase::SearchCounted(const std::string& text,
                                            std::vector<uint32_t>* nextChars, uint32_t& count,
                                            std::vector<int32_t>& ids, bool countOnly) {
    // The outputs are cleared before the geocoder is tested, so a caller never reads results of an
    // earlier search when there is none.
    ids.clear();
    count = 0;
    if (nextChars) nextChars->clear();
    if (!geocoder_) return;
    std::vector<uint32_t> found;
    // The text is searched as given, without normalising, and streets are grouped whatever the
    // town filter value is.
    geocoder_->Search(text, nextChars, count, found, true, false, countOnly);
    ids.assign(found.begin(), found.end());
}

std::vector<int32_t> GeocoderAddressDatabase::SearchNormalized(const std::string& text) {
    std::vector<int32_t> ids;
    Search(text, 0, 0, ids, 0, true);
    return ids;
}

void GeocoderAddressDatabase::GetObject(GeoObject& out, int32_t id) {
    // Starting from an empty object matters because callers reuse one object for several ids, and
    // not every kind fills every field.
    out = GeoObject();
    if (!geocoder_) return;
    const GeocoderRecord r = geocoder_->ReadObject(static_cast<uint32_t>(id));
    out.id = static_cast<int32_t>(r.id);
    out.refA = static_cast<int32_t>(r.nameRef);
    out.parentId = static_cast<int32_t>(r.parent);
    out.refB = r.areaId;
    // Map units are hundred-thousandths of a degree: x = 1250000 gives a longitude of 12.5.
    out.longitude = r.x * 0.00001;
    out.latitude = r.y * 0.00001;
    out.name = r.name;
    out.searchName = geocoder_->NormalizeText(r.name);

    // A unit's enclosing units are reached through its parent id; a record
    // without one (parent 0) ends every walk.
    switch (r.kind) {
        case kKindTown: {
            out.type = 2;
            out.level = static_cast<uint8_t>(r.levelData);
            out.townMark = r.extra;
            // With the filter value on, a town whose indexes are 5 and 7 reports 5, and with it
            // off 7. A first index of 0 falls back to the second in both cases.
            out.childIndex = static_cast<int32_t>(
                townFilterValue_ && r.streetIndex1 != 0 ? r.streetIndex1 : r.streetIndex2);
            const bool ownRegion = r.levelData == 9;
            if (ownRegion) out.region = r.name;
            uint32_t parent = r.parent;
            // Units with codes up to 7 go into the context and a unit with code 9 gives the
            // region. For parents coded 9, 5 and 0, the region is the first one's name, the
            // context is the other two joined by a comma, and code 0 ends the walk. A later unit
            // of code 9 replaces the region only if it has a parent itself.
            for (int step = 0; step < kMaxParentSteps && parent != 0; ++step) {
                const GeocoderRecord unit = geocoder_->ReadObject(parent);
                if (unit.levelData <= 7) AppendName(out.context, unit.name);
                if (unit.levelData == 9 && !ownRegion && (out.region.empty() || unit.parent != 0)) {
                    out.region = unit.name;
                }
                if (unit.levelData == 0) break;
                parent = unit.parent;
            }
            break;
        }
        case kKindStreet:
            out.type = 3;
            out.childIndex = r.levelData;
            out.streetMark = r.extra;
            break;
        case kKindHouseNumber: {
            out.type = 4;
            uint32_t parent = r.parent;
            int towns = 0;
            // Streets on the way up use a step but do not count as towns. At most two towns are
            // named, and one with a code up to 7 ends the walk unnamed. A street in a town of code
            // 10 inside one of code 9 gives both names as context and the first as region.
            for (int step = 0; step < kMaxParentSteps && parent != 0 && towns < 2; ++step) {
                const GeocoderRecord unit = geocoder_->ReadObject(parent);
                if (unit.kind == kKindTown) {
                    ++towns;
                    if (unit.levelData <= 7) break;
                    AppendName(out.context, unit.name);
                    if (unit.levelData > 9 && out.region.empty()) out.region = unit.name;
                }
                parent = unit.parent;
            }
            break;
        }
        default:
            out.type = 0;
            break;
    }
}

int GeocoderAddressDatabase::SetFilter(int32_t level, int32_t childIndex, int32_t parentId,
                                       bool value) {
    // The value is kept even without a geocoder and only level 1 changes it; levels 2 and 3 ignore
    // the argument.
    if (level == 1) townFilterValue_ = value;
    if (!geocoder_) return 0;
    // A level outside 1 to 3 is passed on as code 0, so 4 becomes 0.
    const int32_t code = level >= 1 && level <= 3 ? level : 0;
    return geocoder_->SetLevel(code, childIndex, parentId);
}

bool GeocoderAddressDatabase::SelectArea(int32_t areaId) {
    // Only the low 16 bits name an area: 0x10005 selects area 5.
    return geocoder_ && geocoder_->SelectArea(static_cast<uint16_t>(areaId & 0xFFFF)) == 0;
}

int32_t GeocoderAddressDatabase::GetCurrentArea() {
    return geocoder_ ? geocoder_->GetCurrentArea() : 0;
}

int32_t GeocoderAddressDatabase::ResolveAddress(const AddressQuery& query,
                                                std::vector<AddressResult>& results) {
    if (!geocoder_) return kAddressUnavailable;
    const int32_t remembered = GetCurrentArea();
    if (query.areaId != remembered && !SelectArea(query.areaId)) {
        // The earlier area is selected again after a failed switch too, so this exit keeps the
        // same promise as the normal one.
        geocoder_->SelectArea(static_cast<uint16_t>(remembered));
        return kAddressUnavailable;
    }
    int32_t result = kAddressNoTown;
    if (!query.townName.empty()) {
        result = query.townId != 0 ? ResolveByIds(query, results) : ResolveByNames(query, results);
    }
    // Whatever the outcome, the caller finds the area it had selected.
    geocoder_->SelectArea(static_cast<uint16_t>(remembered));
    return result;
}

// Reads the objects straight from the ids in the query and uses the names only as a check that the
// ids still mean the same things. The first mismatch returns before anything is added to the
// results. A street or house number lacking its id or its name is skipped, and the address is then
// found without it.
int32_t GeocoderAddressDatabase::ResolveByIds(const AddressQuery& query,
                                              std::vector<AddressResult>& results) {
    AddressResult found;
    GetObject(found.town, query.townId);
    if (found.town.name != query.townName) return kAddressNoTown;
    if (query.streetId != 0 && !query.streetName.empty()) {
        // The level is set before the street is read, as ReadObject can depend on the current
        // street; the same holds for the house number below.
        geocoder_->SetLevel(2, found.town.childIndex, found.town.id);
        GetObject(found.street, query.streetId);
        if (found.street.name != query.streetName) return kAddressNoStreet;
        if (query.houseId != 0 && !query.houseNumber.empty()) {
            geocoder_->SetLevel(3, found.street.childIndex, found.street.id);
            GetObject(found.houseNumber, query.houseId);
            if (found.houseNumber.name != query.houseNumber) return kAddressNoHouseNumber;
        }
    }
    results.push_back(std::move(found));
    return kAddressFound;
}

// Searches level by level and adds every exact match, so one query can give several results. The
// results can hold an entry even when a failure code is returned: a matching town without a street
// index is added, yet a query naming a street then gets kAddressNoStreet if no town has it.
int32_t GeocoderAddressDatabase::ResolveByNames(const AddressQuery& query,
                                                std::vector<AddressResult>& results) {
    const bool filterValue = townFilterValue_;
    // Switching the filter value on before the search makes GetObject prefer each town's first
    // street index. The caller's value is put back after the loops, though the geocoder's level is
    // not.
    SetFilter(1, 0, 0, true);
    // The hits are copied out before the loop, because the inner searches move the geocoder to
    // other levels.
    const std::vector<int32_t> towns = SearchNormalized(query.townName);
    bool townMatched = false;
    bool streetMatched = false;
    bool houseFound = false;
    for (int32_t townHit : towns) {
        AddressResult found;
        GetObject(found.town, townHit);
        if (found.town.name != query.townName) continue;
        if (query.levelFilter != 0 && query.levelFilter != found.town.level) continue;
        townMatched = true;
        if (query.streetName.empty() || found.town.childIndex == 0) {
            results.push_back(found);
            continue;
        }
        SetFilter(2, found.town.childIndex, found.town.id, true);
        for (int32_t streetHit : SearchNormalized(query.streetName)) {
            GetObject(found.street, streetHit);
            if (found.street.name != query.streetName) continue;
            if (query.houseNumber.empty() || found.street.childIndex == 0) {
                // The object is shared by all streets of the town, so a house number read for an
                // earlier street has to be cleared here.
                found.houseNumber = GeoObject();
                results.push_back(found);
                streetMatched = true;
                continue;
            }
            SetFilter(3, found.street.childIndex, found.street.id, true);
            for (int32_t houseHit : SearchNormalized(query.houseNumber)) {
                GetObject(found.houseNumber, houseHit);
                if (found.houseNumber.name != query.houseNumber) continue;
                results.push_back(found);
                houseFound = true;
            }
            // The street exists even when none of its numbers is the one asked for.
            streetMatched = true;
        }
    }
    townFilterValue_ = filterValue;
    // Hits whose names only begin like the town's are no town at all.
    if (!townMatched) return kAddressNoTown;
    if (!query.streetName.empty() && !streetMatched) return kAddressNoStreet;
    if (query.houseNumber.empty() || houseFound) return kAddressFound;
    return kAddressNoHouseNumber;
}

// A hit in the cache renews its time of last use, so names in steady use outlive the keep time.
// The key includes the area because the same name key can lead elsewhere in another map.
void GeocoderAddressDatabase::GetName(std::string& text, int32_t nameKey, int32_t area,
                                      uint8_t& flag) {
    text.clear();
    if (!geocoder_) return;
    const DateTime now = now_();
    const auto key = std::make_pair(nameKey, area);
    if (auto it = nameCache_.find(key); it != nameCache_.end()) {
        it->second.lastUse = now;
        flag = it->second.flag;
        text = it->second.name;
        return;
    }
    const GeocoderObjectName found = geocoder_->OtherMapTownName(nameKey, area);
    text = found.name;
    flag = found.flag;
    // Names not found are not cached, so each such request goes to the geocoder again.
    if (text.empty()) return;
    if (nameCache_.size() >= kNameCacheSize) {
        // Expired entries are dropped only when the cache is full. An entry last used at second
        // 1000 goes at 1600 but stays at 1599.
        std::erase_if(nameCache_, [&](const auto& entry) {
            return entry.second.lastUse.seconds + kNameKeepSeconds <= now.seconds;
        });
    }
    if (nameCache_.size() >= kNameCacheSize) {
        // If nothing had expired, the entry unused for longest makes room, which keeps the cache
        // at no more than 20 names.
        auto oldest = std::min_element(
            nameCache_.begin(), nameCache_.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse.seconds < b.second.lastUse.seconds;
            });
        nameCache_.erase(oldest);
    }
    nameCache_[key] = CachedName{text, flag, now};
}

int32_t GeocoderAddressDatabase::ListNames(int32_t nameKey, int32_t area,
                                           std::vector<GeocoderName>& names) {
    if (!geocoder_) return 0;
    std::vector<GeocoderName> found;
    const int result = geocoder_->OtherMapTownChain(nameKey, area, found);
    names.insert(names.end(), found.begin(), found.end());
    return result;
}

// Follows the cross-reference to a town, selects its area and collects the house numbers of its
// streets with exactly this name. Numbers are appended to what the caller already has. The town's
// area stays selected on return.
bool GeocoderAddressDatabase::ListHouseNumbers(int32_t nameKey, int32_t area,
                                               const std::string& streetName,
                                               std::vector<GeoObject>& numbers) {
    if (!geocoder_) return false;
    const GeocoderObjectName object = geocoder_->OtherMapTownName(nameKey, area);
    if (object.name.empty() || object.areaId == 0 || object.objectId == 0) return false;
    if (GetCurrentArea() != object.areaId && !SelectArea(object.areaId)) return false;
    GeoObject town;
    GetObject(town, object.objectId);
    // A town without a street index is a valid answer with nothing to add, whereas a street search
    // without hits returns false.
    if (town.childIndex == 0) return true;
    SetFilter(2, town.childIndex, town.id, true);
    const std::vector<int32_t> streets = SearchNormalized(streetName);
    if (streets.empty()) return false;
    for (int32_t streetHit : streets) {
        GeoObject street;
        GetObject(street, streetHit);
        // Prefix hits with a longer name are skipped, as are streets without house numbers.
        // Several streets may share the name, and the numbers of each are added in turn.
        if (street.name != streetName || street.childIndex == 0) continue;
        SetFilter(3, street.childIndex, street.id, true);
        std::vector<int32_t> houses;
        Search("", 0, 0, houses, 0, false);
        for (int32_t houseHit : houses) {
            numbers.emplace_back();
            GetObject(numbers.back(), houseHit);
        }
    }
    return true;
}
