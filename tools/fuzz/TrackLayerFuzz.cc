// Fuzz target of the map's track layer: the input is a track log (".glog");
// its index is built over it when the reader accepts it, then a track layer
// is opened on the two, queried over everything and asked for the object of
// every block (joined and not) and of one block past the end, at two view
// tolerances. An object must be a polyline of at least 2 points; a damaged
// file gives no data or null objects.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "maprender/TrackLayer.h"
#include "platform/files.h"
#include "tools/GpsLogWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "tracks";
constexpr char kIndexFile[] = "index.log1";

void CheckObject(MapObject* made) {
    std::unique_ptr<MapObject> object(made);
    if (object == nullptr) return;
    std::unique_ptr<Geometry> g(object->GetGeometry());
    if (g == nullptr || g->Kind() != kGeometryPolyline || g->PointCount() < 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("track.glog", data, size, kFolder);
    platform::DeleteFile(WriteFuzzFile(kIndexFile, nullptr, 0, kFolder));
    uint32_t blocks = 0;
    {
        GpsLogFileReader log;
        if (log.Open(path)) {
            GpsLogIndex index(log);
            index.Build();
            blocks = log.BlockCount();
        }
    }
    TrackLayer layer(path);
    if (!layer.HasData()) {
        if (layer.CreateObject(0) != nullptr) std::abort();
        return 0;
    }
    ObjectIdList hits(-1);
    const Rect everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    layer.Query(&everything, &hits, nullptr, 0);
    for (int32_t tolerance : {0, 500}) {
        layer.SetViewParams(tolerance, tolerance, false, 0, 0, 0.0);
        for (uint32_t b = 0; b <= blocks && b < 512; ++b) {
            CheckObject(layer.CreateObject(b));
            CheckObject(layer.CreateObject(int64_t{1} << 32 | b));
        }
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < 130; ++i) {
        GpsLogRecord r;
        r.x = 7420000 + i * 37 - (i % 9) * 50;
        r.y = 43730000 + i * 11;
        records.push_back(r);
    }
    std::vector<std::string> seeds;
    for (const std::vector<uint8_t>& log :
         {BuildGpsLog(records), BuildGpsLog(records, 7, false), BuildGpsLog(records, 64),
          BuildGpsLog({records.begin(), records.begin() + 52})}) {
        seeds.push_back(FuzzBytes(log));
    }
    return seeds;
}
