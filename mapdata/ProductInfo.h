// The product information of one area folder ("pr.inf"): format version,
// product type, code page, driving side, the countries covered, name, version
// and date of the map product.
#pragma once

#include <cstdint>
#include <set>
#include <string>

struct ProductInfo {
    int32_t fmtVersion = 0;     // 1 after every read
    int32_t typeIsOne = 0;      // 1 for product type 1, 0 for type 2
    int32_t codePage = 0;       // code page id of the product's texts
    int32_t normalization = 0;  // text normalisation flag, 0 or 1
    bool buildings = false;     // the product carries building data
    int32_t driveSide = 0;      // 0, 1 or 2
    bool countryField = false;
    std::set<int32_t> countries;
    int32_t speedLimit = 0;
    std::string map;     // product name
    std::string mapVer;  // product version text
    std::string date;    // empty when absent
};

// Fills `info` from "pr.inf" in the area folder; always 1. A missing file
// sets only fmtVersion (1). A file that breaks the format (version 1 with the
// sections "technical" and "info" and the required keys) keeps the values
// taken before the fault and gets the fallbacks fmtVersion 1, typeIsOne 1 and
// buildings true; the fault is reported on the "LIBMAP2" channel.
int ReadProductInfo(const std::string& folder, ProductInfo& info);
