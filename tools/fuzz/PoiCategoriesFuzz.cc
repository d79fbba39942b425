// Fuzz target of the POI definition files: the input is "poi_VIZ.def"; the
// catalogue is loaded, looked through, saved as the user's copy and loaded
// again with it on top.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "search/PoiCategories.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// Every text id below 1000 has a text, so lines get past the name checks.
class FuzzTexts : public PoiTextSource {
public:
    std::string GetText(int32_t id) const override {
        return id > 0 && id < 1000 ? "t" + std::to_string(id) : std::string();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("poi_VIZ.def", data, size);
    const std::string userFile = "\\poi_VIZ.txt";
    platform::DeleteFile(userFile);
    FuzzTexts texts;
    PoiCategories catalogue(userFile, texts);
    for (int i = 0; i < catalogue.GetCategoryCount(); ++i) {
        const PoiCategory* category = catalogue.GetCategoryAt(i);
        for (int j = 0; j < category->GetSubcategoryCount(); ++j) {
            const PoiSubcategory* s = category->GetSubcategoryAt(j);
            catalogue.HasSpeedLimit(category->id, s->subcategoryId);
            catalogue.FindSubcategoryByName(s->subcategoryName);
        }
    }
    catalogue.Save();
    catalogue.Reload();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<PoiSubcategory> subcategories;
    for (int i = 1; i <= 6; ++i) {
        PoiSubcategory s;
        s.categoryId = i % 2 ? 23 : i;
        s.subcategoryId = i * 10;
        s.iconId = i;
        s.categoryTextId = 100 + i % 3;
        s.subcategoryTextId = 200 + i;
        s.value5 = 0.25f * float(i);
        s.visibility = i % 3;
        s.speedFlag = i % 2;
        subcategories.push_back(s);
    }
    const std::string text = PoiDefinitionText(subcategories);
    return {text, text.substr(0, text.size() / 2), "1\t2\t3\t4\t5\t6\t7\t8\r\n1\t2\n"};
}
