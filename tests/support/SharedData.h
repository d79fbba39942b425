// The data committed with the sources: the Monaco OpenStreetMap extract in
// the folder "data" of the repository.
#pragma once

#include <filesystem>
#include <string>

#include "support/TestPaths.h"

// Host path of "data/monaco.osm.pbf"; empty when the sources lack it (the
// tests that need it skip).
inline const std::string& MonacoExtract() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        const fs::path file = fs::absolute(SourceDir()) / "data" / "monaco.osm.pbf";
        return fs::is_regular_file(file) ? file.string() : std::string();
    }();
    return path;
}
