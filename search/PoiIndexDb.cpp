#include "search/PoiIndexDb.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "navigation/MapObjectId.h"
#include "platform/files.h"

namespace {

constexpr size_t kMinNameBytes = 2;
constexpr size_t kMaxNameBytes = 100;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// A prepared statement finalised on every way out.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Bind(int parameter, int64_t value) {
        return stmt_ != nullptr && sqlite3_bind_int64(stmt_, parameter, value) == SQLITE_OK;
    }
    bool Step() {
        rc_ = stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR;
        return rc_ == SQLITE_ROW;
    }
    // Whether the last step ended the statement without an error.
    bool Done() const { return rc_ == SQLITE_DONE; }
    int Type(int column) { return sqlite3_column_type(stmt_, column); }
    int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    const unsigned char* Text(int column) { return sqlite3_column_text(stmt_, column); }
    int Bytes(int column) { return sqlite3_column_bytes(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// A value that is NULL or an integer; anything else is refused.
bool ReadOptional(Statement& q, int column, int64_t& value, bool& present) {
    present = q.Type(column) == SQLITE_INTEGER;
    if (present) value = q.Int(column);
    return present || q.Type(column) == SQLITE_NULL;
}

bool FitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// The record number as stored: decimal digits only, at most 2^32-1. NULL,
// signs, fractions and anything wider are refused.
bool ParseRecordNumber(const unsigned char* text, uint32_t& ro) {
    if (text == nullptr || *text == 0) return false;
    uint64_t value = 0;
    for (const unsigned char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    ro = uint32_t(value);
    return true;
}

// The statement keeps the shape the index was designed for (the pc table
// narrows a category filter to one rowid range of p), with every value a
// parameter: ?1 x, ?2 y, ?3 category, ?4 subcategory, ?5 name pattern,
// ?6 limit.
std::string BuildQuery(int32_t category, int32_t subcategory, bool withName) {
    std::string condition;
    if (category != 0) condition = " c=?3";
    if (subcategory != 0) {
        if (category != 0) condition += " and";
        condition += " sc=?4";
    }
    std::string sql = "select ro,abs(x-(?1))+abs(y-(?2)) from p where";
    if (!condition.empty()) {
        sql += " rowid>=(select min(ridf) from pc where " + condition +
               ") and rowid<=(select max(ridt) from pc where " + condition + ")";
    }
    if (withName) {
        if (!condition.empty()) sql += " and";
        sql += " sn like ?5";
    }
    sql += " order by 2 limit ?6;";
    return sql;
}

}  // namespace

bool operator<(const PoiHit& a, const PoiHit& b) {
    if (a.metres != b.metres) return a.metres < b.metres;
    const uint64_t ia = uint64_t(a.id), ib = uint64_t(b.id);
    if ((ia >> 32) != (ib >> 32)) return (ia >> 32) < (ib >> 32);
    return uint32_t(ia) < uint32_t(ib);
}

PoiIndexDb::PoiIndexDb(uint32_t mapId, int32_t layerIndex)
    : mapId_(mapId), layerIndex_(layerIndex) {}

PoiIndexDb::~PoiIndexDb() {
    if (db_ != nullptr) sqlite3_close(db_);
}

int PoiIndexDb::Open(const std::string& devicePath) {
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    rows_ = Rows::kUnread;
    std::string host;
    if (platform::ResolvePath(devicePath, host) != 0) return SQLITE_CANTOPEN;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);  // a failed open still hands out a handle to close
        return rc;
    }
    db_ = db;
    return SQLITE_OK;
}

int PoiIndexDb::Search(int32_t x, int32_t y, int32_t category, int32_t subcategory,
                       const std::string& name, std::vector<int64_t>& ids, int32_t limit) {
    if (!name.empty() && (name.size() < kMinNameBytes || name.size() > kMaxNameBytes)) {
        return kRefused;
    }
    if ((category == 0 && subcategory == 0 && name.empty()) || limit <= 0) return kRefused;
    if (db_ == nullptr) return SQLITE_CANTOPEN;
    if (rows_ == Rows::kUnread) ReadRows();
    return rows_ == Rows::kInTree ? SearchTree(x, y, category, subcategory, name, ids, limit)
                                  : SearchSql(x, y, category, subcategory, name, ids, limit);
}

void PoiIndexDb::ReadRows() {
    ForgetRows();
    rows_ = ReadGroups() ? Rows::kInTree : Rows::kBySql;
    if (rows_ == Rows::kBySql) ForgetRows();
}

void PoiIndexDb::ForgetRows() {
    groups_ = {};
    spans_ = {};
    records_ = {};
    hasRecord_ = {};
    nameAt_ = {};
    names_ = {};
    tree_ = PoiPointTree();
    scratch_ = {};
}

bool PoiIndexDb::ReadGroups() {
    // The statement scans p in rowid order, so equal distances come in that
    // order; an index or view named p, or a column named like the rowid,
    // could make it scan otherwise.
    Statement others(db_,
                     "select count(*) from sqlite_schema where lower(tbl_name)='p' and "
                     "type<>'table';");
    if (!others.Step() || others.Int(0) != 0) return false;
    Statement aliases(db_,
                      "select count(*) from pragma_table_info('p') where lower(name) in "
                      "('rowid','_rowid_','oid');");
    if (!aliases.Step() || aliases.Int(0) != 0) return false;

    Statement groups(db_, "select ridf,ridt,c,sc from pc;");
    for (Group g; groups.Step(); groups_.push_back(g)) {
        if (!ReadOptional(groups, 0, g.firstRowid, g.hasFirst) ||
            !ReadOptional(groups, 1, g.lastRowid, g.hasLast) ||
            !ReadOptional(groups, 2, g.category, g.hasCategory) ||
            !ReadOptional(groups, 3, g.subcategory, g.hasSubcategory)) {
            return false;
        }
    }
    if (!groups.Done()) return false;

    // Every group's bounds begin a span of rowids of its own, so that the
    // rowid range of a search is a union of whole spans; a span's rows are
    // read when a search first reaches it, so the first search of a
    // category reads that category's rows and no more.
    std::vector<int64_t> starts = {std::numeric_limits<int64_t>::min()};
    for (const Group& g : groups_) {
        if (g.hasFirst) starts.push_back(g.firstRowid);
        if (g.hasLast && g.lastRowid < std::numeric_limits<int64_t>::max()) {
            starts.push_back(g.lastRowid + 1);
        }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (size_t i = 0; i < starts.size(); ++i) {
        const int64_t last =
            i + 1 < starts.size() ? starts[i + 1] - 1 : std::numeric_limits<int64_t>::max();
        spans_.push_back({starts[i], last, false});
    }
    return true;
}

bool PoiIndexDb::ReadSpan(Span& span) {
    Statement rows(db_,
                   "select rowid,ro,x,y,sn from p where rowid>=?1 and rowid<=?2 "
                   "order by rowid;");
    if (!rows.Bind(1, span.firstRowid) || !rows.Bind(2, span.lastRowid)) return false;
    std::vector<PoiPointTree::Row> read;
    while (rows.Step()) {
        if (rows.Type(2) != SQLITE_INTEGER || rows.Type(3) != SQLITE_INTEGER ||
            !FitsInt32(rows.Int(2)) || !FitsInt32(rows.Int(3)) || records_.size() >= kNoName) {
            return false;
        }
        uint32_t ro = 0;
        const bool valid = rows.Type(1) != SQLITE_NULL && ParseRecordNumber(rows.Text(1), ro);
        read.push_back(
            {rows.Int(0), int32_t(rows.Int(2)), int32_t(rows.Int(3)), uint32_t(records_.size())});
        records_.push_back(ro);
        hasRecord_.push_back(valid);
        if (rows.Type(4) == SQLITE_NULL) {
            nameAt_.push_back(kNoName);
            continue;
        }
        const unsigned char* text = rows.Text(4);
        nameAt_.push_back(uint32_t(names_.size()));
        if (text != nullptr) {
            names_.append(reinterpret_cast<const char*>(text), size_t(rows.Bytes(4)));
        }
        names_.push_back('\0');
        if (names_.size() >= kNoName) return false;
    }
    if (!rows.Done()) return false;
    tree_.AddRun(span.firstRowid, span.lastRowid, read);
    span.read = true;
    return true;
}

int PoiIndexDb::SearchTree(int32_t x, int32_t y, int32_t category, int32_t subcategory,
                           const std::string& name, std::vector<int64_t>& ids, int32_t limit) {
    // The rowid range of the statement: from the least first rowid to the
    // greatest last rowid of the groups that match.
    int64_t low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
    if (category != 0 || subcategory != 0) {
        bool hasLow = false, hasHigh = false;
        for (const Group& g : groups_) {
            if ((category != 0 && (!g.hasCategory || g.category != category)) ||
                (subcategory != 0 && (!g.hasSubcategory || g.subcategory != subcategory))) {
                continue;
            }
            if (g.hasFirst && (!hasLow || g.firstRowid < low)) low = g.firstRowid, hasLow = true;
            if (g.hasLast && (!hasHigh || g.lastRowid > high)) high = g.lastRowid, hasHigh = true;
        }
        if (!hasLow || !hasHigh) return SQLITE_OK;
    }
    for (Span& span : spans_) {
        if (span.read || span.lastRowid < low || span.firstRowid > high) continue;
        if (!ReadSpan(span)) {
            // Rows the tree cannot mirror: the statement answers from now on.
            rows_ = Rows::kBySql;
            ForgetRows();
            return SearchSql(x, y, category, subcategory, name, ids, limit);
        }
    }
    // The pattern as the statement's LIKE reads it: up to its first NUL.
    const std::string pattern = "%" + name + "%";
    std::function<bool(uint32_t)> accept;
    if (!name.empty()) {
        accept = [&](uint32_t index) {
            return nameAt_[index] != kNoName &&
                   sqlite3_strlike(pattern.c_str(), names_.c_str() + nameAt_[index], 0) == 0;
        };
    }
    tree_.Nearest(x, y, low, high, size_t(limit), accept, scratch_);
    for (const PoiPointTree::Hit& hit : scratch_.hits) {
        // A row without a usable record number still took its place.
        if (!hasRecord_[hit.index]) continue;
        const uint32_t ro = records_[hit.index];
        ids.push_back(PackMapObjectId(ro & 0xFF, ro >> 8, mapId_, uint32_t(layerIndex_)));
    }
    return SQLITE_OK;
}

int PoiIndexDb::SearchSql(int32_t x, int32_t y, int32_t category, int32_t subcategory,
                          const std::string& name, std::vector<int64_t>& ids, int32_t limit) {
    const std::string sql = BuildQuery(category, subcategory, !name.empty());
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size() + 1), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return rc;
    }
    const std::string pattern = "%" + name + "%";
    sqlite3_bind_int(stmt, 1, x);
    sqlite3_bind_int(stmt, 2, y);
    if (category != 0) sqlite3_bind_int(stmt, 3, category);
    if (subcategory != 0) sqlite3_bind_int(stmt, 4, subcategory);
    if (!name.empty()) {
        sqlite3_bind_text(stmt, 5, pattern.data(), int(pattern.size()), SQLITE_STATIC);
    }
    sqlite3_bind_int(stmt, 6, limit);

    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        uint32_t ro = 0;
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL ||
            !ParseRecordNumber(sqlite3_column_text(stmt, 0), ro)) {
            continue;
        }
        ids.push_back(PackMapObjectId(ro & 0xFF, ro >> 8, mapId_, uint32_t(layerIndex_)));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}
