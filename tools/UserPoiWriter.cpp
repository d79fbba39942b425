#include "tools/UserPoiWriter.h"

#include <algorithm>
#include <stdexcept>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/CoordinateSystem.h"
#include "search/UserPoiDatabase.h"

namespace {

constexpr int32_t kUnitsPerDegree = 100000;

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> BuildUserPoiFile(const std::vector<UserPoiFileRecord>& records) {
    const UnitCoordinateSystem units(kUnitsPerDegree);
    std::vector<uint8_t> out(UserPoiDatabase::kHeaderBytes, 0);
    uint32_t live = 0;
    uint32_t longest = 1;
    for (const UserPoiFileRecord& r : records) {
        for (const std::string* text : {&r.name, &r.address, &r.information}) {
            if (text->size() > 0xFFFF) throw std::invalid_argument("user POI text too long");
        }
        const auto length =
            static_cast<uint32_t>(UserPoiDatabase::kRecordHeadBytes + r.name.size() +
                                  r.address.size() + r.information.size());
        longest = std::max(longest, length);
        live += r.deleted ? 0 : 1;
        AppendLe32(out, length | (r.deleted ? UserPoiDatabase::kDeletedBits : 0));
        out.push_back(r.category);
        AppendLe16(out, r.subcategory);
        AppendLe32(out, static_cast<uint32_t>(r.brand));
        AppendLe32(out, static_cast<uint32_t>(units.ToUnits(r.longitude)));
        AppendLe32(out, static_cast<uint32_t>(units.ToUnits(r.latitude)));
        AppendLe16(out, static_cast<uint16_t>(r.name.size()));
        AppendLe16(out, static_cast<uint16_t>(r.address.size()));
        AppendLe16(out, static_cast<uint16_t>(r.information.size()));
        AppendText(out, r.name);
        AppendText(out, r.address);
        AppendText(out, r.information);
    }
    uint8_t* h = out.data();
    WriteContainerHeader(h, kUserPoiDataMagic, 0x60000);
    StoreLe32(h + 24, static_cast<uint32_t>(out.size()));
    StoreLe32(h + 28, live);
    StoreLe32(h + 32, static_cast<uint32_t>(records.size()));
    StoreLe32(h + 36, longest);
    WriteTailSum(h, UserPoiDatabase::kHeaderBytes);
    return out;
}

int WriteUserPoiDatabase(const std::string& folder, const std::string& name,
                         const std::vector<UserPoiFileRecord>& records, bool bulk) {
    const UnitCoordinateSystem units(kUnitsPerDegree);
    UserPoiDatabase db;
    db.SetFolder(folder);
    if (const int code = db.Open(true, name); code != 0) return code;
    db.SetCoordinateSystem(&units);
    if (bulk) db.SetWriteThrough(false);
    for (const UserPoiFileRecord& r : records) {
        const uint32_t offset = db.EndOfData();
        int code = db.Insert(r.longitude, r.latitude, r.category, r.subcategory, r.brand,
                             r.name.c_str(), r.address.c_str(), r.information.c_str());
        if (code == 0 && r.deleted) code = db.Delete(offset);
        if (code != 0) return code;
    }
    return bulk ? db.SetWriteThrough(true) : 0;
}
