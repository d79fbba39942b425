// Fuzz target of the POI interchange CSV: the input is a delivered CSV file.
// Every line the reader takes must come back the same after it is written
// again, and an import that replaces the user POI database must keep
// every stored POI unless it succeeded, whatever the file holds.
// fuzz-max-len: 8192
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/PoiCategories.h"
#include "search/PoiCsv.h"
#include "search/UserPoiManager.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

class FuzzTexts : public PoiTextSource {
public:
    std::string GetText(int32_t id) const override { return "t" + std::to_string(id); }
};

PoiSubcategory Sub(int32_t category, int32_t subcategory) {
    PoiSubcategory s;
    s.categoryId = category;
    s.subcategoryId = subcategory;
    s.iconId = 1;
    s.categoryTextId = category;
    s.subcategoryTextId = subcategory;
    return s;
}

bool SamePoi(const poicsv::Poi& a, const poicsv::Poi& b) {
    return a.category == b.category && a.subcategory == b.subcategory && a.brand == b.brand &&
           a.name == b.name && a.address == b.address && a.information == b.information &&
           a.x == b.x && a.y == b.y;
}

// Reads every line of the input; each one taken is written and read again.
void CheckLines(std::string_view text) {
    poicsv::Header header;
    poicsv::Header ours;
    const std::string written = poicsv::WrittenHeader();
    if (poicsv::ParseHeader(std::string_view(written).substr(0, written.size() - 1), ours) != 0) {
        std::abort();
    }
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            first = false;
            if (poicsv::ParseHeader(line, header) != poicsv::kHeaderOk) return;
            continue;
        }
        poicsv::Poi poi;
        if (!poicsv::ParseLine(line, header, poi)) continue;
        const std::string again = poicsv::FormatLine(poi);
        poicsv::Poi back;
        if (!poicsv::ParseLine(std::string_view(again).substr(0, again.size() - 1), ours, back) ||
            !SamePoi(poi, back)) {
            std::abort();
        }
    }
}

class Codes : public UserPoiManagerListener {
public:
    void OnImportDone(UserPoiManager&, int c) override { code = c; }
    int code = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckLines(std::string_view(reinterpret_cast<const char*>(data), size));

    static FuzzTexts texts;
    // Kept for the whole run and never destroyed: closing the database in
    // static destruction would outlive the files' own globals.
    static PoiCategories* catalogue = nullptr;
    static UserPoiManager* manager = nullptr;
    static Codes codes;
    if (manager == nullptr) {
        FuzzDeviceRoot();
        WritePoiDefinitions("\\poi_VIZ.def", {Sub(5, 51), Sub(5, 52), Sub(88, 881)});
        catalogue = new PoiCategories("\\poi_VIZ.txt", texts);
        platform::CreateDirectory("\\addins");
        manager = new UserPoiManager("\\addins", catalogue, nullptr);
        if (!manager->OpenDatabase()) std::abort();
        manager->AddListener(&codes);
    }
    // The import replaces the stored POIs only when it succeeded.
    const int before = manager->PoiCount();
    const int count = manager->ImportCsv(WriteFuzzFile("in.csv", data, size, "addins"), false);
    const bool replaced = codes.code == UserPoiManager::kDone ||
                          codes.code == UserPoiManager::kFull ||
                          codes.code == UserPoiManager::kLineRejected;
    if (manager->PoiCount() != (replaced ? count : before)) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    poicsv::Poi poi;
    poi.category = 5;
    poi.subcategory = 52;
    poi.brand = 7;
    poi.name = "Bar; \"100%\"";
    poi.address = "3;Springfield;Main Street;12b";
    poi.information = "line\r\nbreak";
    poi.x = -1234567;
    poi.y = 5000000;
    const std::string ours = poicsv::WrittenHeader() + poicsv::FormatLine(poi);
    return {ours,
            "\xEF\xBB\xBF# Trovika poi interchange format 6.0.0\r\n"
            "88;881;1;\"Cam\";\"\";\"50\";2100000;5200000\r\n5;51;1;\"a\";\"b\";\"c\";1;2\r\n",
            ours + "\n" + ours};
}
