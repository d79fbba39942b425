// Fuzz target of the search histories' texts ("hpool.txt" holds a history
// pool, "phpool.txt" a history). Whatever the bytes: reading must not crash,
// and a text read without errors must write a text within the size limit
// that reads back without errors and writes itself again unchanged.
//
// The first input byte chooses the pool (even) or the history (odd).
// fuzz-max-len: 16384
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "search/History.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

template <class Store>
void Check(std::string_view text) {
    ErrorList errors;
    Store store;
    store.FromText(text, errors);
    if (!errors.empty()) return;
    const std::string written = store.ToText();
    if (written.size() >= kHistoryTextLimit + 1) std::abort();
    Store back;
    back.FromText(written, errors);
    if (!errors.empty()) std::abort();
    if (back.ToText() != written) std::abort();
    // Searching what was read is safe as well.
    SearchResult country;
    country.type = kResultCountry;
    country.areaId = 1;
    std::vector<SearchResult> results;
    uint16_t count = 0;
    back.Search(results, "A", &country, count, nullptr, -1);
}

SearchResult Entry(int32_t type, const std::string& name, int32_t subId) {
    SearchResult r;
    r.type = type;
    r.name = name;
    r.key = name;
    r.context = "Alpes-Maritimes,France";
    r.municipality = "Monaco";
    r.subId = subId;
    r.id = subId + 100;
    r.areaId = 1;
    r.x = 7.4246;
    r.y = -43.7384;
    r.extra = 8;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        Check<HistoryPool>(text);
    } else {
        Check<History>(text);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    SearchResult country;
    country.type = kResultCountry;
    country.areaId = 1;
    HistoryPool pool;
    const SearchResult town = Entry(kResultTown, "MONACO", 5000);
    pool.Remember(town, &country);
    pool.Remember(Entry(kResultTown, "MONTE CARLO", 5100), &country);
    pool.Remember(Entry(kResultStreet, "RUE GRIMALDI", 6200), &town);
    pool.Remember(Entry(kResultStreet, "BOULEVARD DES MOULINS", 6300), &town);
    History history;
    history.Add(Entry(kResultStreet, "AVENUE", 7000));
    history.Add(Entry(kResultHouseNumber, "12", 7100));
    return {std::string(1, '\0') + pool.ToText(), std::string(1, '\1') + history.ToText(),
            std::string(1, '\1') + History().ToText(),
            std::string(1, '\0') + HistoryPool().ToText()};
}
