// Fuzz target of the map compiler: an OpenStreetMap extract of arbitrary
// bytes compiled into a map set in a temporary folder. Whatever the input,
// the compiler either writes a whole set or reports one error line and
// leaves nothing behind, and it keeps no file descriptor.
//
// Input: one selector byte, then the file. Bit 0 names the file ".osm.pbf"
// (1) or ".osm" (0), which picks libosmium's reader.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/OsmMapCompiler.h"
#include "tools/OsmSampleExtract.h"
#include "tools/fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

std::vector<std::string> FuzzSeeds() {
    const std::string xml = SmallOsmExtract();
    // With a turn ban, a ban without its "to" way, a ring road and a way of
    // one node for the routing graph.
    std::string roads = xml;
    roads.insert(
        roads.rfind("</osm>"),
        " <way id=\"90\" version=\"1\"><nd ref=\"2\"/><nd ref=\"6\"/><nd ref=\"7\"/>"
        "<nd ref=\"2\"/><tag k=\"highway\" v=\"tertiary\"/></way>\n"
        " <way id=\"91\" version=\"1\"><nd ref=\"3\"/><tag k=\"highway\" v=\"road\"/></way>\n"
        " <relation id=\"92\" version=\"1\"><member type=\"way\" ref=\"10\" role=\"from\"/>"
        "<member type=\"node\" ref=\"2\" role=\"via\"/><member type=\"way\" ref=\"90\" "
        "role=\"to\"/><tag k=\"type\" v=\"restriction\"/><tag k=\"restriction\" "
        "v=\"no_left_turn\"/></relation>\n"
        " <relation id=\"93\" version=\"1\"><member type=\"way\" ref=\"10\" role=\"from\"/>"
        "<member type=\"node\" ref=\"2\" role=\"via\"/><tag k=\"type\" v=\"restriction\"/>"
        "<tag k=\"restriction\" v=\"only_straight_on\"/></relation>\n");
    return {std::string(1, '\0') + xml, std::string(1, '\1') + OsmXmlToPbf(xml),
            std::string(1, '\0') + roads};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fs::path input =
        FuzzFile((data[0] & 1) != 0 ? "in.osm.pbf" : "in.osm", data + 1, size - 1);
    const fs::path target = FuzzFolder() / "map";
    OsmCompileOptions options;
    options.input = input.string();
    options.target = target.string();
    OsmCompileResult result;
    std::string error;
    const bool compiled = CompileOsmMap(options, &result, error);
    // A failure says why in one line; a success leaves a set with its layer
    // list and reports what it wrote.
    if (compiled != error.empty() || error.find('\n') != std::string::npos) std::abort();
    std::error_code ec;
    if (compiled != fs::exists(target / "layer_config.ini", ec)) std::abort();
    if (compiled && result.objects.empty()) std::abort();
    fs::remove_all(target, ec);
    FuzzCheckDescriptors();
    return 0;
}
