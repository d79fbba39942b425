// The user's own POIs: a record file "<name>.usr", written append-only
// through a page cache, and its R-tree index "<name>.usr1" that finds
// records by area. The user POI layer embeds one; the user POI manager
// inserts, deletes, lists, copies and renames through it.
//
// Record file (little-endian), header of 44 bytes:
//   0  14 bytes  magic "VELMOR_UP_DT", zero-padded
//   14 u16       mark 0xFFFE
//   16 u16       0
//   18 u16       version 6
//   20 u32       sum of bytes 0..19 times 117 (or the short form over 0..3)
//   24 u32       end of data: offset just past the last record
//   28 u32       live records
//   32 u32       records ever appended (live and deleted)
//   36 u32       longest record appended so far (1 in a new file)
//   40 u32       sum of bytes 24..39 times 117 (or the short form over 24..27)
// then the records back to back from 44:
//   0  u32  bits 0..27 record length (25 + the text lengths); bits 28..31
//           all set when deleted, all clear when live
//   4  u8   category       5 u16 subcategory     7 u32 brand
//   11 i32  x, 15 i32 y: map units, 100000 per degree
//   19 u16, 21 u16, 23 u16: lengths of texts 1, 2, 3
//   25      text 1 (name), text 2 (address fields "area;city;street;number"),
//           text 3 (information), UTF-8 without terminators
// A record is never moved or shortened; deleting sets its four flag bits.
// Its id is its offset. The index holds one point entry per live record
// with the record's kind (KindOfRecord).
//
// Crash safety: an insert writes the record, then the header, then the index
// entry; a delete the flag, then the index, then the header. Opening walks
// the records and mends what a cut left behind: bytes past the last counted
// record (an insert whose header was never written) are cut off, a wrong live
// count is corrected, and an index that is missing, does not open or does not
// hold exactly the live records is rebuilt from them. With write-through off
// the cache may write pages back in any order, so only a clean close (or
// write-through on again) leaves a consistent pair.
//
// No lock of its own: the owning layer's lock covers every call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/RTreeIndex.h"
#include "mapdata/Rect.h"

class CoordinateSystem;
class PagedFile;
class QueryFilter;

// The kind of a subcategory: looked up in a fixed table of 161 ids; 31 for
// a subcategory not in it.
uint32_t KindOfSubcategory(uint32_t subcategory);
// The kind under which a record is indexed, and so the map POI style key
// whose zooms it is drawn at: its subcategory's kind, or for a subcategory
// not in the table its category (below 31), as maps whose POI kinds are
// their categories draw their own POIs; 31 otherwise.
uint32_t KindOfRecord(uint32_t category, uint32_t subcategory);

// Prefix test of SearchNear: an empty or null prefix passes everything; a
// non-empty one passes a name at least as long whose first bytes equal the
// prefix's after ASCII lower-casing (bytes above 127 compared exactly).
bool NameHasPrefix(std::string_view name, const char* prefix);

class UserPoiDatabase {
public:
    // Results of the record operations.
    static constexpr int kReadFailed = -2;
    static constexpr int kWriteFailed = -3;
    static constexpr int kBadRecord = -7;
    static constexpr int kNoMemory = -17;
    static constexpr int kNoCurrent = -18;
    static constexpr int kNullArgument = -19;
    static constexpr int kClosed = -20;
    static constexpr int kNotOpen = -22;
    // Results of Open besides the index's codes.
    static constexpr int kCannotOpen = 1;
    static constexpr int kShortHeader = 2;
    static constexpr int kCannotSize = 4;
    static constexpr int kBadVersion = 5;
    static constexpr int kBadHeader = 6;
    static constexpr int kBadMark = 21;

    static constexpr uint32_t kHeaderBytes = 44;
    static constexpr uint32_t kRecordHeadBytes = 25;
    static constexpr uint32_t kDeletedBits = 0xF0000000u;
    static constexpr uint32_t kLengthMask = 0x0FFFFFFFu;
    static constexpr int kPageBytes = 4096;
    static constexpr int kCacheBytes = 32768;
    static constexpr int kBatchCacheBytes = 1 << 20;  // from write-through off to the close
    static constexpr const char* kExtension = ".usr";
    static constexpr const char* kIndexExtension = ".usr1";

    UserPoiDatabase();
    // Flushes and closes both files.
    ~UserPoiDatabase();
    UserPoiDatabase(const UserPoiDatabase&) = delete;
    UserPoiDatabase& operator=(const UserPoiDatabase&) = delete;

    void SetFolder(std::string_view folder);
    // Opens (with create: makes anew) folder/<name>.usr and its index. 0, or
    // 1 the file cannot be opened (also for a name that would leave the
    // folder), 2 the header is shorter than 44 bytes, 4 a new file cannot be
    // sized, 5 the version is not 6, 6 a checksum, the magic or the sizes are
    // wrong, 21 the mark is not 0xFFFE, or the index's code when the index
    // can be neither opened nor rebuilt. Not open after a failure.
    int Open(bool create, std::string_view name);
    // Open without create under the current name; clears the closed flag
    // whatever the result.
    int Reopen();
    // When open: flushes and drops the record file, closes the index and sets
    // the closed flag. 0.
    int Close();
    bool IsOpen() const;
    bool IsClosed() const { return closed_; }

    // Converts degrees to map units and measures distances; set by the owner
    // after a successful open. Not owned.
    void SetCoordinateSystem(const CoordinateSystem* cs) { cs_ = cs; }

    // Stores end of data and the second checksum and writes the 44 header
    // bytes: 0, 20 when closed, 22 when not open, 3 for a short write.
    int WriteHeader();

    // Appends a record (texts zero-terminated, null as empty; each below
    // 65536 bytes): 0, -20 closed, -22 not open (or no coordinate system),
    // -17, -3, the negated header code or the negated index code.
    int Insert(double longitude, double latitude, int32_t category, int32_t subcategory,
               int32_t brand, const char* text1, const char* text2, const char* text3);
    // Insert at a point already in map units (x, y stored as given, so a
    // file's positions survive an import unchanged); needs no coordinate
    // system. Same results.
    int InsertUnits(int32_t x, int32_t y, int32_t category, int32_t subcategory, int32_t brand,
                    const char* text1, const char* text2, const char* text3);
    // Marks the record at offset deleted: 0 (also when it was already), -20,
    // -22, -7 for an offset where no record starts, -2, -3, or the negated
    // index code.
    int Delete(uint32_t offset);

    // The record's length field, or a negative code (-7 for a length that
    // breaks the record rules, see ReadRecord).
    int GetRecordLength(uint32_t offset);
    // Reads the record at offset into buffer (capacity bytes): 0, -19 null
    // buffer, -20, -22, -2 a read failed, -7 the length is below 25, beyond
    // the longest record, beyond the end of data or the capacity, or the
    // texts do not fit in it.
    int ReadRecord(uint32_t offset, uint8_t* buffer, uint32_t capacity);

    // The caller's record buffer (capacity bytes) and the two ints that
    // receive x and y of the record ReadCurrent reads; null clears them.
    void SetCurrent(uint8_t* record, uint32_t capacity, int32_t* positionOut);
    // -18 unless SetCurrent gave both; otherwise ReadRecord into the current
    // buffer and, on success, x and y through the position pointer.
    int ReadCurrent(uint32_t offset);
    // Values of the current record; -18 (or empty) without one.
    int32_t GetCategory() const;
    int32_t GetSubcategory() const;
    int32_t GetBrand() const;
    std::string GetText1() const;
    std::string GetText2() const;
    std::string GetText3() const;

    // Calls back (id = record offset, kind, point rectangle, user) for every
    // live record in rect whose kind bit is set in the filter's category bits
    // (every kind without a filter): 0, -20, -22 or the index's code.
    int Query(const Rect& rect, const QueryFilter* filter, RTreeIndex::SearchCallback callback,
              void* user);
    // The offsets of the live records in file order, at most maxCount: the
    // number stored, -20, -19 null array, -22, or the code of the first
    // record that cannot be read (-2, -7). Reads through the page cache.
    int ListIds(int64_t* ids, int32_t maxCount);
    // The live records of the category (and subcategory unless 0) whose
    // name passes NameHasPrefix, nearest the point (degrees) first, equal
    // distances in file order; at most maxCount ids stored. The number
    // stored, -20, -22, -19 null array, or the first record's error.
    int SearchNear(double longitude, double latitude, int32_t category, int32_t subcategory,
                   const char* prefix, int64_t* ids, int32_t maxCount);

    // Write-through of the record file, and when that answers 0 also of the
    // index; switching it off flushes the index and reopens it with
    // kBatchCacheBytes of cache, kept until the database closes. While it is
    // off, inserts into an empty index are indexed together when it goes on
    // again (or the index is first read). 0, the page cache's code or the
    // index's open or load code; -1 when not open.
    int SetWriteThrough(bool on);

    // When open: closes and deletes both files; the index's result, -1 when
    // not open.
    int DeleteFiles();
    // When open and newName is a plain name: closes the record file, moves
    // it to newName.usr (never over an existing file) and then the index.
    // The index's result, or -1. Not open afterwards, under the old name.
    int RenameFiles(const char* newName);
    // When open and newName is a plain name: writes cached pages back and
    // copies both files to newName (replacing). The index's result or -1.
    int CopyFiles(const char* newName);

    // Moves on every call that may change what an offset reads (open,
    // reopen, close, insert, delete, deleting or renaming the files, a new
    // folder), whatever its result: a copy of records read while it held one
    // value is current only while it still holds it.
    uint32_t Changes() const { return changes_; }

    const std::string& Name() const { return name_; }
    std::string RecordPath() const;
    const RTreeIndex& Index() const { return index_; }
    const uint8_t* Header() const { return header_; }
    uint32_t EndOfData() const;
    uint32_t LiveCount() const;
    uint32_t AppendedCount() const;
    uint32_t LongestRecord() const;

private:
    struct LiveRecord {
        uint32_t offset;
        int32_t x;
        int32_t y;
        uint32_t kind;
    };
    int OpenExisting();
    int CreateNew(bool create);
    // Walks the appended records, cuts an uncounted tail, corrects the live
    // count and makes sure the index holds exactly the live records.
    int Recover();
    int RebuildIndex(const std::vector<LiveRecord>& live);
    // Loads the index entries a batch held back in one go: 0 or the index's
    // code.
    int IndexDeferred();
    int Usable() const;
    // Whether a record starts at offset (its point x, y).
    bool IsRecordStart(uint32_t offset, int32_t x, int32_t y);
    // Reads and checks the 25-byte head of the record at offset.
    int ReadHead(uint32_t offset, uint8_t* head);
    int ReadBytes(uint32_t offset, uint8_t* buffer, uint32_t length);
    int WriteBytes(uint32_t offset, const uint8_t* data, uint32_t length);
    void SetField(uint32_t at, uint32_t value);
    uint32_t Field(uint32_t at) const;

    std::unique_ptr<PagedFile> pages_;
    int32_t* positionOut_ = nullptr;
    uint8_t* current_ = nullptr;
    uint32_t currentCapacity_ = 0;
    std::string folder_;
    RTreeIndex index_;
    // A batch of inserts into an empty index (a fresh import) keeps the
    // entries here and loads them at once when the batch ends or anything
    // reads the index; until then the index on disk lacks them, as after a
    // cut insert, which opening mends.
    bool deferIndex_ = false;
    std::vector<RTreeIndex::Item> deferred_;
    const CoordinateSystem* cs_ = nullptr;
    uint8_t header_[kHeaderBytes] = {};
    bool closed_ = false;
    bool writeThrough_ = true;
    uint32_t changes_ = 0;
    std::string name_;
};
