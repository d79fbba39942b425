// Writes "pr.inf" product information in the sectioned key/value form its
// reader checks: [technical] with the format and content keys, [info] with
// the product's name, version and date.
#pragma once

#include <string>

#include "mapdata/ProductInfo.h"

// typeIsOne 1 is written as type 1, 0 as type 2; "speedlimit" always; "date"
// when not empty.
std::string WriteProductInfoText(const ProductInfo& info);
