#include "tools/DemoDevice.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/NumberText.h"
#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "mapdata/Rect.h"
#include "platform/files.h"
#include "tools/CompleteMapSet.h"
#include "tools/DeviceFile.h"
#include "tools/SettingsFileWriter.h"
#include "tools/SkinKit.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kUnitsPerDegree = 100000;

// Puts the device root back however the layout ends.
class RootScope {
public:
    explicit RootScope(const std::string& root) : previous_(platform::SetDeviceRoot(root)) {}
    ~RootScope() { platform::SetDeviceRoot(previous_); }
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;

private:
    std::string previous_;
};

bool IsLink(const fs::path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

// Makes a folder on the way to what is written; a link in its place could
// lead outside the root and is refused.
bool MakeRealFolder(const fs::path& path, std::string& error) {
    std::error_code ec;
    if (IsLink(path)) {
        error = path.string() + " is a link; refusing to write through it";
        return false;
    }
    if (fs::is_directory(path, ec)) return true;
    if (!fs::create_directory(path, ec) || ec) {
        error = "cannot make " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Clears `path` for a new file or link: a file or link there is removed (a
// link itself, never what it points to); a folder is refused.
bool ClearPlace(const fs::path& path, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return true;
    if (fs::is_directory(status)) {
        error = path.string() + " is a folder";
        return false;
    }
    if (!fs::remove(path, ec) || ec) {
        error = "cannot remove " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool Link(const fs::path& target, const fs::path& link, std::string& error) {
    if (!ClearPlace(link, error)) return false;
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    if (ec) {
        error = "cannot link " + link.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool LinkFonts(const fs::path& fontFolder, const fs::path& programFolder, std::string& error) {
    std::vector<fs::path> fonts;
    std::error_code ec;
    for (fs::directory_iterator it(fontFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".ttf" && it->is_regular_file()) fonts.push_back(it->path());
    }
    if (fonts.empty()) {
        error = "no *.ttf fonts in " + fontFolder.string();
        return false;
    }
    std::sort(fonts.begin(), fonts.end());
    for (const fs::path& font : fonts) {
        if (!Link(font, programFolder / font.filename(), error)) return false;
    }
    return true;
}

// The map set is the tool's own product: any earlier one goes, so that a
// re-run leaves no file of an older layout behind. A link in its place, or
// inside it, is removed itself and not followed.
bool ClearMapSet(const fs::path& folder, std::string& error) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) {
        error = "cannot remove " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

const char* KeyName(int32_t section, int32_t key) {
    for (const SettingDefault* row = BuiltInSettingDefaults(); row->key != kNoSettingKey; ++row) {
        if (row->section == section && row->key == key) return row->name;
    }
    return "";
}

std::string Degrees(int32_t units) {
    return DoubleToString(static_cast<double>(units) / kUnitsPerDegree);
}

// The settings that the built-in defaults do not give the demo: the start
// position (last GPS fix and map centre) inside the demo map rather than far
// away from it, and a style set per day and night mode (without names both
// modes take the first style set of the folder).
std::string DefaultSettingsFile(const Rect& mapBounds) {
    const int32_t x = mapBounds.x0 + (mapBounds.x1 - mapBounds.x0) / 2;
    const int32_t y = mapBounds.y0 + (mapBounds.y1 - mapBounds.y0) / 2;
    namespace S = SettingSection;
    namespace K = SettingKey;
    SettingsFileWriter writer;
    writer.Section(SettingsSectionName(S::Gps))
        .Key(KeyName(S::Gps, K::GpsX), Degrees(x))
        .Key(KeyName(S::Gps, K::GpsY), Degrees(y));
    writer.Section(SettingsSectionName(S::Map))
        .Key(KeyName(S::Map, K::MapDayGeoset), kCompleteMapSetDayStyles)
        .Key(KeyName(S::Map, K::MapNightGeoset), kCompleteMapSetNightStyles);
    writer.Section(SettingsSectionName(S::MapState))
        .Key(KeyName(S::MapState, K::MapCenterX), Degrees(x))
        .Key(KeyName(S::MapState, K::MapCenterY), Degrees(y));
    return writer.Bytes(SettingsFileEncoding::kUtf8WithMark);
}

}  // namespace

bool LayOutDemoDevice(const DemoDeviceOptions& options, std::string& error) {
    error.clear();
    if (options.root.empty() || options.program.empty() || options.mapSetName.empty()) {
        error = "the device root, the program and the map set name are needed";
        return false;
    }
    if (options.mapSetName.find_first_of("/\\") != std::string::npos || options.mapSetName == "." ||
        options.mapSetName == "..") {
        error = "the map set name must be a plain folder name";
        return false;
    }
    std::error_code ec;
    const fs::path program = fs::absolute(options.program, ec);
    if (ec || !fs::is_regular_file(program, ec)) {
        error = "no program at " + options.program;
        return false;
    }
    const fs::path root = fs::absolute(options.root, ec);
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = "cannot make the device root " + options.root;
        return false;
    }

    const fs::path volume = root / "SDMMC";
    const fs::path programFolder = volume / "Trovika";
    const fs::path mapSetFolder = programFolder / options.mapSetName;
    if (!MakeRealFolder(volume, error) || !MakeRealFolder(programFolder, error)) return false;
    if (!Link(program, programFolder / kDemoProgramName, error)) return false;
    if (!LinkFonts(options.fontFolder, programFolder, error)) return false;
    if (!ClearMapSet(mapSetFolder, error)) return false;
    if (!ClearPlace(programFolder / "default.opt", error)) return false;
    if (!ClearPlace(programFolder / "mm.rn", error)) return false;
    const fs::path skins = programFolder / "skins";
    if (!MakeRealFolder(skins, error) || !ClearPlace(skins / kKitSkinName, error) ||
        !ClearPlace(programFolder / kKitLanguageFile, error) ||
        !ClearPlace(programFolder / kKitSplashFile, error)) {
        return false;
    }

    RootScope scope(root.string());
    CompleteMapSetOptions map;
    map.folder = JoinPath(kDemoProgramFolder, options.mapSetName);
    map.productName = kDemoMapProductName;
    std::vector<BuiltObject> objects;
    if (!WriteCompleteMapSet(map, &objects) || !WritePanelStyleFile(kDemoProgramFolder)) {
        error = "cannot write the map set in " + mapSetFolder.string();
        return false;
    }
    // The start position is the middle of the first layer of the first area.
    Rect data;
    bool found = false;
    for (const BuiltObject& object : objects) {
        if (object.folder != map.areas.front() || object.layer != 0) continue;
        if (found) {
            data.Union(object.bounds);
        } else {
            data = object.bounds;
            found = true;
        }
    }
    if (!found) {
        error = "the map set in " + mapSetFolder.string() + " has no data";
        return false;
    }
    if (!WriteKit(kDemoProgramFolder, error)) return false;
    const std::string settings = DefaultSettingsFile(data);
    if (!WriteDeviceText(JoinPath(kDemoProgramFolder, "default.opt"), settings)) {
        error = "cannot write " + (programFolder / "default.opt").string();
        return false;
    }
    return true;
}
