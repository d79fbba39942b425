// The POI index of one map: the SQLite database "i.idf" beside the map's
// files, which lists each POI's record number, position (map units, 100000
// per degree), category, subcategory and search name. A search picks the
// rows that match the criteria, nearest first by Manhattan distance in map
// units, and hands back their map-object ids.
//
// The database is opened read-only (a missing file is never created), with
// the library's defensive mode on and the schema untrusted, since maps come
// from a storage card. Every outside value reaches SQLite as a bound
// parameter; a search never changes the file. Searches are answered from a
// point tree (search/PoiPointTree.h) into which each search reads the rows
// of its rowid range that no search read before; a file whose rows the tree
// cannot mirror exactly (values of other types, a rowid column, indexes that
// could change the order of equal distances) is searched by the statement
// instead, with the same answers.
// One caller at a time: the owning layer's lock serialises use of the
// connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/PoiPointTree.h"

struct sqlite3;

// One POI found: metres from the search point and its object id. Nearer
// first; equal distances by the id's high 32 bits, then its low 32 bits,
// both unsigned.
struct PoiHit {
    int32_t metres = 0;
    int64_t id = 0;
};
bool operator<(const PoiHit& a, const PoiHit& b);

class PoiIndexDb {
public:
    // Search refused: a name of 1 byte or over 100 bytes, nothing to filter
    // by, or a limit below 1.
    static constexpr int kRefused = -1;

    // Object ids of this database carry the map id (below 64) and the
    // index of the owning layer.
    PoiIndexDb(uint32_t mapId, int32_t layerIndex);
    // Closes the database when it is open.
    ~PoiIndexDb();
    PoiIndexDb(const PoiIndexDb&) = delete;
    PoiIndexDb& operator=(const PoiIndexDb&) = delete;

    // Opens the file at a device path: 0 (SQLITE_OK), or the library's code
    // when it cannot be opened; the database then stays closed. A file that is not a database opens
    // and fails at its first search.
    int Open(const std::string& devicePath);
    bool IsOpen() const { return db_ != nullptr; }
    uint32_t MapId() const { return mapId_; }

    // Appends to `ids` the ids of at most `limit` POIs of the category and
    // subcategory (0: any) whose search name contains `name` as a LIKE
    // pattern ("%" and "_" stay wildcards; ASCII letters match in either
    // case, other letters only as written; empty: any), nearest to (x, y)
    // first. Rows whose record number is not a number from 0 to 2^32-1 are
    // skipped. 0 (SQLITE_OK), kRefused, or the library's error code (closed
    // database, not a database, missing tables or columns); on an error the
    // ids appended before it stay.
    int Search(int32_t x, int32_t y, int32_t category, int32_t subcategory, const std::string& name,
               std::vector<int64_t>& ids, int32_t limit);

private:
    // A row of table pc; NULL values never match and are left out of the
    // rowid range.
    struct Group {
        int64_t category = 0, subcategory = 0, firstRowid = 0, lastRowid = 0;
        bool hasCategory = false, hasSubcategory = false, hasFirst = false, hasLast = false;
    };
    // A range of rowids whose rows the tree holds once read.
    struct Span {
        int64_t firstRowid = 0, lastRowid = 0;
        bool read = false;
    };
    enum class Rows { kUnread, kInTree, kBySql };

    // Reads the groups and makes the spans of the tree, or settles on the
    // statement.
    void ReadRows();
    void ForgetRows();
    bool ReadGroups();
    // Adds a span's rows to the tree; false for rows it cannot mirror.
    bool ReadSpan(Span& span);
    int SearchTree(int32_t x, int32_t y, int32_t category, int32_t subcategory,
                   const std::string& name, std::vector<int64_t>& ids, int32_t limit);
    int SearchSql(int32_t x, int32_t y, int32_t category, int32_t subcategory,
                  const std::string& name, std::vector<int64_t>& ids, int32_t limit);

    sqlite3* db_ = nullptr;
    Rows rows_ = Rows::kUnread;
    std::vector<Group> groups_;
    std::vector<Span> spans_;
    // The rows read, by the tree's index of them: record number (valid or
    // not) and search name (offset into names_, or kNoName for NULL).
    std::vector<uint32_t> records_;
    std::vector<bool> hasRecord_;
    std::vector<uint32_t> nameAt_;
    std::string names_;
    PoiPointTree tree_;
    PoiPointTree::Scratch scratch_;
    uint32_t mapId_;
    int32_t layerIndex_;
};
