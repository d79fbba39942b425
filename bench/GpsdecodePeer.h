// gpsd's gpsdecode (Debian gpsd-clients), the peer of the GPS sentence
// benchmarks: found on the PATH when installed, run over a file of NMEA
// sentences, its last position read from its JSON output.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The program's path; empty when it is not installed.
inline std::string FindGpsdecode() {
    const char* path = std::getenv("PATH");
    std::stringstream in(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(in, dir, ':');) {
        const std::string candidate = dir + "/gpsdecode";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Wall-clock seconds of one call.
template <typename F>
double SecondsOf(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs gpsdecode over the file and gives the last position it reported, in
// millionths of a degree; false when it failed or reported none.
inline bool GpsdecodeLastPosition(const std::string& program, const std::string& hostFile,
                                  double& latitude, double& longitude) {
    const std::string out = hostFile + ".json";
    const std::string cmd = "'" + program + "' <'" + hostFile + "' >'" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return false;
    std::stringstream json;
    json << std::ifstream(out).rdbuf();
    const std::string text = json.str();
    // The number after the last "key": of the output.
    const auto last = [&](const std::string& key) {
        const size_t at = text.rfind("\"" + key + "\":");
        return at == std::string::npos ? NAN
                                       : std::strtod(text.c_str() + at + key.size() + 3, nullptr);
    };
    latitude = last("lat") * 1e6;
    longitude = last("lon") * 1e6;
    return !std::isnan(latitude) && !std::isnan(longitude);
}

// Our degrees and minutes are single precision, as the device's are: within
// ten millionths (about a metre) of gpsdecode's doubles.
inline bool SamePosition(double latitude, double longitude, int32_t ourLatitude,
                         int32_t ourLongitude) {
    return std::fabs(latitude - ourLatitude) <= 10.0 && std::fabs(longitude - ourLongitude) <= 10.0;
}
