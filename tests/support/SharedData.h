// The data shared beside the repository: the Monaco OpenStreetMap extract,
// found in a folder "shared/data" above the sources.
#pragma once

#include <filesystem>
#include <string>

#include "support/TestPaths.h"

// Host path of "monaco.osm.pbf"; empty when no folder above the sources has
// it (the tests that need it skip).
inline const std::string& MonacoExtract() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        for (fs::path dir = fs::absolute(SourceDir());; dir = dir.parent_path()) {
            const fs::path file = dir / "shared" / "data" / "monaco.osm.pbf";
            if (fs::is_regular_file(file)) return file.string();
            if (dir == dir.parent_path()) return std::string();
        }
    }();
    return path;
}
