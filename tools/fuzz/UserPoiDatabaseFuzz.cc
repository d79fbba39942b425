// Fuzz target of the user POI record file "poi.usr": whatever the bytes,
// opening, listing, searching, querying and making objects must neither
// crash nor read outside the file, and an opened file keeps every record it
// counted.
//
// Input: one selector byte, then either (even) 12 bytes for the live count,
// the appended count and the longest record, followed by the records, behind
// a header made right for them; or (odd) the whole file as it is.
// fuzz-max-len: 16384
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "search/UserPoiDatabase.h"
#include "search/UserPoiLayer.h"
#include "tools/UserPoiWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "u";

std::vector<uint8_t> WithHeader(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file = BuildUserPoiFile({});
    if (size < 12) return file;
    file.insert(file.end(), data + 12, data + size);
    for (int i = 0; i < 12; ++i) file[28 + i] = data[i];
    StoreLe32(file.data() + 24, static_cast<uint32_t>(file.size()));
    WriteTailSum(file.data(), UserPoiDatabase::kHeaderBytes);
    return file;
}

void Use(UserPoiLayer& layer, int64_t id) {
    std::unique_ptr<MapObject> object(layer.CreateObject(id));
    if (object == nullptr) return;
    std::string text;
    for (int column = 0; column <= 10; ++column) {
        object->GetIntAttribute(column);
        object->GetAttributeText(column, text);
    }
    delete object->GetGeometry();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t> file = data[0] % 2 == 0
                                          ? WithHeader(data + 1, size - 1)
                                          : std::vector<uint8_t>(data + 1, data + size);
    std::error_code ec;
    std::filesystem::remove_all(FuzzDeviceRoot() + "/" + kFolder, ec);
    const std::string path = WriteFuzzFile("poi.usr", file.data(), file.size(), kFolder);
    const std::string folder = path.substr(0, path.rfind('\\'));

    UserPoiLayer layer(false, folder, "poi");
    if (!layer.HasData()) return 0;
    UserPoiDatabase& db = layer.Database();
    std::vector<int64_t> ids(64);
    const int listed = db.ListIds(ids.data(), static_cast<int32_t>(ids.size()));
    for (int i = 0; i < listed; ++i) Use(layer, ids[static_cast<size_t>(i)]);
    std::vector<int64_t> near;
    const int found = layer.SearchNear(0, 0, data[0] >> 1, 0, "a", near, 16);
    for (int i = 0; i < found; ++i) Use(layer, near[static_cast<size_t>(i)]);
    ObjectIdList hits;
    const Rect all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    layer.Query(&all, &hits, nullptr, 0);
    for (int32_t i = 0; i < hits.Count() && i < 64; ++i) Use(layer, hits.IdAt(i));
    for (int64_t id : {int64_t{44}, int64_t{45}, static_cast<int64_t>(size)}) Use(layer, id);

    // An insert never loses what was listed before it. Write-through off
    // spares a flush to the disk per run.
    db.SetWriteThrough(false);
    if (listed >= 0 && db.Insert(1, 1, 1, 1, 1, "n", "a;b;c;d", "i") == 0) {
        std::vector<int64_t> after(65);
        const int again = db.ListIds(after.data(), static_cast<int32_t>(after.size()));
        if (again < listed) std::abort();
        for (int i = 0; i < listed; ++i) {
            if (after[static_cast<size_t>(i)] != ids[static_cast<size_t>(i)]) std::abort();
        }
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::vector<UserPoiFileRecord> records = {
        {1.5, 52.25, 5, 1010, 7, "Hello", "3;Springfield;Main Street;12b", "abc"},
        {2, 2, 5, 4526, 0, "Hi", "", "", true},
        {0.001, 0.002, 1, 1, 1, "alpha", ";c", "50"},
    };
    std::vector<std::string> seeds;
    for (size_t n = 0; n <= records.size(); ++n) {
        const std::vector<uint8_t> file =
            BuildUserPoiFile(std::vector<UserPoiFileRecord>(records.begin(), records.begin() + n));
        seeds.push_back("\x01" + FuzzBytes(file));
        // The same behind a header made from its counts.
        seeds.push_back(std::string(1, '\x0a') + FuzzBytes(file).substr(28, 12) +
                        FuzzBytes(file).substr(44));
    }
    return seeds;
}
