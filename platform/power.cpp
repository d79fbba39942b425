#include "platform/power.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

std::atomic<uint64_t> g_idleResets{0};

bool ReadWord(const std::string& path, std::string& out) {
    if (!ReadHostFile(path, out)) return false;
    out.resize(std::min(out.size(), out.find('\n')));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
        out.pop_back();
    }
    return true;
}

bool ReadInt(const std::string& path, int& out) {
    std::string word;
    if (!ReadWord(path, word) || word.empty()) return false;
    size_t used = 0;
    try {
        out = std::stoi(word, &used);
    } catch (...) {
        return false;
    }
    return used == word.size();
}

}  // namespace

bool ReadPowerStatusFrom(const std::string& folder, PowerStatus& out) {
    out = PowerStatus();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> supplies;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") supplies.push_back(folder + "/" + name);
    }
    closedir(dir);

    bool anything = false;
    bool sawMains = false, mainsOnline = false;
    bool sawBattery = false;
    int capacity = -1;
    std::string status;
    for (const std::string& supply : supplies) {
        std::string type;
        if (!ReadWord(supply + "/type", type)) continue;
        if (type == "Battery") {
            int present = 1;
            ReadInt(supply + "/present", present);
            if (present == 0 || sawBattery) continue;
            sawBattery = anything = true;
            int value = 0;
            if (ReadInt(supply + "/capacity", value) && value >= 0 && value <= 100)
                capacity = value;
            ReadWord(supply + "/status", status);
        } else if (type == "Mains" || type == "USB" || type == "UPS") {
            int online = 0;
            if (!ReadInt(supply + "/online", online)) continue;
            sawMains = anything = true;
            mainsOnline = mainsOnline || online == 1;
        }
    }
    if (!anything) return false;

    bool charging = status == "Charging";
    if (sawMains) {
        out.acLineStatus = mainsOnline ? 1 : 0;
    } else if (charging || status == "Full") {
        out.acLineStatus = 1;
    } else if (status == "Discharging") {
        out.acLineStatus = 0;
    }
    if (!sawBattery) {
        out.batteryFlag = 128;
        return true;
    }
    if (capacity >= 0) {
        out.lifePercent = static_cast<uint8_t>(capacity);
        uint8_t flag = 0;
        if (capacity > 66) {
            flag = 1;
        } else if (capacity < 5) {
            flag = 4;
        } else if (capacity < 33) {
            flag = 2;
        }
        if (charging) flag |= 8;
        out.batteryFlag = flag;
    } else if (charging) {
        out.batteryFlag = 8;
    }
    return true;
}

bool ReadPowerStatus(PowerStatus& out) {
    return ReadPowerStatusFrom("/sys/class/power_supply", out);
}

void ResetSystemIdleTimer() { ++g_idleResets; }

uint64_t IdleTimerResetCount() { return g_idleResets.load(); }

int SetBacklightPowerRequirement(uintptr_t& /*holder*/) { return 2; }

int ReleaseBacklightPowerRequirement(uintptr_t& /*holder*/) { return 2; }

}  // namespace platform
