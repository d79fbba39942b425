/*
 * Formats a ProductInfo as INI-style text with CRLF line ends, in a fixed key order, and returns
 * it without touching the disk.
 */
#include "tools/ProductInfoWriter.h"

#include "base/NumberText.h"

std::string WriteProductInfoText(const ProductInfo& info) {
    std::string countries;
    for (int32_t country : info.countries) {
        // The comma goes in before every number but the first: 44 and 49 give "44,49". An empty
        // list still writes the key, with nothing after the "=".
        if (!countries.empty()) countries += ',';
        countries += IntToString(country);
    }
    std::string out = "[technical]\r\n";
    out += "fmt_version=1\r\n";
    out += "type=" + std::string(info.typeIsOne != 0 ? "1" : "2") + "\r\n";
    out += "codepage=" + IntToString(info.codePage) + "\r\n";
    out += "normalization=" + IntToString(info.normalization) + "\r\n";
    out += "buildings=" + std::string(info.buildings ? "1" : "0") + "\r\n";
    out += "driveside=" + IntToString(info.driveSide) + "\r\n";
    out += "countryfield=" + std::string(info.countryField ? "1" : "0") + "\r\n";
    out += "countries=" + countries + "\r\n";
    out += "speedlimit=" + IntToString(info.speedLimit) + "\r\n";
    out += "[info]\r\n";
    // Texts are copied unescaped, so they must not hold line breaks.
    out += "map=" + info.map + "\r\n";
    out += "mapver=" + info.mapVer + "\r\n";
    if (!info.date.empty()) out += "date=" + info.date + "\r\n";
    return out;
}
