#include "search/PoiIndexDb.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "navigation/MapObjectId.h"
#include "platform/files.h"

namespace {

constexpr size_t kMinNameBytes = 2;
constexpr size_t kMaxNameBytes = 100;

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
