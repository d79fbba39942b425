#include "app/StandInServices.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/MemoryProfile.h"
#include "base/TimerQueue.h"
#include "base/TuneMemoryDivision.h"
#include "platform/window.h"
#include "ui/Dialog.h"

namespace {

std::string g_programHostPath;

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    std::string p = path;
    if (p.rfind("./", 0) == 0) p = p.substr(2);
    return std::string(cwd) + "/" + p;
}

std::string HostParent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

class NoTimer : public TimerClient {
public:
    void OnTimer() override {}
};

}  // namespace

const char* ServiceName(Service s) {
    switch (s) {
        case Service::SettingsStore:
            return "SettingsStore";
        case Service::SkinManager:
            return "SkinManager";
        case Service::FontCache:
            return "FontCache";
        case Service::FontEngine:
            return "FontEngine";
        case Service::ModelSet:
            return "ModelSet";
        case Service::MapManager:
            return "MapManager";
        case Service::GpsReceiver:
            return "GpsReceiver";
        case Service::GpsLogger:
            return "GpsLogger";
        case Service::NavigationController:
            return "NavigationController";
        case Service::VoiceGuide:
            return "VoiceGuide";
        case Service::PoiCategories:
            return "PoiCategories";
        case Service::Favourites:
            return "Favourites";
        case Service::DisplayControl:
            return "DisplayControl";
        case Service::PoiWarner:
            return "PoiWarner";
        case Service::UserPoiManager:
            return "UserPoiManager";
        case Service::TripComputer:
            return "TripComputer";
        case Service::LocationHistory:
            return "LocationHistory";
        case Service::PromoSplash:
            return "PromoSplash";
        case Service::RoadLookAhead:
            return "RoadLookAhead";
        case Service::TrafficInfoManager:
            return "TrafficInfoManager";
        case Service::RemoteServer:
            return "RemoteServer";
        case Service::StorageVolumes:
            return "StorageVolumes";
        case Service::DeviceProfiles:
            return "DeviceProfiles";
        case Service::PlaceSearchController:
            return "PlaceSearchController";
        case Service::PersonalSearchController:
            return "PersonalSearchController";
        case Service::MapSearch:
            return "MapSearch";
        case Service::SearchResultResolver:
            return "SearchResultResolver";
    }
    return "?";
}

void StandInServices::SetProgramHostPath(const std::string& argv0) {
    if (argv0.find('/') != std::string::npos) {
        g_programHostPath = Absolute(argv0);
        return;
    }
    // Found through PATH: the running executable.
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    g_programHostPath = n > 0 ? std::string(buf, size_t(n)) : Absolute(argv0);
}

std::string StandInServices::DeviceRoot() {
    if (const char* r = std::getenv("TROVIKA_ROOT"); r && *r) return Absolute(r);
    if (g_programHostPath.empty()) SetProgramHostPath("trovika4");
    return HostParent(HostParent(HostParent(g_programHostPath)));
}

std::string StandInServices::HostPathOf(const std::string& devicePath) {
    std::string host = DeviceRoot();
    for (char c : devicePath) host += c == '\\' ? '/' : c;
    return host;
}

void StandInServices::Delete(Service s) { live_.erase(s); }

std::string StandInServices::ProgramFilePath() {
    if (g_programHostPath.empty()) SetProgramHostPath("trovika4");
    const std::string root = DeviceRoot();
    std::string rel = g_programHostPath;
    if (rel.compare(0, root.size(), root) == 0 && rel.size() > root.size() &&
        rel[root.size()] == '/') {
        rel = rel.substr(root.size());
    } else {
        // A program outside the device root sees itself at the root.
        rel = "/" + rel.substr(rel.find_last_of('/') + 1);
    }
    for (char& c : rel) {
        if (c == '/') c = '\\';
    }
    return rel;
}

void StandInServices::TuneMemoryDivision() { ::TuneMemoryDivision(); }

MemoryProfile StandInServices::ComputeMemoryProfile() { return MemoryProfile::Compute(); }

bool StandInServices::WriteProgramPath(const std::string&) {
    // No registry store exists yet; the step's failure is ignored by design.
    return false;
}

bool StandInServices::PathExists(const std::string& path) {
    struct stat st {};
    return stat(HostPathOf(path).c_str(), &st) == 0;
}

void StandInServices::TerminateProcess(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

int StandInServices::ScreenWidth() {
    int w = 0, h = 0;
    platform::GetScreenSize(w, h);
    return w;
}

int StandInServices::ScreenHeight() {
    int w = 0, h = 0;
    platform::GetScreenSize(w, h);
    return h;
}

void StandInServices::GetDpi(int& x, int& y) {
    x = 96;
    y = 96;
}

bool StandInServices::ScanFonts(const std::string& folder) {
    // Usable faces need the font engine; until it exists a folder counts as
    // holding fonts when it has a "*.ttf" file.
    DIR* dir = opendir(HostPathOf(folder).c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ttf") == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

void StandInServices::HandleKey(uint32_t key, Dialog* top) {
    // No key bindings yet: every key goes to the dialog.
    if (top) top->OnKey(key);
}

Dialog* StandInServices::CreateSplash() { return new Dialog(); }

int StandInServices::RunMainView() {
    Dialog main;
    return main.DoModal();
}

Dialog* StandInServices::CreateStorageWaitDialog() { return new Dialog(); }

int StandInServices::ShowMessage(int text, int, int, int caption, int, bool) {
    // No UI texts yet: the ids stand for the texts.
    platform::ShowMessageBox("Trovika message " + std::to_string(caption),
                             "UI text " + std::to_string(text));
    return 0;
}

void StandInServices::ShowStartupError(const std::string& text, const std::string& caption) {
    platform::ShowMessageBox(caption, text);
}

std::string StandInServices::GetSetting(const std::string& key) {
    auto it = settings_.find(key);
    return it == settings_.end() ? "" : it->second;
}

TimerClient* StandInServices::DataUpdaterTimer() {
    static NoTimer timer;
    return &timer;
}
