// A merge of downloaded speed-camera data into 20,000 user POIs (18,000 of
// the user's own with addresses, 2,000 cameras of category 88 replaced by
// the file's 2,000): ours exports to CSV, re-reads it with the file and
// builds a new database that is swapped in; the peer does the same work on
// SQLite (the user POIs in one table: the non-camera rows written out as CSV,
// read back with the file and inserted into a new table in one transaction,
// which then replaces the old). The final POIs are compared before timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "BenchDeviceRoot.h"
#include "RatioReporter.h"
#include "platform/files.h"
#include "search/PoiCategories.h"
#include "search/PoiCsv.h"
#include "search/UserPoiManager.h"
#include "tools/PoiCategoryWriter.h"

namespace {

constexpr const char* kFolder = "\\bench";
// Together these make the 20,000 rows that BM_Merge20000 requires before it times anything, and
// the benchmark's name carries the same total.
constexpr int kOwn = 18000;
constexpr int kCameras = 2000;

// Answers each text id with its own number, so 88 reads "88". The catalogue then has a distinct
// text for every id without any language file.
class IdTexts : public PoiTextSource {
public:
    std::string GetText(int32_t id) const override { return std::to_string(id); }
};

using Row = std::tuple<int32_t, int32_t, std::string, std::string, int32_t, int32_t>;

PoiSubcategory Sub(int32_t category, int32_t subcategory) {
    PoiSubcategory s;
    s.categoryId = category;
    s.subcategoryId = subcategory;
    s.iconId = 3;
    s.categoryTextId = category;
    s.subcategoryTextId = subcategory;
    return s;
}

// Holds what both sides work from. The catalogue is built on texts and the manager is given a raw
// pointer to the catalogue, so the declaration order matters: members are destroyed in reverse,
// which takes the manager down before the things it refers to.
struct Fixture {
    BenchDeviceRoot root;
    IdTexts texts;
    std::unique_ptr<PoiCategories> catalogue;
    std::unique_ptr<UserPoiManager> manager;
    std::vector<poicsv::Poi> own;
    std::string download;  // the file's text
    std::string sqlitePath;

    Fixture() {
        platform::CreateDirectory(kFolder);
        // The definitions are on disk before the catalogue is built from the same folder. They
        // cover the two categories used here: 5 for the user's places and 88 for the cameras.
        WritePoiDefinitions("\\bench\\poi_VIZ.def", {Sub(5, 51), Sub(88, 881)});
        catalogue = std::make_unique<PoiCategories>("\\bench\\poi_VIZ.txt", texts);
        manager = std::make_unique<UserPoiManager>(kFolder, catalogue.get(), nullptr);
        manager->OpenDatabase();
        // The fixed seed repeats the same coordinates on every run, and the one generator carries
        // on into the cameras below, so changing the number of draws here moves the cameras too.
        std::mt19937 random(18000);
        for (int i = 0; i < kOwn; ++i) {
            poicsv::Poi p;
            p.category = 5;
            p.subcategory = 51;
            p.brand = 3;
            p.name = "Place " + std::to_string(i);
            // The last part runs from 0 to 199 and starts again, so place 200 shares its address
            // with place 0. Each of the 200 addresses occurs 90 times.
            p.address = "3;Springfield;Main Street;" + std::to_string(i % 200);
            p.x = 1000000 + static_cast<int32_t>(random() % 100000);
            p.y = 5000000 + static_cast<int32_t>(random() % 100000);
            own.push_back(p);
        }
        download = "# Trovika poi interchange format 6.0.0\r\n";
        for (int i = 0; i < kCameras; ++i) {
            download += "88;881;3;\"Camera " + std::to_string(i) + "\";\"\";\"50\";" +
                        std::to_string(1000000 + static_cast<int32_t>(random() % 100000)) + ";" +
                        std::to_string(5000000 + static_cast<int32_t>(random() % 100000)) + "\r\n";
        }
        // The user's own POIs through a CSV import, then the file merged once.
        std::string text = poicsv::WrittenHeader();
        for (const poicsv::Poi& p : own) text += poicsv::FormatLine(p);
        WriteFile("\\bench\\own.csv", text);
        WriteFile("\\bench\\gddkia.csv", download);
        // The import brings in the 18,000 places, and the first merge adds the cameras. From then
        // on each timed merge replaces 2,000 cameras with 2,000, so the size of the work stays the
        // same from one iteration to the next.
        manager->ImportCsv("\\bench\\own.csv", false);
        manager->MergeCsvFile("gddkia.csv");
        std::string host;
        // SQLite opens files by itself and knows nothing of the device paths, so it needs the
        // resolved host path.
        platform::ResolvePath("\\bench\\peer.db", host);
        sqlitePath = host;
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        platform::FileHandle file = platform::kNoFile;
        platform::OpenFile(path, platform::OpenDisposition::kCreateAlways, file);
        int error = 0;
        platform::WriteFile(file, text.data(), text.size(), error);
        platform::CloseFile(file);
    }
};

// Built on the first call and kept for the whole process, because both arguments of the benchmark,
// and every repeated call the library makes to settle the iteration count, use the same database.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// Reads every live POI into the form PeerRows also produces. Brand and information are not part of
// a Row, so the comparison does not cover them.
std::vector<Row> OursRows(UserPoiManager& manager) {
    UserPoiDatabase& db = manager.Layer()->Database();
    std::vector<int64_t> ids(db.LiveCount() + 1);
    const int n = db.ListIds(ids.data(), static_cast<int32_t>(ids.size()));
    std::vector<uint8_t> record(db.LongestRecord() + 1);
    int32_t xy[2] = {};
    // The database reads into these local buffers: each ReadCurrent below refreshes the record
    // behind the getters and the coordinates in xy. They must stay in place and keep their size
    // until the loop is done.
    db.SetCurrent(record.data(), static_cast<uint32_t>(record.size()), xy);
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) {
        db.ReadCurrent(static_cast<uint32_t>(ids[i]));
        rows.emplace_back(db.GetCategory(), db.GetSubcategory(), db.GetText1(), db.GetText2(),
                          xy[0], xy[1]);
    }
    // Detaches the buffers before they go out of scope, so that the database is not left pointing
    // at freed memory.
    db.SetCurrent(nullptr, 0, nullptr);
    // The two sides may list their rows in different orders. Sorting removes that difference but
    // keeps duplicates, so a row stored twice still shows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

constexpr const char* kCreate =
    "CREATE TABLE %s(category INT, subcategory INT, brand INT, name TEXT, address TEXT,"
    " info TEXT, x INT, y INT)";

void Exec(sqlite3* db, const std::string& sql) {
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::string Create(const char* table) {
    std::string sql = kCreate;
    return sql.replace(sql.find("%s"), 2, table);
}

// The peer's merge: the same CSV round trip, into a new table swapped in.
void SqliteMerge(sqlite3* db, const std::string& download) {
    // The text has to begin with a header line, because load takes the first line of whatever it
    // is given as the header.
    std::string text = poicsv::WrittenHeader();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT category, subcategory, brand, name, address, info, x, y"
                       " FROM pois WHERE category <> 88",
                       -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        poicsv::Poi p;
        p.category = sqlite3_column_int(select, 0);
        p.subcategory = sqlite3_column_int(select, 1);
        p.brand = sqlite3_column_int(select, 2);
        // A std::string must not be built from a null pointer. The text columns are never NULL
        // here, since both insert statements store a string in each of them, if only an empty one.
        p.name = reinterpret_cast<const char*>(sqlite3_column_text(select, 3));
        p.address = reinterpret_cast<const char*>(sqlite3_column_text(select, 4));
        p.information = reinterpret_cast<const char*>(sqlite3_column_text(select, 5));
        p.x = sqlite3_column_int(select, 6);
        p.y = sqlite3_column_int(select, 7);
        text += poicsv::FormatLine(p);
    }
    sqlite3_finalize(select);
    // One transaction spans the filling, the drop and the rename, so the old table gives way to
    // the new one in a single step and the rows do not each pay for a commit.
    Exec(db, "BEGIN");
    Exec(db, "DROP TABLE IF EXISTS fresh");
    Exec(db, Create("fresh"));
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO fresh VALUES(?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    // Here at is the index of the newline before the next line. For "H\nab\n" it starts at 1, end
    // is 4 and the line is 4 - 1 - 1 = 2 characters long; then at becomes 4, nothing follows it
    // and the loop ends. A last line without a newline runs to the end of the text.
    const auto load = [&](const std::string& csv) {
        poicsv::Header header;
        size_t at = csv.find('\n');
        poicsv::ParseHeader(std::string_view(csv).substr(0, at), header);
        while (at != std::string::npos && at + 1 < csv.size()) {
            const size_t end = csv.find('\n', at + 1);
            const std::string_view line(csv.data() + at + 1,
                                        (end == std::string::npos ? csv.size() : end) - at - 1);
            // Moved on before parsing, so that the continue for a line that does not parse goes to
            // the next line instead of repeating this one.
            at = end;
            poicsv::Poi p;
            if (!poicsv::ParseLine(line, header, p)) continue;
            sqlite3_bind_int(insert, 1, p.category);
            sqlite3_bind_int(insert, 2, p.subcategory);
            sqlite3_bind_int(insert, 3, p.brand);
            // SQLITE_TRANSIENT makes SQLite take its own copy, as p lasts only for this iteration.
            sqlite3_bind_text(insert, 4, p.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, p.address.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, p.information.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 7, p.x);
            sqlite3_bind_int(insert, 8, p.y);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    };
    load(text);
    load(download);
    sqlite3_finalize(insert);
    // The name must be free before fresh can take it. Afterwards the table is called pois again,
    // which is what the next merge selects from.
    Exec(db, "DROP TABLE pois");
    Exec(db, "ALTER TABLE fresh RENAME TO pois");
    Exec(db, "COMMIT");
}

// Starts each benchmark call from the user's own rows alone, dropping the table an earlier call
// left in the file. The cameras arrive with the caller's first SqliteMerge, and the caller closes
// the connection.
sqlite3* OpenPeer(Fixture& f) {
    sqlite3* db = nullptr;
    sqlite3_open(f.sqlitePath.c_str(), &db);
    Exec(db, "DROP TABLE IF EXISTS pois");
    Exec(db, Create("pois"));
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    // The information column is a literal, so there are seven parameters for eight columns and x
    // and y are bound as 6 and 7.
    sqlite3_prepare_v2(db, "INSERT INTO pois VALUES(?,?,?,?,?,'',?,?)", -1, &insert, nullptr);
    for (const poicsv::Poi& p : f.own) {
        sqlite3_bind_int(insert, 1, p.category);
        sqlite3_bind_int(insert, 2, p.subcategory);
        sqlite3_bind_int(insert, 3, p.brand);
        sqlite3_bind_text(insert, 4, p.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, p.address.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, p.x);
        sqlite3_bind_int(insert, 7, p.y);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    return db;
}

std::vector<Row> PeerRows(sqlite3* db) {
    std::vector<Row> rows;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT category, subcategory, name, address, x, y FROM pois", -1,
                       &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        rows.emplace_back(sqlite3_column_int(select, 0), sqlite3_column_int(select, 1),
                          reinterpret_cast<const char*>(sqlite3_column_text(select, 2)),
                          reinterpret_cast<const char*>(sqlite3_column_text(select, 3)),
                          sqlite3_column_int(select, 4), sqlite3_column_int(select, 5));
    }
    sqlite3_finalize(select);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BM_Merge20000(benchmark::State& state) {
    Fixture& f = Shared();
    sqlite3* peer = OpenPeer(f);
    SqliteMerge(peer, f.download);
    const std::vector<Row> ours = OursRows(*f.manager);
    // The size is checked as well as the equality, since two equally incomplete lists would also
    // compare equal. An error set before the loop keeps the timed iterations from running.
    if (ours.size() != size_t{kOwn + kCameras} || ours != PeerRows(peer)) {
        state.SkipWithError("answers differ");
    }
    for (auto _ : state) {
        if (state.range(0) == 0) {
            if (f.manager->MergeCsvFile("gddkia.csv") != 0) state.SkipWithError("merge failed");
        } else {
            SqliteMerge(peer, f.download);
        }
    }
    sqlite3_close(peer);
    state.SetLabel(state.range(0) == 0 ? "ours" : "sqlite");
}
BENCHMARK(BM_Merge20000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names are the benchmark's name with its argument, 0 for ours and 1 for SQLite, and
    // must follow any change to the registration above.
    reporter.PrintRatio("BM_Merge20000/0", "BM_Merge20000/1");
    benchmark::Shutdown();
    return 0;
}
