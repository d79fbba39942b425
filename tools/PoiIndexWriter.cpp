/*
 * Sorts a copy of the POI records by category and subcategory and stores them in a fresh SQLite
 * file, one row per record plus one row per group. WritePoiIndex drives everything through a Db
 * object, which holds the connection and turns SQLite errors into exceptions. The tables must
 * exist before the inserts are prepared, and the group table is filled in the same pass as the
 * rows.
 */
#include "tools/PoiIndexWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            Fail("open");
        }
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail(sql);
        return stmt;
    }
    // Runs a bound insert and resets it, so the same statement can take the next row's values.
    void Step(sqlite3_stmt* stmt) {
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            Fail("insert");
        }
        sqlite3_reset(stmt);
    }
    // db_ is null when SQLite could not allocate the connection, and then there is no error text
    // to ask for.
    [[noreturn]] void Fail(const std::string& what) {
        throw std::invalid_argument("POI index: " + what + ": " +
                                    (db_ ? sqlite3_errmsg(db_) : "no database"));
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace

void WritePoiIndex(const std::string& devicePath, const std::vector<PoiIndexRecord>& records) {
    std::string path;
    if (platform::ResolvePath(devicePath, path) != 0) {
        throw std::invalid_argument("POI index: no such folder: " + devicePath);
    }
    std::remove(path.c_str());
    std::vector<PoiIndexRecord> rows = records;
    // Stable, so records of one group keep the caller's order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.category != b.category ? a.category < b.category : a.subcategory < b.subcategory;
    });

    Db db(path);
    db.Exec("begin;");
    db.Exec("create table p(ro integer, x integer, y integer, c integer, sc integer, sn text);");
    db.Exec("create table pc(ridf integer, ridt integer, c integer, sc integer);");
    sqlite3_stmt* insertPoi =
        db.Prepare("insert into p(rowid,ro,x,y,c,sc,sn) values(?,?,?,?,?,?,?);");
    sqlite3_stmt* insertGroup = db.Prepare("insert into pc(ridf,ridt,c,sc) values(?,?,?,?);");
    for (size_t i = 0; i < rows.size(); ++i) {
        const PoiIndexRecord& r = rows[i];
        // Rowids are set explicitly because table pc refers to them: sorted row i gets rowid i +
        // 1.
        sqlite3_bind_int64(insertPoi, 1, int64_t(i + 1));
        sqlite3_bind_int64(insertPoi, 2, r.record);
        sqlite3_bind_int(insertPoi, 3, r.x);
        sqlite3_bind_int(insertPoi, 4, r.y);
        sqlite3_bind_int(insertPoi, 5, r.category);
        sqlite3_bind_int(insertPoi, 6, r.subcategory);
        sqlite3_bind_text(insertPoi, 7, r.searchName.data(), int(r.searchName.size()),
                          SQLITE_TRANSIENT);
        db.Step(insertPoi);
        const bool groupEnds = i + 1 == rows.size() || rows[i + 1].category != r.category ||
                               rows[i + 1].subcategory != r.subcategory;
        if (!groupEnds) continue;
        // Row i ends its group, so walk back to the first. Keys (1,1), (1,1), (2,1) give rowids 1
        // to 2 at i = 1 and 3 to 3 at i = 2.
        size_t first = i;
        while (first > 0 && rows[first - 1].category == r.category &&
               rows[first - 1].subcategory == r.subcategory) {
            --first;
        }
        sqlite3_bind_int64(insertGroup, 1, int64_t(first + 1));
        sqlite3_bind_int64(insertGroup, 2, int64_t(i + 1));
        sqlite3_bind_int(insertGroup, 3, r.category);
        sqlite3_bind_int(insertGroup, 4, r.subcategory);
        db.Step(insertGroup);
    }
    // SQLite will not close a connection that still has unfinalized statements, so both go before
    // db leaves scope.
    sqlite3_finalize(insertPoi);
    sqlite3_finalize(insertGroup);
    db.Exec("commit;");
}
