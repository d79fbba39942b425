// Writes POI definitions ("poi_VIZ.def", or a user copy "poi_VIZ.txt") from
// the caller's subcategories, one TAB-separated line each in the form the
// catalogue saves (names are not written: they come from text ids). Throws
// std::invalid_argument when the file cannot be written.
#pragma once

#include <string>
#include <vector>

#include "search/PoiCategories.h"

std::string PoiDefinitionText(const std::vector<PoiSubcategory>& subcategories);
void WritePoiDefinitions(const std::string& devicePath,
                         const std::vector<PoiSubcategory>& subcategories);
