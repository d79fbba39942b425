/*
 * Formats subcategories as definition lines in the caller's order and writes the joined text to a
 * device path with a single call.
 */
#include "tools/PoiCategoryWriter.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "base/File.h"

std::string PoiDefinitionText(const std::vector<PoiSubcategory>& subcategories) {
    std::string text;
    for (const PoiSubcategory& s : subcategories) text += FormatPoiDefinitionLine(s) + "\n";
    return text;
}

void WritePoiDefinitions(const std::string& devicePath,
                         const std::vector<PoiSubcategory>& subcategories) {
    const std::string text = PoiDefinitionText(subcategories);
    File file;
    // A short write counts as failure just like a failed open; an empty list passes when Write
    // returns 0.
    if (file.Open(devicePath, File::kModeCreateAlways) != File::kOk ||
        file.Write(text.data(), int(text.size())) != int(text.size())) {
        throw std::invalid_argument("POI definitions: cannot write " + devicePath);
    }
}
