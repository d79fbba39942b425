#include "tools/DemoDevice.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/NumberText.h"
#include "base/Path.h"
#include "base/RegKey.h"
#include "base/SettingsKeys.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/Rect.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tools/CompleteMapSet.h"
#include "tools/DeviceFile.h"
#include "tools/LandmarkModelWriter.h"
#include "tools/ModelFileWriter.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/PoiIconWriter.h"
#include "tools/SettingsFileWriter.h"
#include "tools/SkinKit.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kUnitsPerDegree = 100000;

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
// away from it, a style set per day and night mode (without names both
// modes take the first style set of the folder), and the smallest
// recalculation distance: the demo drive's detour takes the car only about
// 100 m from the route it follows, which the default distance would leave
// to chance.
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
        .Key(KeyName(S::Map, K::MapNightGeoset), kCompleteMapSetNightStyles)
        .Key(KeyName(S::Map, K::MapView3DBuildings), "1")
        .Key(KeyName(S::Map, K::MapShowCompass), "1")
        .Key(KeyName(S::Map, K::MapVehiclePath), kDemoCarModel);
    writer.Section(SettingsSectionName(S::Route))
        .Key(KeyName(S::Route, K::RecalculateDistance), "50");
    writer.Section(SettingsSectionName(S::MapState))
        .Key(KeyName(S::MapState, K::MapCenterX), Degrees(x))
        .Key(KeyName(S::MapState, K::MapCenterY), Degrees(y));
    return writer.Bytes(SettingsFileEncoding::kUtf8WithMark);
}

// What the compiled map set was made from: the extract's path, size and
// modification time, and the compiler's layout. Kept in the map-set folder,
// which the compiler replaces as a whole.
constexpr const char* kSourceStamp = "osm-source.txt";
constexpr int kCompilerLayout = 2;

std::string SourceStamp(const fs::path& extract) {
    std::error_code ec;
    const fs::path path = fs::absolute(extract, ec);
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return {};
    const auto time = fs::last_write_time(path, ec).time_since_epoch().count();
    if (ec) return {};
    return path.string() + "\n" + std::to_string(size) + "\n" + std::to_string(time) + "\n" +
           std::to_string(kCompilerLayout) + "\n";
}

std::string ReadSmallFile(const fs::path& path) {
    std::error_code ec;
    if (IsLink(path) || !fs::is_regular_file(path, ec) || fs::file_size(path, ec) > 4096) return {};
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    return text;
}

// Compiles the extract into the map-set folder unless the set there was made
// from the same extract.
bool CompileMapSet(const DemoDeviceOptions& options, const fs::path& folder, std::string& error) {
    const std::string stamp = SourceStamp(options.osmExtract);
    if (stamp.empty()) {
        error = options.osmExtract + ": cannot open the OpenStreetMap extract";
        return false;
    }
    if (!IsLink(folder) && ReadSmallFile(folder / kSourceStamp) == stamp) return true;
    OsmCompileOptions compile;
    compile.input = options.osmExtract;
    compile.target = folder.string();
    compile.productName = options.osmProductName;
    compile.landmarks = options.landmarks;
    if (!CompileOsmMap(compile, nullptr, error)) return false;
    FILE* f = std::fopen((folder / kSourceStamp).c_str(), "wb");
    bool written = f != nullptr && std::fwrite(stamp.data(), 1, stamp.size(), f) == stamp.size();
    if (f != nullptr && std::fclose(f) != 0) written = false;
    if (!written) error = "cannot write " + (folder / kSourceStamp).string();
    return written;
}

bool WriteDemoPoiDefinitions(std::string& error) {
    const std::string path = JoinPath(kDemoProgramFolder, "poi_VIZ.def");
    try {
        WritePoiDefinitions(path, OsmPoiDefinitions());
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

// The system's GPS intermediate driver of the demo device hands on gpsd's
// NMEA stream: its keys name "GPD1" (the port "GPD1:"). Other values in the
// store stay as they are.
bool WriteGpsDriverKeys() {
    RegKey machine("LMachine"), driver, multiplexer;
    return RegKey::CreatePath(machine, "System\\CurrentControlSet\\GPS Intermediate Driver",
                              driver) &&
           driver.SetDword("IsEnabled", 1) &&
           RegKey::CreatePath(driver, "Multiplexer", multiplexer) &&
           multiplexer.SetString("DriverInterface", "GPD1") &&
           platform::RegFlushKey(driver.Handle()) == 0;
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
    if (options.osmExtract.empty() && !ClearMapSet(mapSetFolder, error)) return false;
    if (!ClearPlace(programFolder / "default.opt", error)) return false;
    if (!ClearPlace(programFolder / "mm.rn", error)) return false;
    if (!options.osmExtract.empty() && !CompileMapSet(options, mapSetFolder, error)) return false;
    const fs::path skins = programFolder / "skins";
    if (!MakeRealFolder(skins, error) || !ClearPlace(skins / kKitSkinName, error) ||
        !ClearPlace(programFolder / kKitLanguageFile, error) ||
        !ClearPlace(programFolder / kKitSplashFile, error) ||
        !ClearPlace(programFolder / "poi_VIZ.def", error)) {
        return false;
    }

    RootScope scope(root.string());
    const std::string mapSet = JoinPath(kDemoProgramFolder, options.mapSetName);
    if (options.osmExtract.empty()) {
        CompleteMapSetOptions map;
        map.folder = mapSet;
        map.productName = kDemoMapProductName;
        map.town = true;
        if (!WriteCompleteMapSet(map)) {
            error = "cannot write the map set in " + mapSetFolder.string();
            return false;
        }
    }
    if (!WritePanelStyleFile(kDemoProgramFolder)) {
        error = "cannot write " + (programFolder / "mm.rn").string();
        return false;
    }
    // The start position is the middle of the first layer of the first area.
    ObjectContainer first;
    const Rect data =
        first.Open(JoinPath(JoinPath(mapSet, "eu"), "b1.ldf")) == 0 ? first.Bounds() : Rect{};
    if (data.IsEmpty()) {
        error = "the map set in " + mapSetFolder.string() + " has no data";
        return false;
    }
    if (!WriteKit(kDemoProgramFolder, error) || !WriteDemoPoiDefinitions(error)) return false;
    if (!WritePoiIcons(JoinPath(kDemoProgramFolder, "poi"))) {
        error = "cannot write the POI icons in " + (programFolder / "poi").string();
        return false;
    }
    const std::string settings = DefaultSettingsFile(data);
    if (!WriteDeviceText(JoinPath(kDemoProgramFolder, "default.opt"), settings)) {
        error = "cannot write " + (programFolder / "default.opt").string();
        return false;
    }
    if (!MakeRealFolder(programFolder / "cars", error) ||
        !ClearPlace(programFolder / "cars" / kDemoCarModel, error) ||
        !WriteDeviceFile(JoinPath(JoinPath(kDemoProgramFolder, "cars"), kDemoCarModel),
                         BuildModelFile({MakeCarObject()}))) {
        if (error.empty()) error = "cannot write the car model in " + programFolder.string();
        return false;
    }
    if (!WriteGpsDriverKeys()) {
        error = "cannot write the registry store in " + root.string();
        return false;
    }
    return true;
}
