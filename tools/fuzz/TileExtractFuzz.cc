// Fuzz target of trovika_tile_extract's read of its source: an
// OpenStreetMap extract of arbitrary bytes laid out as one tile or as two by
// two. Whatever the input, the extract is either written whole or refused
// with one error line and nothing written, no temporary file is left beside
// the target, and no file descriptor is kept.
//
// Input: one selector byte, then the source. Bit 0 names it ".osm.pbf" (1)
// or ".osm" (0), which picks libosmium's reader; bit 1 asks for two tiles a
// side (with a sea and joining roads) rather than one.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/OsmSampleExtract.h"
#include "tools/OsmTiledExtract.h"
#include "tools/fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

std::vector<std::string> FuzzSeeds() {
    const std::string xml = SmallOsmExtract();
    // Its ways before its nodes, as extracts joined by hand come.
    std::string waysFirst = xml;
    const size_t nodes = waysFirst.find(" <node");
    const size_t ways = waysFirst.find(" <way");
    const size_t relations = waysFirst.find(" <relation");
    const std::string wayLines = waysFirst.substr(ways, relations - ways);
    waysFirst.erase(ways, relations - ways);
    waysFirst.insert(nodes, wayLines);
    // A coast of two ways from the south edge of its box to the east edge,
    // which two tiles a side turn into a sea of each copy.
    std::string coast = xml;
    coast.insert(coast.find(" <way"),
                 " <node id=\"51\" version=\"1\" lat=\"43.6900\" lon=\"7.3950\"/>\n"
                 " <node id=\"52\" version=\"1\" lat=\"43.6950\" lon=\"7.4000\"/>\n"
                 " <node id=\"53\" version=\"1\" lat=\"43.6950\" lon=\"7.4300\"/>\n");
    coast.insert(coast.find(" <relation"),
                 " <way id=\"50\" version=\"1\"><nd ref=\"51\"/><nd ref=\"52\"/>"
                 "<tag k=\"natural\" v=\"coastline\"/></way>\n"
                 " <way id=\"51\" version=\"1\"><nd ref=\"52\"/><nd ref=\"53\"/>"
                 "<tag k=\"natural\" v=\"coastline\"/></way>\n");
    return {std::string(1, '\0') + xml,       std::string(1, '\3') + OsmXmlToPbf(xml),
            std::string(1, '\2') + waysFirst, std::string(1, '\1') + OsmXmlToPbf(waysFirst),
            std::string(1, '\2') + coast,     std::string(1, '\3') + OsmXmlToPbf(coast)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fs::path input =
        FuzzFile((data[0] & 1) != 0 ? "in.osm.pbf" : "in.osm", data + 1, size - 1);
    const fs::path target = FuzzFolder() / "out.osm.pbf";
    TiledExtractSummary summary;
    std::string error;
    const bool written = WriteTiledExtract(input.string(), target.string(),
                                           (data[0] & 2) != 0 ? 2 : 1, &summary, error);
    // A refusal says why in one line; a success leaves the target and
    // counts what it wrote.
    if (written != error.empty() || error.find('\n') != std::string::npos) std::abort();
    std::error_code ec;
    if (written != fs::exists(target, ec)) std::abort();
    if (written && summary.nodes == 0) std::abort();
    fs::remove(target, ec);
    fs::remove(input, ec);
    // Nothing else of the run stays behind.
    if (!fs::is_empty(FuzzFolder(), ec) || ec) std::abort();
    FuzzCheckDescriptors();
    return 0;
}
