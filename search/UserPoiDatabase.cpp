/*
 * Stores points of interest as variable-length records appended to one file, with a tree index of
 * their positions in a second. The records are the authority: opening checks the header, walks the
 * records and makes the index again when the two disagree. An insert writes the record, then the
 * header, then the index entry; a delete only sets flag bits, so the offsets that serve as ids
 * stay valid. While write-through is off, index entries may wait in deferred_ until IndexDeferred
 * loads them together, which Query, Delete and Close ask for first. header_ is the copy in memory
 * that WriteHeader stores.
 */
#include "search/UserPoiDatabase.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/PagedFile.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/QueryFilter.h"
#include "platform/filereplace.h"

namespace {

constexpr uint32_t kVersionWord = 0x60000;
// Matches the upper half of kVersionWord (0x60000 >> 16 is 6). CheckHeader compares the 16 bits at
// byte 18 with it.
constexpr int16_t kVersion = 6;
constexpr uint32_t kIndexExpectedVersion = 0x60400;
// The length of a text is stored in 16 bits, so a longer one could not be described by its record.
constexpr uint32_t kMaxTextBytes = 0xFFFF;
constexpr uint32_t kAllKinds = 0xFFFFFFFFu;
// Records end below 2^31 so that every offset is a positive 32-bit id.
constexpr uint64_t kMaxFileBytes = 0x7FFFFFFF;
// RebuildIndex makes the new index under the database name plus this suffix, so the index in use
// stays untouched until the new one is complete.
constexpr const char* kRebuildSuffix = "-rebuild";

// Header fields.
constexpr uint32_t kEndOfData = 24;
constexpr uint32_t kLiveCount = 28;
constexpr uint32_t kAppendedCount = 32;
constexpr uint32_t kLongest = 36;

// The sorted subcategory ids and the kind of each.
struct KindEntry {
    uint16_t subcategory;
    uint8_t kind;
};

// The runs must stay in ascending order of id, and a run's last id must be its first plus a
// multiple of 5. An id off that grid, such as 4526, needs a run of its own.
constexpr std::pair<uint8_t, std::pair<uint16_t, uint16_t>> kKindRuns[] = {
    // kind, {first id, last id} in steps of 5 (a single id: first == last)
    {2, {1010, 1015}}, {3, {1510, 1520}}, {3, {2010, 2055}}, {3, {2320, 2325}}, {3, {2340, 2355}},
    {4, {2510, 2515}}, {3, {3010, 3010}}, {4, {3015, 3040}}, {4, {3510, 3515}}, {4, {4010, 4025}},
    {3, {4510, 4515}}, {4, {4520, 4520}}, {5, {4526, 4526}}, {4, {4530, 4540}}, {4, {4910, 4945}},
    {4, {5010, 5055}}, {4, {5510, 5510}}, {5, {5515, 5515}}, {4, {5520, 5540}}, {4, {5710, 5730}},
    {4, {5745, 5750}}, {4, {6010, 6035}}, {3, {6040, 6045}}, {4, {6055, 6070}}, {3, {6505, 6510}},
    {1, {6515, 6515}}, {0, {6520, 6525}}, {1, {6530, 6530}}, {0, {6535, 6535}}, {5, {6540, 6540}},
    {3, {6545, 6550}}, {5, {6555, 6580}}, {3, {7010, 7010}}, {4, {7015, 7020}}, {3, {7025, 7025}},
    {4, {7030, 7055}}, {4, {7065, 7065}}, {4, {7510, 7535}}, {4, {8010, 8010}}, {2, {8015, 8015}},
    {4, {8020, 8030}}, {4, {8510, 8515}}, {4, {8525, 8530}}, {0, {8810, 8825}}, {4, {9010, 9010}},
    {4, {9020, 9020}}, {4, {9030, 9030}}, {4, {9510, 9510}}, {4, {9710, 9740}}, {4, {9805, 9845}},
    {4, {9915, 9950}},
};

// Gives the array its size at compile time. The run {3015, 3040} counts (3040 - 3015) / 5 + 1 = 6
// entries, and the constructor of KindTable must step in the same way to fill exactly that many.
constexpr size_t CountKindEntries() {
    size_t n = 0;
    for (const auto& run : kKindRuns) n += (run.second.second - run.second.first) / 5 + 1;
    return n;
}

// Expands the runs into one entry per id at compile time, so that a lookup needs no start-up work
// and can search a flat array.
struct KindTable {
    KindEntry entries[CountKindEntries()] = {};
    constexpr KindTable() {
        size_t n = 0;
        for (const auto& run : kKindRuns) {
            for (uint32_t id = run.second.first; id <= run.second.second; id += 5) {
                entries[n++] = KindEntry{static_cast<uint16_t>(id), run.first};
            }
        }
    }
};

constexpr KindTable kKinds;
// Changing a run changes this count, so the number here has to be changed with it.
static_assert(CountKindEntries() == 161);

constexpr bool KindTableIsSorted() {
    for (size_t i = 1; i < CountKindEntries(); ++i) {
        // Equal neighbours fail too, so an id can't appear in two runs with different kinds.
        if (kKinds.entries[i - 1].subcategory >= kKinds.entries[i].subcategory) return false;
    }
    return true;
}
static_assert(KindTableIsSorted(), "the kind lookup is a binary search");

// A base name must stay inside the database's folder.
bool IsPlainName(std::string_view name) {
    // Open, RenameFiles and CopyFiles ask this before they join a name to the folder. The two dot
    // names hold no separator, so they need their own test.
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\/") == std::string_view::npos;
}

// Accepts either of two checksum forms over the header bytes from `first`; `at` is where the
// stored sum lies, outside the summed range.
bool SumMatches(const uint8_t* h, size_t first, size_t end, size_t at) {
    const uint32_t stored = ReadLe32(h + at);
    return stored == HeaderChecksum(h, first, end) || stored == LegacyHeaderChecksum(h + first);
}

// The checks of an existing header, in order; 0 or the open code.
int CheckHeader(const uint8_t* h, uint32_t fileBytes) {
    uint8_t magic[ContainerHeader::kMagicSize] = {};
    std::memcpy(magic, kUserPoiDataMagic.data(), kUserPoiDataMagic.size());
    // The magic is compared over all 14 bytes: the padding must be zero too.
    if (!SumMatches(h, 0, 20, 20) || std::memcmp(h, magic, sizeof magic) != 0) {
        return UserPoiDatabase::kBadHeader;
    }
    if (ReadLe16(h + 14) != ContainerHeader::kMark) return UserPoiDatabase::kBadMark;
    if (static_cast<int16_t>(ReadLe16(h + 18)) != kVersion) return UserPoiDatabase::kBadVersion;
    const uint32_t live = ReadLe32(h + kLiveCount);
    const uint32_t appended = ReadLe32(h + kAppendedCount);
    const uint32_t longest = ReadLe32(h + kLongest);
    // The counts must be in order: live <= appended <= file size. A longest length of 0 is
    // refused, which is why CreateNew starts that field at 1.
    if (!SumMatches(h, 24, 40, 40) || fileBytes < appended || appended < live || longest == 0 ||
        longest > fileBytes) {
        return UserPoiDatabase::kBadHeader;
    }
    return 0;
}

uint32_t TextLength(const char* text) {
    return text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
}

// Cuts one of the three texts out of a record in memory. They follow the fixed fields without
// separators, so the start of one is found by adding the lengths before it: with lengths 4, 0 and
// 7 the third begins 4 bytes after the head. A missing record, or a text that would run past the
// capacity, gives an empty string.
std::string TextOf(const uint8_t* record, uint32_t capacity, int which) {
    if (record == nullptr || capacity < UserPoiDatabase::kRecordHeadBytes) return {};
    uint32_t at = UserPoiDatabase::kRecordHeadBytes;
    uint32_t lengths[3];
    for (int i = 0; i < 3; ++i) lengths[i] = ReadLe16(record + 19 + 2 * i);
    for (int i = 0; i < which; ++i) at += lengths[i];
    if (uint64_t{at} + lengths[which] > capacity) return {};
    return std::string(reinterpret_cast<const char*>(record + at), lengths[which]);
}

}  // namespace

// Binary search in the sorted table. An id that is not listed gives 31, which KindOfRecord takes
// as "no kind of its own".
uint32_t KindOfSubcategory(uint32_t subcategory) {
    const auto* begin = std::begin(kKinds.entries);
    const auto* end = std::end(kKinds.entries);
    const auto* it = std::lower_bound(begin, end, subcategory, [](const KindEntry& e, uint32_t id) {
        return e.subcategory < id;
    });
    return it != end && it->subcategory == subcategory ? it->kind : 31;
}

// The kind from the subcategory goes first; the category only fills in for an unlisted subcategory
// and only when below 31. Subcategory 1012 is not listed, so category 7 gives kind 7, while
// category 40 gives 31.
uint32_t KindOfRecord(uint32_t category, uint32_t subcategory) {
    const uint32_t kind = KindOfSubcategory(subcategory);
    return kind == 31 && category < 31 ? category : kind;
}

// Folds only the letters A to Z, byte by byte, so "ho" matches "Hotel" but bytes outside ASCII
// must be equal. A null or empty prefix matches every name; a prefix longer than the name matches
// none.
bool NameHasPrefix(std::string_view name, const char* prefix) {
    if (prefix == nullptr || *prefix == '\0') return true;
    const size_t n = std::strlen(prefix);
    if (name.size() < n) return false;
    auto lower = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    };
    for (size_t i = 0; i < n; ++i) {
        if (lower(static_cast<unsigned char>(name[i])) !=
            lower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

UserPoiDatabase::UserPoiDatabase()
    : index_("poi", kIndexExtension, kUserPoiIndexMagic, kVersionWord, kIndexExpectedVersion) {}

UserPoiDatabase::~UserPoiDatabase() {
    // Entries still waiting go into the index before it closes. Without this the next open would
    // find live records that the index lacks and make it again.
    if (IsOpen()) IndexDeferred();
    pages_.reset();
    index_.CloseFile();
}

void UserPoiDatabase::SetFolder(std::string_view folder) {
    // The counter moves before a call's checks, here and in Open, Close, InsertUnits, Delete,
    // DeleteFiles and RenameFiles, so a call that then fails moves it as well.
    ++changes_;
    folder_ = folder;
    index_.SetFolder(folder);
}

std::string UserPoiDatabase::RecordPath() const { return JoinPath(folder_, name_ + kExtension); }

bool UserPoiDatabase::IsOpen() const { return pages_ != nullptr && pages_->IsOpen(); }

uint32_t UserPoiDatabase::Field(uint32_t at) const { return ReadLe32(header_ + at); }
void UserPoiDatabase::SetField(uint32_t at, uint32_t value) { StoreLe32(header_ + at, value); }
uint32_t UserPoiDatabase::EndOfData() const { return Field(kEndOfData); }
uint32_t UserPoiDatabase::LiveCount() const { return Field(kLiveCount); }
uint32_t UserPoiDatabase::AppendedCount() const { return Field(kAppendedCount); }
uint32_t UserPoiDatabase::LongestRecord() const { return Field(kLongest); }

// Drops whatever was open, with its waiting index entries and batch state, before it looks at the
// new name, so a failed open leaves no database open. An empty file goes to CreateNew, a file with
// content to the header check and then to OpenExisting.
int UserPoiDatabase::Open(bool create, std::string_view name) {
    ++changes_;
    name_ = name;
    pages_.reset();
    writeThrough_ = true;
    deferIndex_ = false;
    deferred_.clear();
    index_.CloseFile();
    if (!IsPlainName(name_)) return kCannotOpen;

    File file;
    if (file.Open(RecordPath(), create ? File::kModeCreateAlways : File::kModeReadWrite) !=
        File::kOk) {
        return kCannotOpen;
    }
    const uint32_t size = file.GetSize();
    if (size == 0) {
        file.Close();
        return CreateNew(create);
    }
    // Read into a local buffer and copied to header_ only after the checks, so a refused file does
    // not change the header in memory.
    uint8_t header[kHeaderBytes];
    if (file.Read(header, kHeaderBytes) != static_cast<int>(kHeaderBytes)) return kShortHeader;
    file.Close();
    if (const int code = CheckHeader(header, size); code != 0) return code;
    std::memcpy(header_, header, kHeaderBytes);
    return OpenExisting();
}

// Writes a fresh header into an empty file. With `create` the index is made new as well; without
// it Recover runs over zero records and replaces an index that still holds entries.
int UserPoiDatabase::CreateNew(bool create) {
    pages_ = std::make_unique<PagedFile>(kPageBytes, kCacheBytes);
    if (pages_->Open(RecordPath().c_str(), false) != 0) {
        pages_.reset();
        return kCannotOpen;
    }
    if (pages_->SetSize(kHeaderBytes) != 0) {
        pages_.reset();
        return kCannotSize;
    }
    std::memset(header_, 0, kHeaderBytes);
    WriteContainerHeader(header_, kUserPoiDataMagic, kVersionWord);
    SetField(kEndOfData, kHeaderBytes);
    SetField(kLiveCount, 0);
    SetField(kAppendedCount, 0);
    // Not 0, since CheckHeader refuses that value. The first insert raises it to a real record
    // length.
    SetField(kLongest, 1);
    if (const int code = WriteHeader(); code != 0) {
        pages_.reset();
        return kCannotSize;
    }
    if (create) {
        if (const int code = index_.Open(true, name_.c_str(), kCacheBytes); code != 0) {
            pages_.reset();
            return code;
        }
        return 0;
    }
    // An index left beside an empty record file is checked like any other.
    const int code = Recover();
    if (code != 0) pages_.reset();
    return code;
}

int UserPoiDatabase::OpenExisting() {
    pages_ = std::make_unique<PagedFile>(kPageBytes, kCacheBytes);
    if (pages_->Open(RecordPath().c_str(), false) != 0) {
        pages_.reset();
        return kCannotOpen;
    }
    const int code = Recover();
    if (code != 0) pages_.reset();
    return code;
}

// Brings file, header and index into step. It walks as many records as the header says were
// appended and collects those without deleted bits, then cuts bytes behind the last record and
// corrects the live count, and finally compares the index with the collected list.
int UserPoiDatabase::Recover() {
    std::vector<LiveRecord> live;
    uint32_t offset = kHeaderBytes;
    int walk = 0;
    for (uint32_t i = 0; i < AppendedCount(); ++i) {
        uint8_t head[kRecordHeadBytes];
        walk = ReadHead(offset, head);
        if (walk != 0) break;
        const uint32_t word = ReadLe32(head);
        if ((word & kDeletedBits) == 0) {
            live.push_back({offset, static_cast<int32_t>(ReadLe32(head + 11)),
                            static_cast<int32_t>(ReadLe32(head + 15)),
                            KindOfRecord(head[4], ReadLe16(head + 5))});
        }
        // Deleted records keep their length, so the walk steps over them like any other. ReadHead
        // has made sure that the length is not 0 and stays inside the file.
        offset += word & kLengthMask;
    }
    // Only a file whose records all read is mended: past a damaged record
    // nothing is known, and nothing is cut or recounted.
    if (walk == 0) {
        bool changed = false;
        if (offset < pages_->GetSize()) {
            // Bytes of an insert whose header write never happened: the
            // insert was not reported done, and a later append must not
            // land behind bytes that the record walk cannot step over.
            if (pages_->SetSize(offset) != 0) return kCannotSize;
            changed = true;
        }
        if (live.size() != LiveCount()) {
            SetField(kLiveCount, static_cast<uint32_t>(live.size()));
            changed = true;
        }
        if (changed && WriteHeader() != 0) return kCannotSize;
    }

    if (index_.Open(false, name_.c_str(), kCacheBytes) == 0) {
        // After a damaged record the list of live records is incomplete, so a comparison would
        // prove nothing and the index is taken as it is.
        if (walk != 0) return 0;
        std::vector<LiveRecord> indexed;
        // The rectangle covers the whole 32-bit range and the mask all kinds, so the search
        // returns the complete content of the index.
        const int searched = index_.Search(
            Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, kAllKinds,
            [](int64_t id, uint32_t kind, int32_t x0, int32_t y0, int32_t, int32_t, void* user) {
                static_cast<std::vector<LiveRecord>*>(user)->push_back(
                    {static_cast<uint32_t>(id), x0, y0, kind});
            },
            &indexed);
        auto byOffset = [](const LiveRecord& a, const LiveRecord& b) {
            return std::tie(a.offset, a.x, a.y, a.kind) < std::tie(b.offset, b.x, b.y, b.kind);
        };
        // The search need not return entries in file order, while `live` is in ascending offset
        // from the walk. Both must be in the same order for std::equal, which also compares their
        // sizes.
        std::sort(indexed.begin(), indexed.end(), byOffset);
        auto same = [](const LiveRecord& a, const LiveRecord& b) {
            return a.offset == b.offset && a.x == b.x && a.y == b.y && a.kind == b.kind;
        };
        if (searched == 0 &&
            std::equal(indexed.begin(), indexed.end(), live.begin(), live.end(), same)) {
            return 0;
        }
    }
    // Missing (opened as a new empty file), damaged, or out of step with the
    // records: the index is made again from the live records.
    return RebuildIndex(live);
}

// Loads all live records into a second index file and swaps it in. Until the replacement succeeds,
// the old index file is not touched; on a failure the half-made file is deleted and the code
// returned.
int UserPoiDatabase::RebuildIndex(const std::vector<LiveRecord>& live) {
    const std::string buildName = name_ + kRebuildSuffix;
    int code = index_.Open(true, buildName.c_str(), kBatchCacheBytes);
    if (code != 0) return code;
    index_.SetWriteThrough(false);
    std::vector<RTreeIndex::Item> items;
    items.reserve(live.size());
    // A point is stored as a rectangle with both corners equal, and the record's offset is its id.
    for (const LiveRecord& r : live) items.push_back({Rect{r.x, r.y, r.x, r.y}, r.offset, r.kind});
    code = index_.BulkLoad(std::move(items));
    // Turning write-through back on reports whether the loaded pages could be stored, so its
    // failure must stop the swap.
    if (code == 0) code = index_.SetWriteThrough(true) == 0 ? 0 : RTreeIndex::kShortHeaderWrite;
    const std::string built = index_.GetPath();
    if (code != 0) {
        index_.Delete();
        return code;
    }
    // The path was taken above because the index is closed before its file is moved.
    index_.CloseFile();
    // The complete new index takes the place of the old in one step.
    if (platform::ReplaceFile(built, JoinPath(folder_, name_ + kIndexExtension)) != 0) {
        DeletePath(built);
        return RTreeIndex::kCannotOpen;
    }
    return index_.Open(false, name_.c_str(), kCacheBytes);
}

int UserPoiDatabase::Reopen() {
    const int code = Open(false, name_);
    // Cleared whatever Open returned: after a failed reopen Usable answers kNotOpen, no longer
    // kClosed.
    closed_ = false;
    return code;
}

int UserPoiDatabase::Close() {
    ++changes_;
    if (!IsOpen()) return 0;
    // Must come before the index closes. The records themselves are already in the page cache and
    // go to the file with the flush below.
    IndexDeferred();
    pages_->Flush();
    pages_.reset();
    closed_ = true;
    index_.CloseFile();
    return 0;
}

int UserPoiDatabase::Usable() const {
    // Tested first because Close also drops pages_; the other way round a closed database would
    // only ever answer kNotOpen.
    if (closed_) return kClosed;
    if (!IsOpen()) return kNotOpen;
    return 0;
}

// Stores header_ after the caller has changed its fields. The end of data is taken from the file
// size and the checksum is made last, since it covers that field. The failure codes here are
// positive, and InsertUnits and Delete return them negated, so a short write appears there as -3.
int UserPoiDatabase::WriteHeader() {
    if (closed_) return 20;
    if (!IsOpen()) return 22;
    SetField(kEndOfData, pages_->GetSize());
    WriteTailSum(header_, kHeaderBytes);
    if (pages_->Write(0, header_, kHeaderBytes) != static_cast<int>(kHeaderBytes)) return 3;
    if (writeThrough_) pages_->Flush();
    return 0;
}

int UserPoiDatabase::ReadBytes(uint32_t offset, uint8_t* buffer, uint32_t length) {
    // The page cache serves at most one page per request.
    while (length > 0) {
        const int chunk = static_cast<int>(std::min<uint32_t>(length, kPageBytes));
        if (pages_->Read(offset, buffer, chunk) != chunk) return kReadFailed;
        offset += chunk;
        buffer += chunk;
        length -= chunk;
    }
    return 0;
}

int UserPoiDatabase::WriteBytes(uint32_t offset, const uint8_t* data, uint32_t length) {
    while (length > 0) {
        const int chunk = static_cast<int>(std::min<uint32_t>(length, kPageBytes));
        if (pages_->Write(offset, data, chunk) != chunk) return kWriteFailed;
        offset += chunk;
        data += chunk;
        length -= chunk;
    }
    return 0;
}

// Reads and checks the fixed fields of a record, deleted or not. The walks rely on it: a head that
// passes has a length that leads forward and stays within the file, and three texts that fit
// inside that length.
int UserPoiDatabase::ReadHead(uint32_t offset, uint8_t* head) {
    const uint64_t end = pages_->GetSize();
    // Summed in 64 bits, since an offset near the top of 32 bits would wrap and pass the test.
    if (offset < kHeaderBytes || offset + uint64_t{4} > end) return kBadRecord;
    // The length word is read alone first; only when it is plausible is it known that the rest of
    // the head lies within the file.
    if (ReadBytes(offset, head, 4) != 0) return kReadFailed;
    const uint32_t length = ReadLe32(head) & kLengthMask;
    // A length of 0 would walk on the spot, one past the end of data would
    // read what is not there.
    if (length < kRecordHeadBytes || length > LongestRecord() || offset + uint64_t{length} > end) {
        return kBadRecord;
    }
    if (ReadBytes(offset + 4, head + 4, kRecordHeadBytes - 4) != 0) return kReadFailed;
    const uint64_t texts =
        uint64_t{ReadLe16(head + 19)} + ReadLe16(head + 21) + ReadLe16(head + 23);
    if (kRecordHeadBytes + texts > length) return kBadRecord;
    return 0;
}

int UserPoiDatabase::Insert(double longitude, double latitude, int32_t category,
                            int32_t subcategory, int32_t brand, const char* text1,
                            const char* text2, const char* text3) {
    if (const int code = Usable(); code != 0) return code;
    if (cs_ == nullptr) return kNotOpen;
    return InsertUnits(cs_->ToUnits(longitude), cs_->ToUnits(latitude), category, subcategory,
                       brand, text1, text2, text3);
}

// Appends at the current end of the file, and that offset becomes the record's id. The header
// counts the record only after its bytes are written, so an insert that stops between the two
// leaves a tail that Recover cuts off.
int UserPoiDatabase::InsertUnits(int32_t x, int32_t y, int32_t category, int32_t subcategory,
                                 int32_t brand, const char* text1, const char* text2,
                                 const char* text3) {
    ++changes_;
    if (const int code = Usable(); code != 0) return code;
    const uint32_t lengths[3] = {TextLength(text1), TextLength(text2), TextLength(text3)};
    const char* texts[3] = {text1, text2, text3};
    for (uint32_t n : lengths) {
        if (n > kMaxTextBytes) return kBadRecord;
    }
    // Texts of 5, 0 and 3 bytes make a record of the head plus 8 bytes. Three texts of the
    // greatest length still fit in 32 bits.
    const uint32_t length = kRecordHeadBytes + lengths[0] + lengths[1] + lengths[2];
    const uint32_t offset = pages_->GetSize();
    if (offset + uint64_t{length} > kMaxFileBytes) return kWriteFailed;

    std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[length]());
    if (record == nullptr) return kNoMemory;
    StoreLe32(record.get(), length);
    record[4] = static_cast<uint8_t>(category);
    StoreLe16(record.get() + 5, static_cast<uint16_t>(subcategory));
    StoreLe32(record.get() + 7, static_cast<uint32_t>(brand));
    StoreLe32(record.get() + 11, static_cast<uint32_t>(x));
    StoreLe32(record.get() + 15, static_cast<uint32_t>(y));
    uint32_t at = kRecordHeadBytes;
    for (int i = 0; i < 3; ++i) {
        StoreLe16(record.get() + 19 + 2 * i, static_cast<uint16_t>(lengths[i]));
        if (lengths[i] > 0) std::memcpy(record.get() + at, texts[i], lengths[i]);
        at += lengths[i];
    }
    if (WriteBytes(offset, record.get(), length) != 0) return kWriteFailed;

    // ReadHead refuses a record longer than this field, so it must grow before the new record is
    // read back.
    if (length > LongestRecord()) SetField(kLongest, length);
    SetField(kLiveCount, LiveCount() + 1);
    SetField(kAppendedCount, AppendedCount() + 1);
    if (const int code = WriteHeader(); code != 0) return -code;
    // Uses the values as cut to their stored width, because Recover works the kind out from the
    // record. Category 300 is stored as 44, and a kind made from 300 would not match after the
    // next open.
    const uint32_t kind =
        KindOfRecord(static_cast<uint8_t>(category), static_cast<uint16_t>(subcategory));
    if (deferIndex_) {
        deferred_.push_back({Rect{x, y, x, y}, offset, kind});
        return 0;
    }
    return -index_.InsertAt(offset, kind, x, y);
}

// Marks the record in place and takes its entry out of the index. The bytes stay and the appended
// count does not change, since the walks still have to step over the record.
int UserPoiDatabase::Delete(uint32_t offset) {
    ++changes_;
    if (const int code = Usable(); code != 0) return code;
    uint8_t head[kRecordHeadBytes];
    if (const int code = ReadHead(offset, head); code != 0) return code;
    const uint32_t word = ReadLe32(head);
    // Deleting twice succeeds without lowering the live count a second time.
    if ((word & kDeletedBits) != 0) return 0;
    // The entry may still be waiting in deferred_, where RemoveAt could not find it and a later
    // load would bring the deleted record back.
    if (const int code = IndexDeferred(); code != 0) return -code;
    const int32_t x = static_cast<int32_t>(ReadLe32(head + 11));
    const int32_t y = static_cast<int32_t>(ReadLe32(head + 15));
    // Flag bits written into the middle of a record would damage it: the
    // offset must be where a record starts.
    if (!IsRecordStart(offset, x, y)) return kBadRecord;
    uint8_t flagged[4];
    StoreLe32(flagged, word | kDeletedBits);
    if (WriteBytes(offset, flagged, 4) != 0) return kWriteFailed;
    const int removed = index_.RemoveAt(offset, x, y);
    // Stops at 0 instead of wrapping to a huge count.
    SetField(kLiveCount, LiveCount() - std::min<uint32_t>(LiveCount(), 1));
    if (const int code = WriteHeader(); code != 0) return -code;
    // An entry the index did not hold is what the delete wanted anyway.
    return removed == RTreeIndex::kNotFound ? 0 : -removed;
}

bool UserPoiDatabase::IsRecordStart(uint32_t offset, int32_t x, int32_t y) {
    // The index knows every live record at its point; only a record it lacks
    // (an insert whose index entry failed) costs a walk.
    struct Probe {
        uint32_t offset;
        bool found;
    } probe{offset, false};
    index_.Search(
        Rect{x, y, x, y}, kAllKinds,
        [](int64_t id, uint32_t, int32_t, int32_t, int32_t, int32_t, void* user) {
            auto* p = static_cast<Probe*>(user);
            if (static_cast<uint32_t>(id) == p->offset) p->found = true;
        },
        &probe);
    if (probe.found) return true;
    uint32_t at = kHeaderBytes;
    // Records lie in ascending order, so once `at` has passed the offset it can't be a record
    // start.
    for (uint32_t i = 0; i < AppendedCount() && at <= offset; ++i) {
        if (at == offset) return true;
        uint8_t head[kRecordHeadBytes];
        if (ReadHead(at, head) != 0) return false;
        at += ReadLe32(head) & kLengthMask;
    }
    return false;
}

int UserPoiDatabase::GetRecordLength(uint32_t offset) {
    if (const int code = Usable(); code != 0) return code;
    uint8_t head[kRecordHeadBytes];
    if (const int code = ReadHead(offset, head); code != 0) return code;
    return static_cast<int>(ReadLe32(head) & kLengthMask);
}

// Copies a whole record, deleted or not, into the caller's buffer. A buffer smaller than the
// record gives kBadRecord with nothing written; GetRecordLength tells the size needed.
int UserPoiDatabase::ReadRecord(uint32_t offset, uint8_t* buffer, uint32_t capacity) {
    if (buffer == nullptr) return kNullArgument;
    if (const int code = Usable(); code != 0) return code;
    uint8_t head[kRecordHeadBytes];
    if (const int code = ReadHead(offset, head); code != 0) return code;
    const uint32_t length = ReadLe32(head) & kLengthMask;
    if (length > capacity) return kBadRecord;
    std::memcpy(buffer, head, kRecordHeadBytes);
    return ReadBytes(offset + kRecordHeadBytes, buffer + kRecordHeadBytes,
                     length - kRecordHeadBytes);
}

// Only the pointers are kept, so both buffers must outlive their use by ReadCurrent and the
// getters. `positionOut` needs room for two values, x and then y. A null record sets the capacity
// to 0.
void UserPoiDatabase::SetCurrent(uint8_t* record, uint32_t capacity, int32_t* positionOut) {
    current_ = record;
    currentCapacity_ = record != nullptr ? capacity : 0;
    positionOut_ = positionOut;
}

// Fills the buffer given to SetCurrent; the getters below decode straight from it, so they tell
// about the record read last. On a failure the position is not written.
int UserPoiDatabase::ReadCurrent(uint32_t offset) {
    if (current_ == nullptr || positionOut_ == nullptr) return kNoCurrent;
    const int code = ReadRecord(offset, current_, currentCapacity_);
    if (code != 0) return code;
    positionOut_[0] = static_cast<int32_t>(ReadLe32(current_ + 11));
    positionOut_[1] = static_cast<int32_t>(ReadLe32(current_ + 15));
    return 0;
}

int32_t UserPoiDatabase::GetCategory() const {
    return current_ != nullptr && currentCapacity_ >= kRecordHeadBytes ? current_[4] : kNoCurrent;
}

int32_t UserPoiDatabase::GetSubcategory() const {
    return current_ != nullptr && currentCapacity_ >= kRecordHeadBytes ? ReadLe16(current_ + 5)
                                                                       : kNoCurrent;
}

int32_t UserPoiDatabase::GetBrand() const {
    return current_ != nullptr && currentCapacity_ >= kRecordHeadBytes
               ? static_cast<int32_t>(ReadLe32(current_ + 7))
               : kNoCurrent;
}

std::string UserPoiDatabase::GetText1() const { return TextOf(current_, currentCapacity_, 0); }
std::string UserPoiDatabase::GetText2() const { return TextOf(current_, currentCapacity_, 1); }
std::string UserPoiDatabase::GetText3() const { return TextOf(current_, currentCapacity_, 2); }

int UserPoiDatabase::Query(const Rect& rect, const QueryFilter* filter,
                           RTreeIndex::SearchCallback callback, void* user) {
    if (const int code = Usable(); code != 0) return code;
    const uint32_t mask =
        filter != nullptr ? static_cast<uint32_t>(filter->CategoryBits()) : kAllKinds;
    // Without this a search during a batch would miss the records inserted since it began. It also
    // ends the deferral, so later inserts go into the index one by one.
    if (const int code = IndexDeferred(); code != 0) return code;
    return index_.Search(rect, mask, callback, user);
}

// Lists live records in file order, which is the order of insertion, and returns how many ids it
// stored. It reads the records and not the index, so entries still waiting make no difference.
int UserPoiDatabase::ListIds(int64_t* ids, int32_t maxCount) {
    if (closed_) return kClosed;
    if (ids == nullptr) return kNullArgument;
    if (!IsOpen()) return kNotOpen;
    int32_t stored = 0;
    uint32_t offset = kHeaderBytes;
    for (uint32_t i = 0; i < AppendedCount() && stored < maxCount; ++i) {
        uint8_t head[kRecordHeadBytes];
        if (const int code = ReadHead(offset, head); code != 0) return code;
        const uint32_t word = ReadLe32(head);
        if ((word & kDeletedBits) == 0) ids[stored++] = offset;
        offset += word & kLengthMask;
    }
    return stored;
}

// Reads every record instead of using the index, because the name has to be compared as well.
// Subcategory 0 stands for any, while the category must match. The ids come back nearest first, at
// most maxCount of them, and the return value is their number or an error code.
int UserPoiDatabase::SearchNear(double longitude, double latitude, int32_t category,
                                int32_t subcategory, const char* prefix, int64_t* ids,
                                int32_t maxCount) {
    if (const int code = Usable(); code != 0) return code;
    if (cs_ == nullptr) return kNotOpen;
    if (ids == nullptr) return kNullArgument;
    const int32_t px = cs_->ToUnits(longitude);
    const int32_t py = cs_->ToUnits(latitude);
    std::vector<std::pair<int32_t, uint32_t>> found;  // distance, offset
    std::string name;
    uint32_t offset = kHeaderBytes;
    for (uint32_t i = 0; i < AppendedCount(); ++i) {
        uint8_t head[kRecordHeadBytes];
        if (const int code = ReadHead(offset, head); code != 0) return code;
        const uint32_t word = ReadLe32(head);
        const bool wanted = (word & kDeletedBits) == 0 && head[4] == category &&
                            (subcategory == 0 || ReadLe16(head + 5) == subcategory);
        if (wanted) {
            // Only the name's own bytes take part, never the texts after it.
            name.resize(ReadLe16(head + 19));
            if (!name.empty() &&
                ReadBytes(offset + kRecordHeadBytes, reinterpret_cast<uint8_t*>(name.data()),
                          static_cast<uint32_t>(name.size())) != 0) {
                return kReadFailed;
            }
            if (NameHasPrefix(name, prefix)) {
                const int32_t x = static_cast<int32_t>(ReadLe32(head + 11));
                const int32_t y = static_cast<int32_t>(ReadLe32(head + 15));
                found.emplace_back(cs_->DistanceUnits(px, py, x, y), offset);
            }
        }
        offset += word & kLengthMask;
    }
    // A negative maxCount is raised to 0 first; converted directly to size_t it would become a
    // huge number.
    const size_t keep = std::min(found.size(), static_cast<size_t>(std::max(maxCount, 0)));
    // Pairs compare by distance and then by offset, so of equally distant places the one inserted
    // earlier comes first. For (30, 500), (10, 900), (30, 200) and a maxCount of 2 the ids are 900
    // and 200.
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep),
                      found.end());
    for (size_t i = 0; i < keep; ++i) ids[i] = found[i].second;
    return static_cast<int>(keep);
}

int UserPoiDatabase::SetWriteThrough(bool on) {
    if (!IsOpen()) return -1;
    writeThrough_ = on;
    const int code = pages_->SetWriteThrough(on);
    if (code != 0) return code;
    if (on) {
        // The waiting entries are loaded before the index is switched below, so that they are
        // stored by the same switch.
        if (const int loaded = IndexDeferred(); loaded != 0) return loaded;
    }
    if (on || !index_.IsOpen()) return index_.SetWriteThrough(on);
    // Write-through off is a batch of inserts (an import): the index then
    // works in a cache that holds a whole tree of the most POIs a database
    // takes, since each insert walks from the root to a leaf and a small
    // cache would read and write the same pages again for every POI. Flushed
    // and reopened, it is the same index; it keeps the cache until it closes.
    if (const int flushed = index_.SetWriteThrough(true); flushed != 0) return flushed;
    if (const int reopened = index_.Open(false, name_.c_str(), kBatchCacheBytes); reopened != 0) {
        return reopened;
    }
    // Entries are held back only when the index is empty at the start of the batch; otherwise each
    // insert goes into the tree at once.
    deferIndex_ = index_.LeafEntries() == 0;
    return index_.SetWriteThrough(false);
}

// Loads the waiting entries in one go and ends the deferral, even when none are waiting. The swap
// leaves deferred_ empty before the load starts, so no entry can be loaded twice.
int UserPoiDatabase::IndexDeferred() {
    deferIndex_ = false;
    if (deferred_.empty()) return 0;
    std::vector<RTreeIndex::Item> items;
    items.swap(deferred_);
    return index_.BulkLoad(std::move(items));
}

int UserPoiDatabase::DeleteFiles() {
    ++changes_;
    if (!IsOpen()) return -1;
    // The waiting entries are dropped, not loaded, as the index goes away too.
    deferIndex_ = false;
    deferred_.clear();
    pages_.reset();
    DeletePath(RecordPath());
    return index_.Delete();
}

// The page cache lets go of the record file before the move, and the database is not open
// afterwards. The record file moves first; if that fails, the index keeps its name.
int UserPoiDatabase::RenameFiles(const char* newName) {
    ++changes_;
    if (!IsOpen() || newName == nullptr || !IsPlainName(newName)) return -1;
    IndexDeferred();
    pages_.reset();
    if (MoveFileTo(RecordPath(), JoinPath(folder_, std::string(newName) + kExtension)) != 0) {
        return -1;
    }
    return index_.Rename(newName);
}

int UserPoiDatabase::CopyFiles(const char* newName) {
    if (!IsOpen() || newName == nullptr || !IsPlainName(newName)) return -1;
    // A copy is taken of the files as stored: cached pages go there first.
    IndexDeferred();
    pages_->Flush();
    // In a batch the index holds changes in its cache. Switching write-through on stores them, and
    // switching it off again lets the batch go on.
    if (!writeThrough_) {
        index_.SetWriteThrough(true);
        index_.SetWriteThrough(false);
    }
    if (CopyFileTo(RecordPath(), JoinPath(folder_, std::string(newName) + kExtension)) != 0) {
        return -1;
    }
    return index_.CopyTo(newName);
}
