// Typing street names into the geocoder: every prefix of 200 names, one
// character after another, each among the streets of its own town (50,000
// streets in 500 towns of 100), against a std::lower_bound over the sorted
// (town, normalised word) keys of the same names.
// The answers (sets of street ids) are checked equal before timing; the
// counter "ratio" is the peer's time over the geocoder's. Beside them SQLite
// FTS5 prefix queries over the same normalised names (one row per street,
// rowid = street id, a town column the query names, prefix indexes of 1 to
// 3 characters), for every typed
// prefix that does not end in a blank (a phrase prefix cannot say "and a
// next word"): again answers equal first, then the times split into the
// first typed character and the rest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "BenchDeviceRoot.h"
#include "base/File.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "search/FileGeocoder.h"
#include "tools/GeocoderWriter.h"

namespace {

constexpr int kTowns = 500;
constexpr int kStreetsPerTown = 100;
constexpr int kStreets = kTowns * kStreetsPerTown;
constexpr int kTyped = 200;

// One to three words of two to four syllables each. Every choice takes a number from the caller's
// generator, so a change here also changes the streets picked for typing later.
std::string RandomName(std::mt19937& rng) {
    static const char* const kSyllables[] = {"ka",  "lo", "wa", "mie", "szcz", "no", "ra", "de",
                                             "bia", "łą", "go", "pol", "ży",   "ta", "wi", "sko"};
    std::string name;
    const int words = 1 + static_cast<int>(rng() % 3);
    for (int w = 0; w < words; ++w) {
        if (w) name += ' ';
        const int parts = 2 + static_cast<int>(rng() % 3);
        for (int p = 0; p < parts; ++p) name += kSyllables[rng() % 16];
    }
    return name;
}

struct Typed {
    int town = 0;
    std::string name;  // normalised
};

// Holds one data set in three forms: the geocoder's files, the sorted keys of the peer and the
// names to type. A street's index is town * 100 + its number in the town, and streetIds, townOf
// and normalised all use it: street 7 of town 3 is entry 307 in each.
struct Fixture {
    BenchDeviceRoot root;
    MapFolderSet folders;
    std::unique_ptr<LabelDatabase> labels;
    std::unique_ptr<FileGeocoder> geocoder;
    std::vector<uint32_t> streetIds;
    std::vector<GeocoderRecord> towns;
    std::vector<Typed> typed;
    // Sorted (town, word key, street id).
    std::vector<std::tuple<int, std::string, uint32_t>> keys;
    std::vector<std::string> normalised;  // per street
    std::vector<int> townOf;              // per street
    // Kept by GeocoderFind; the initial -1 matches no town, so the first search always enters one.
    int entered = -1;                     // the town the geocoder is in

    Fixture() {
        std::mt19937 rng(71);
        GeocoderSource source;
        source.areaCode = 1;
        source.enumLimit = 255;
        GeoWriterArea area;
        area.id = 1;
        std::vector<std::string> names;
        for (int t = 0; t < kTowns; ++t) {
            GeoWriterTown town{"Miasto " + std::to_string(t), 0, 0, -1, 7, 0, {}};
            for (int s = 0; s < kStreetsPerTown; ++s) {
                const int i = t * kStreetsPerTown + s;
                // The index at the end makes every name different. It is also a word of its own,
                // so the number can be found by typing it.
                names.push_back(RandomName(rng) + " " + std::to_string(i));
                town.streets.push_back({names.back(), i, i, 0, {}});
                townOf.push_back(t);
            }
            area.towns.push_back(std::move(town));
        }
        source.areas.push_back(area);
        const GeocoderOutput out = WriteGeocoder(source);
        // The ids are taken to be in the order in which the streets were added above; the peer's
        // keys pair them with the names by position.
        streetIds = out.streetIds[0];
        const std::string folder = "\\set\\pol";
        // The folder is made through the host path, the files below are written through the device
        // path. Both mean the same place.
        std::filesystem::create_directories(root.Host() + "/set/pol");
        WriteWholeFile(folder + "\\d.geo", out.data.data(), out.data.size());
        WriteWholeFile(folder + "\\i.geo", out.index.data(), out.index.size());
        WriteWholeFile(folder + "\\labels.mdf", out.labels.data(), out.labels.size());
        // The order matters from here on: the files must be written before the scan, and the
        // labels loaded before the geocoder that gets a pointer to them. The labels are declared
        // before the geocoder, so they are also destroyed after it.
        folders.Scan("\\set");
        folders.SetFolders({"pol"});
        labels = std::make_unique<LabelDatabase>("\\set", std::vector<std::string>{"pol"});
        labels->Load();
        geocoder = std::make_unique<FileGeocoder>(folders, labels.get());
        if (geocoder->IndexMapFolders() != 0) std::abort();
        for (uint32_t id : out.townIds[0]) towns.push_back(geocoder->ReadObject(id));

        for (int i = 0; i < kStreets; ++i) {
            // The geocoder's own normalisation is used, so the peers search the same text that it
            // does.
            std::string key = geocoder->NormalizeText(names[i]);
            normalised.push_back(key);
            // One key for each word, running from that word to the end of the name. A name "lowa
            // ra 7" gives "lowa ra 7", "ra 7" and "7", so typing may start at any word and
            // continue into the next ones.
            for (size_t from = 0;;) {
                keys.emplace_back(townOf[i], key.substr(from), streetIds[i]);
                const size_t cut = key.find(' ', from);
                if (cut == std::string::npos) break;
                from = cut + 1;
            }
        }
        // PeerFind needs this order: by town, then by text, which puts all keys with the same
        // prefix side by side.
        std::sort(keys.begin(), keys.end());
        for (int i = 0; i < kTyped; ++i) {
            // The same street may be drawn more than once.
            const int street = static_cast<int>(rng() % kStreets);
            typed.push_back({townOf[street], normalised[street]});
        }
    }

    // The user picks the town before typing its street.
    void EnterTown(int town) {
        if (geocoder->SetLevel(2, static_cast<int32_t>(towns[town].streetIndex1),
                               static_cast<int32_t>(towns[town].id)) != 0) {
            std::abort();
        }
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

std::vector<uint32_t> PeerFind(const Fixture& f, int town, const std::string& prefix) {
    std::vector<uint32_t> ids;
    // Id 0 sorts before any other, so the search lands on the first key of this town that is not
    // less than the prefix. The matches follow without gaps, and the loop stops at the first key
    // of another text or town.
    auto it = std::lower_bound(f.keys.begin(), f.keys.end(), std::make_tuple(town, prefix, 0u));
    for (; it != f.keys.end() && std::get<0>(*it) == town &&
           std::get<1>(*it).compare(0, prefix.size(), prefix) == 0;
         ++it) {
        ids.push_back(std::get<2>(*it));
    }
    std::sort(ids.begin(), ids.end());
    // A street is found twice if two of its words start with the prefix: "ka" matches both "kalo
    // kami 5" and "kami 5".
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<uint32_t> GeocoderFind(Fixture& f, int town, const std::string& prefix) {
    // The town is entered only when it changes. For a new town that happens on the first character
    // of a name, so its cost counts towards the first character in the split timings.
    if (town != f.entered) {
        f.EnterTown(town);
        f.entered = town;
    }
    uint32_t count = 0;
    std::vector<uint32_t> ids;
    // The ids are returned in the order the geocoder gives them; callers that compare them sort
    // them first.
    f.geocoder->Search(prefix, nullptr, count, ids, false, true, false);
    return ids;
}

// Types every name character by character with the given search; returns
// the number of ids found (kept so the work is not optimised away).
template <typename Find>
size_t TypeAll(Fixture& f, Find find) {
    size_t found = 0;
    for (const auto& [town, name] : f.typed) {
        // Prefixes grow by one byte up to the whole name, so "lo 7" makes four searches, one of
        // them ending in the blank.
        for (size_t n = 1; n <= name.size(); ++n) found += find(town, name.substr(0, n)).size();
    }
    return found;
}

double Seconds(Fixture& f, bool geocoder) {
    // Times one pass over all typed names, including the making of each prefix string, which is
    // the same work for both sides.
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        geocoder
            ? TypeAll(f, [&](int town, const std::string& p) { return GeocoderFind(f, town, p); })
            : TypeAll(f, [&](int town, const std::string& p) { return PeerFind(f, town, p); }));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CheckAnswers(Fixture& f) {
    for (const auto& [town, name] : f.typed) {
        for (size_t n = 1; n <= name.size(); ++n) {
            const std::string prefix = name.substr(0, n);
            std::vector<uint32_t> mine = GeocoderFind(f, town, prefix);
            std::sort(mine.begin(), mine.end());
            // PeerFind returns sorted ids without duplicates, so an id the geocoder gave twice
            // would also count as a difference.
            if (mine != PeerFind(f, town, prefix)) {
                std::fprintf(stderr, "answers differ for \"%s\"\n", prefix.c_str());
                std::abort();
            }
        }
    }
}

// Seconds spent on the first typed character of every name and on all the
// characters after it.
std::pair<double, double> SplitSeconds(Fixture& f, bool geocoder) {
    using Clock = std::chrono::steady_clock;
    Clock::duration first{}, later{};
    for (const auto& [town, name] : f.typed) {
        for (size_t n = 1; n <= name.size(); ++n) {
            // The clock is read around every single search, so its own cost is included, equally
            // often on both sides.
            const auto start = Clock::now();
            benchmark::DoNotOptimize(geocoder ? GeocoderFind(f, town, name.substr(0, n))
                                              : PeerFind(f, town, name.substr(0, n)));
            (n == 1 ? first : later) += Clock::now() - start;
        }
    }
    return {std::chrono::duration<double>(first).count(),
            std::chrono::duration<double>(later).count()};
}

void BM_GeocoderTyping(benchmark::State& state) {
    Fixture& f = Shared();
    CheckAnswers(f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TypeAll(f, [&](int town, const std::string& p) { return GeocoderFind(f, town, p); }));
    }
    // The counters come from extra passes after the timed loop and do not affect the reported
    // time. The peer's time is on top, so a value above 1 means that the geocoder is faster.
    state.counters["ratio"] = Seconds(f, false) / Seconds(f, true);
    const auto [geoFirst, geoLater] = SplitSeconds(f, true);
    const auto [peerFirst, peerLater] = SplitSeconds(f, false);
    state.counters["ratio_first_char"] = peerFirst / geoFirst;
    state.counters["ratio_later_chars"] = peerLater / geoLater;
}
BENCHMARK(BM_GeocoderTyping)->Unit(benchmark::kMillisecond);

// The same names in an in-memory FTS5 table.
class Fts5Peer {
public:
    explicit Fts5Peer(const Fixture& f) {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) std::abort();
        Exec("CREATE VIRTUAL TABLE s USING fts5(town, name, "
             "tokenize = 'unicode61 remove_diacritics 0', prefix = '1 2 3')");
        // One transaction for all 50,000 rows spares a commit for each insert.
        Exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO s(rowid, town, name) VALUES (?, ?, ?)", -1, &insert,
                           nullptr);
        for (size_t i = 0; i < f.normalised.size(); ++i) {
            sqlite3_bind_int64(insert, 1, f.streetIds[i]);
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the token is a
            // temporary that is gone after this statement.
            sqlite3_bind_text(insert, 2, TownToken(f.townOf[i]).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, f.normalised[i].c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
        if (sqlite3_prepare_v2(db_, "SELECT rowid FROM s WHERE s MATCH ?", -1, &query_, nullptr) !=
            SQLITE_OK) {
            std::abort();
        }
    }
    ~Fts5Peer() {
        // The statement has to be finalised first, as sqlite3_close refuses to close a connection
        // that still has one.
        sqlite3_finalize(query_);
        sqlite3_close(db_);
    }
    std::vector<uint32_t> Find(int town, const std::string& prefix) {
        std::vector<uint32_t> ids;
        // Town 12 and prefix "ra 7" give: town : t12 AND name : "ra 7" *. The star outside the
        // quotes makes only the last word a prefix, while the town must match as a whole, so t1
        // does not find t12. The column filters keep a typed "t" from matching the town tokens.
        // The prefix goes in unescaped, so it must not contain a double quote; the generated names
        // have none.
        const std::string match = "town : " + TownToken(town) + " AND name : \"" + prefix + "\" *";
        sqlite3_bind_text(query_, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(query_) == SQLITE_ROW) {
            ids.push_back(static_cast<uint32_t>(sqlite3_column_int64(query_, 0)));
        }
        sqlite3_reset(query_);
        // Sorted for comparison with the geocoder's ids. Each street is one row, so there are no
        // duplicates to remove.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

private:
    static std::string TownToken(int town) { return "t" + std::to_string(town); }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

// Seconds on the first character and on the later ones, over the prefixes
// FTS5 can ask.
template <typename Find>
std::pair<double, double> PhraseSeconds(const Fixture& f, Find find) {
    using Clock = std::chrono::steady_clock;
    Clock::duration first{}, later{};
    for (const auto& [town, name] : f.typed) {
        for (size_t n = 1; n <= name.size(); ++n) {
            // Skipped before the clock is read. The geocoder is timed through this function too,
            // so both sides answer the same set of prefixes.
            if (name[n - 1] == ' ') continue;
            const auto start = Clock::now();
            benchmark::DoNotOptimize(find(town, name.substr(0, n)));
            (n == 1 ? first : later) += Clock::now() - start;
        }
    }
    return {std::chrono::duration<double>(first).count(),
            std::chrono::duration<double>(later).count()};
}

void BM_Fts5Typing(benchmark::State& state) {
    Fixture& f = Shared();
    // Filling the table happens before the timed loop and is not part of the reported time.
    Fts5Peer fts(f);
    for (const auto& [town, name] : f.typed) {
        for (size_t n = 1; n <= name.size(); ++n) {
            if (name[n - 1] == ' ') continue;
            std::vector<uint32_t> mine = GeocoderFind(f, town, name.substr(0, n));
            std::sort(mine.begin(), mine.end());
            if (mine != fts.Find(town, name.substr(0, n))) {
                // A difference here only skips this benchmark, while CheckAnswers ends the whole
                // program.
                state.SkipWithError("FTS5 answers differ from the geocoder's");
                return;
            }
        }
    }
    for (auto _ : state) {
        const auto [first, later] =
            PhraseSeconds(f, [&](int town, const std::string& p) { return fts.Find(town, p); });
        benchmark::DoNotOptimize(first + later);
    }
    const auto [ftsFirst, ftsLater] =
        PhraseSeconds(f, [&](int town, const std::string& p) { return fts.Find(town, p); });
    // The geocoder is timed again here because its split in BM_GeocoderTyping also covers the
    // prefixes ending in a blank.
    const auto [geoFirst, geoLater] =
        PhraseSeconds(f, [&](int town, const std::string& p) { return GeocoderFind(f, town, p); });
    // Above 1: the geocoder is ahead.
    state.counters["ratio_first_char"] = ftsFirst / geoFirst;
    state.counters["ratio_later_chars"] = ftsLater / geoLater;
}
// A fixed count of one iteration also keeps the library from calling the function again to find a
// suitable count, which would rebuild the table each time.
BENCHMARK(BM_Fts5Typing)->Unit(benchmark::kMillisecond)->Iterations(1);

// Gives the peer's own time for the same typing as BM_GeocoderTyping, which is where its answers
// are checked.
void BM_LowerBoundTyping(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TypeAll(f, [&](int town, const std::string& p) { return PeerFind(f, town, p); }));
    }
}
BENCHMARK(BM_LowerBoundTyping)->Unit(benchmark::kMillisecond);

}  // namespace
