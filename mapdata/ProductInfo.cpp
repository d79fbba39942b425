/*
 * Reads a product's pr.inf, checks it and fills a ProductInfo. ReadProductInfo loads the text,
 * then ProductParser tests the keys in a fixed order and returns the first fault as text. A file
 * that cannot be opened is accepted silently, while a damaged one leads to fallback values and a
 * warning; the answer is 1 either way.
 */
#include "mapdata/ProductInfo.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/FileStream.h"
#include "base/IniFile.h"
#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/NumberText.h"
#include "base/Path.h"

namespace {

constexpr const char* kRequiredSections[] = {"technical", "info"};
// All of these are checked for presence before most values are read, so an absent key is reported
// as missing and not as bad.
constexpr const char* kRequiredKeys[] = {
    "fmt_version", "type",         "codepage",  "normalization", "buildings",
    "driveside",   "countryfield", "countries", "map",           "mapver"};

class ProductParser {
public:
    ProductParser(const IniFile& ini, ProductInfo& info) : ini_(ini), info_(info) {}

    // Empty on success, otherwise what is wrong with the file.
    std::string Parse() {
        int32_t version = 0;
        // Tested before the sections and keys, so a file of another format is reported as that and
        // not as incomplete.
        if (!Number("fmt_version", version) || version != 1) return "unknown format version";
        for (const char* section : kRequiredSections) {
            const std::vector<std::string>& sections = ini_.Sections();
            if (std::find(sections.begin(), sections.end(), section) == sections.end()) {
                return std::string("missing section [") + section + "]";
            }
        }
        for (const char* key : kRequiredKeys) {
            if (ini_.Find(key) == nullptr) return std::string("missing key ") + key;
        }
        info_.fmtVersion = version;
        int32_t value = 0;
        if (!Number("type", value) || (value != 1 && value != 2)) return "bad type";
        // Type 1 is stored as 1 and type 2 as 0.
        info_.typeIsOne = value == 1 ? 1 : 0;
        // Can be read straight into the field, because Number writes only on success.
        if (!Number("codepage", info_.codePage)) return "bad codepage";
        if (!Number("normalization", value) || (value != 0 && value != 1)) {
            return "bad normalization";
        }
        info_.normalization = value;
        if (!Number("buildings", value) || (value != 0 && value != 1)) return "bad buildings";
        info_.buildings = value == 1;
        if (!Number("driveside", value) || value < 0 || value > 2) return "bad driveside";
        info_.driveSide = value;
        if (!Number("countryfield", value) || (value != 0 && value != 1)) {
            return "bad countryfield";
        }
        info_.countryField = value == 1;
        // "48,49" gives two countries. One unreadable piece rejects the file, though the countries
        // before it stay in the set.
        for (const std::string& piece : SplitString(ini_.GetValue("countries"), ",")) {
            bool ok = false;
            const int32_t country = ParseInt(piece, &ok);
            if (!ok) return "bad countries";
            info_.countries.insert(country);
        }
        if (info_.countries.empty()) return "no countries";
        info_.map = ini_.GetValue("map");
        info_.mapVer = ini_.GetValue("mapver");

        if (const IniEntry* date = ini_.Find("date")) info_.date = date->value;
        // Optional like the date, but zeroed first: a missing or unreadable limit ends as 0 and is
        // no fault, while a missing date leaves the field as the caller had it.
        info_.speedLimit = 0;
        if (ini_.Find("speedlimit") != nullptr) Number("speedlimit", info_.speedLimit);
        return {};
    }

private:
    // False for a missing key as well as for text that is no number; out is then untouched.
    bool Number(const char* key, int32_t& out) const {
        const IniEntry* entry = ini_.Find(key);
        if (entry == nullptr) return false;
        bool ok = false;
        const int32_t value = ParseInt(entry->value, &ok);
        if (!ok) return false;
        out = value;
        return true;
    }

    // Both are references, so the parser must not outlive them; ReadProductInfo uses it as a
    // temporary within one statement.
    const IniFile& ini_;
    ProductInfo& info_;
};

}  // namespace

int ReadProductInfo(const std::string& folder, ProductInfo& info) {
    const std::string path = JoinPath(folder, "pr.inf");
    FileStream file(path, false);
    if (!file.IsOpen()) {
        // Only the version is set here; the other fields keep what the caller put in.
        info.fmtVersion = 1;
        return 1;
    }
    IniFile ini(false);
    std::string fault;
    if (ini.Parse(file) != IniFile::kOk) {
        fault = "unreadable text";
    } else {
        fault = ProductParser(ini, info).Parse();
    }
    file.Close();
    if (!fault.empty()) {
        // Parsing may have stopped halfway, and these three override what it stored: with type 2
        // and a bad driveside, typeIsOne goes from 0 back to 1. Other fields keep the values read
        // before the fault.
        info.fmtVersion = 1;
        info.typeIsOne = 1;
        info.buildings = true;
        // The product stays usable with the fallbacks, but a damaged file
        // should not pass unnoticed.
        LogManager::Instance().GetChannel("LIBMAP2")->WriteAtLevel(
            kLogWarning, "Invalid product file " + path + ": " + fault);
    }
    return 1;
}
