// One keystroke of the address keyboard: the search controller's refresh
// (best match, count and next characters, through the composite of history
// pool and address search) plus the letter filter of the map search (26
// limited searches), over the 50,000 streets of one town, typing 100 street
// names character by character. The peer answers the same questions from a
// sorted vector of every word key with std::lower_bound. The letters found
// and the best match are checked against the peer before timing; the
// counter "ms_per_keystroke" is the mean time of one keystroke (the goal is
// below 16 ms) and "ratio" the peer's time over ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchDeviceRoot.h"
#include "base/File.h"
#include "mapdata/GeocoderAddressDatabase.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "search/FileGeocoder.h"
#include "search/History.h"
#include "search/SearchController.h"
#include "search/SearchProviders.h"
#include "tools/GeocoderWriter.h"

namespace {

// Builds a one-town geocoder on disk from generated street names, then types a sample of those
// names both through the search objects and through a sorted key list. Shared() makes the Fixture
// on first use, and both benchmarks work on that one object, including its controller, whose state
// changes with the typing. TypeAll drives each pass: it puts the controller in street mode, then
// calls a step for each longer prefix of a name. Keystroke and PeerKeystroke return the same
// Answer shape, which CheckAnswers compares before BM_SearchKeystroke enters its timed loop.
constexpr int kStreets = 50000;
constexpr int kTyped = 100;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Street names of one to three words of Polish-like syllables.
std::string StreetName(std::mt19937& rng) {
    static const char* const kParts[] = {"bro", "ze", "mil", "ska", "dą", "wy",  "trz", "ol",
                                         "gro", "ch", "lin", "ka",  "ję", "sta", "ni",  "pa"};
    std::string name;
    // One to three words of two to four parts each. The seed is fixed and the standard defines the
    // sequence of std::mt19937, so each run gets the same names.
    for (int w = 0, words = 1 + static_cast<int>(rng() % 3); w < words; ++w) {
        if (w) name += ' ';
        for (int p = 0, parts = 2 + static_cast<int>(rng() % 3); p < parts; ++p)
            name += kParts[rng() % 16];
    }
    return name;
}

// Declaration order matters: members are destroyed in reverse, so the session, controller and
// composite go before the pool, the address provider and the database they were built on, and the
// device root goes last.
struct Fixture {
    BenchDeviceRoot root;
    MapFolderSet folders;
    std::unique_ptr<LabelDatabase> labels;
    std::unique_ptr<GeocoderAddressDatabase> db;
    FileGeocoder* geocoder = nullptr;
    std::unique_ptr<AddressSearchProvider> address;
    HistoryPool pool;
    std::unique_ptr<CompositeSearchProvider> composite;
    std::unique_ptr<SearchController> controller;
    std::unique_ptr<SearchSession> session;
    SearchResult town;
    std::vector<std::string> typed;
    std::vector<std::pair<std::string, int32_t>> keys;  // every word key, sorted

    Fixture() {
        std::mt19937 rng(72);
        GeocoderSource source;
        source.enumLimit = 255;
        GeoWriterArea area;
        GeoWriterTown miasto{"Miasto", 0, 0, -1, 7, 0, {}};
        for (int i = 0; i < kStreets; ++i)
            miasto.streets.push_back({StreetName(rng) + " " + std::to_string(i), i, i, 0, {}});
        area.towns.push_back(miasto);
        source.areas.push_back(area);
        const GeocoderOutput out = WriteGeocoder(source);
        std::filesystem::create_directories(root.Host() + "/set/pol");
        WriteWholeFile("\\set\\pol\\d.geo", out.data.data(), out.data.size());
        WriteWholeFile("\\set\\pol\\i.geo", out.index.data(), out.index.size());
        WriteWholeFile("\\set\\pol\\labels.mdf", out.labels.data(), out.labels.size());
        folders.Scan("\\set");
        folders.SetFolders({"pol"});
        labels = std::make_unique<LabelDatabase>("\\set", std::vector<std::string>{"pol"});
        labels->Load();
        auto files = std::make_unique<FileGeocoder>(folders, labels.get());
        // Taken before the move, because files hands the geocoder over on the next line; this
        // pointer only borrows it.
        geocoder = files.get();
        db = std::make_unique<GeocoderAddressDatabase>(std::move(files));
        address = std::make_unique<AddressSearchProvider>(*db);
        composite = std::make_unique<CompositeSearchProvider>();
        composite->Add(pool);
        composite->Add(*address);
        controller = std::make_unique<SearchController>(*composite);
        controller->SetCollectNextChars(true);
        session = std::make_unique<SearchSession>(26, *address);
        session->SetAlphabet(kAlphabet);

        SearchResult country;
        country.type = kResultCountry;
        country.areaId = db->GetCurrentArea();
        controller->SetFromResult(country);
        controller->AppendText("MIASTO");
        town = controller->GetCurrentResult();
        // A subId of 0 counts as nothing found, and the street searches below need a real town to
        // search in.
        if (town.subId == 0) std::abort();
        controller->SetFromResult(town);

        for (int i = 0; i < kStreets; ++i) {
            const std::string key = geocoder->NormalizeText(miasto.streets[i].name);
            // Adds the key from the start of each of its words, all under one street id. For "A B
            // 7" the spaces are at 1 and 3, which gives "A B 7", "B 7" and "7"; the pass that
            // finds no further space has already added the last one and stops.
            for (size_t from = 0;;) {
                keys.emplace_back(key.substr(from), static_cast<int32_t>(out.streetIds[0][i]));
                const size_t cut = key.find(' ', from);
                if (cut == std::string::npos) break;
                from = cut + 1;
            }
        }
        std::sort(keys.begin(), keys.end());
        // Drawn from the indexed streets, repeats possible, so each prefix of a typed name has at
        // least one match in keys.
        for (int i = 0; i < kTyped; ++i)
            typed.push_back(geocoder->NormalizeText(miasto.streets[rng() % kStreets].name));
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

struct Answer {
    int32_t best = 0;
    std::vector<bool> letters;
};

// Ours: one character typed into the controller, then the letter filter.
Answer Keystroke(Fixture& f, const std::string& character) {
    f.controller->AppendText(character);
    Answer a;
    a.best = f.controller->GetCurrentResult().subId;
    // Runs after AppendText, so the letters are those that can follow the text with the new
    // character in it. They must come in the order of kAlphabet, as the peer's do, for the two
    // vectors to compare equal.
    a.letters = f.session->Filter(f.controller->Text(), &f.town);
    return a;
}

// INT32_MIN sorts before the ids, so lower_bound lands on the first pair even when its key equals
// the prefix. Without ids the scan stops at the first hit. With ids it appends each match, and a
// street with two words that start with the prefix is appended twice.
bool PeerHas(const Fixture& f, const std::string& prefix, std::vector<int32_t>* ids) {
    auto it = std::lower_bound(f.keys.begin(), f.keys.end(),
                               std::pair<std::string, int32_t>(prefix, INT32_MIN));
    bool any = false;
    for (; it != f.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        any = true;
        if (!ids) break;
        ids->push_back(it->second);
    }
    return any;
}

// The peer: the ids matching the text and, for each letter, whether text
// and letter match anything.
Answer PeerKeystroke(const Fixture& f, const std::string& text, std::vector<int32_t>& ids) {
    ids.clear();
    PeerHas(f, text, &ids);
    Answer a;
    a.best = ids.empty() ? 0 : ids.front();
    for (int i = 0; i < 26; ++i) a.letters.push_back(PeerHas(f, text + kAlphabet[i], nullptr));
    return a;
}

// The step sees n rising from 1 to the name's length. The controller gets one character per step
// but the peer the whole prefix, so SetMode has to leave the controller with empty text before
// each name.
template <typename Step>
size_t TypeAll(Fixture& f, Step step) {
    size_t found = 0;
    for (const std::string& name : f.typed) {
        f.controller->SetMode(kResultStreet);
        for (size_t n = 1; n <= name.size(); ++n) found += step(name, n);
    }
    return found;
}

size_t Ours(Fixture& f) {
    return TypeAll(f, [&](const std::string& name, size_t n) {
        return static_cast<size_t>(Keystroke(f, name.substr(n - 1, 1)).best != 0);
    });
}

size_t Peer(Fixture& f) {
    std::vector<int32_t> ids;
    return TypeAll(f, [&](const std::string& name, size_t n) {
        return static_cast<size_t>(PeerKeystroke(f, name.substr(0, n), ids).best != 0);
    });
}

void CheckAnswers(Fixture& f) {
    std::vector<int32_t> ids;
    TypeAll(f, [&](const std::string& name, size_t n) {
        const Answer mine = Keystroke(f, name.substr(n - 1, 1));
        const Answer peer = PeerKeystroke(f, name.substr(0, n), ids);
        // The two sides may rank matches differently, so our best only has to be among the peer's
        // ids, while the letters must agree exactly.
        const bool bestFound = std::find(ids.begin(), ids.end(), mine.best) != ids.end();
        if (mine.letters != peer.letters || !bestFound) {
            std::fprintf(stderr, "answers differ for \"%s\"\n", name.substr(0, n).c_str());
            std::abort();
        }
        return size_t{0};
    });
}

size_t Keystrokes(const Fixture& f) {
    size_t n = 0;
    for (const std::string& name : f.typed) n += name.size();
    return n;
}

double Seconds(Fixture& f, size_t (*run)(Fixture&)) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(run(f));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The counters come from one extra pass each of Ours and Peer after the timed loop. If Ours took 2
// seconds for 1000 keystrokes, ms_per_keystroke would be 2; a ratio above 1 means the peer took
// longer.
void BM_SearchKeystroke(benchmark::State& state) {
    Fixture& f = Shared();
    CheckAnswers(f);
    for (auto _ : state) benchmark::DoNotOptimize(Ours(f));
    const double ours = Seconds(f, Ours);
    state.counters["ms_per_keystroke"] = ours * 1000.0 / static_cast<double>(Keystrokes(f));
    state.counters["ratio"] = Seconds(f, Peer) / ours;
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_LowerBoundKeystroke(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(Peer(f));
}
BENCHMARK(BM_LowerBoundKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
