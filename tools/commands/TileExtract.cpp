// trovika_tile_extract SOURCE TARGET [TILES]: writes TILES x TILES (default
// 10) copies of the OpenStreetMap extract SOURCE side by side as TARGET,
// joined by motorways and trunk roads into one road network (see
// tools/OsmTiledExtract.h): a large extract for measuring the map compiler.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <osmium/io/file.hpp>
#include <string>

#include "tools/CommandArguments.h"
#include "tools/OsmTiledExtract.h"

namespace {

// The target's name says what is written (.osm.pbf, .osm ...): a folder, or
// a name that says no form, is refused before the source is read.
bool CheckTarget(const std::string& target, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) {
        error = target + ": Is a directory";
        return false;
    }
    try {
        osmium::io::File{target}.check();
    } catch (const std::exception&) {
        error = target + ": names no OpenStreetMap form: end it in .osm.pbf or .osm";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = "usage: trovika_tile_extract SOURCE TARGET [TILES]\n";
    if (argc < 3 || argc > 4) {
        return RefuseArguments(
            argv[0], argc < 3 ? "SOURCE and TARGET are needed" : "too many arguments", usage);
    }
    int64_t tiles = 10;
    std::string error;
    if (!ReadOperand("SOURCE", argv[1], error) || !ReadOperand("TARGET", argv[2], error) ||
        (argc == 4 && !ReadWholeArgument("TILES", argv[3], 1, 26, tiles, error))) {
        return RefuseArguments(argv[0], error, usage);
    }
    if (!CheckInputFile(argv[1], error) ||
        !CheckOutputIsNotInput("TARGET", argv[2], "SOURCE", argv[1], error) ||
        !CheckTarget(argv[2], error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    TiledExtractSummary summary;
    if (!WriteTiledExtract(argv[1], argv[2], static_cast<int>(tiles), &summary, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%s: %d x %d tiles of %.4f x %.4f degrees, %llu nodes, %llu ways (%zu links), "
        "%llu relations (%llu seas), %.1f s\n",
        argv[2], summary.tiles, summary.tiles, summary.tileWidth, summary.tileHeight,
        static_cast<unsigned long long>(summary.nodes),
        static_cast<unsigned long long>(summary.ways), summary.links.size(),
        static_cast<unsigned long long>(summary.relations),
        static_cast<unsigned long long>(summary.seas), seconds);
    return 0;
}
