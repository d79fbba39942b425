// A car route between two points, by distance, from trovika_route beside
// Routino's routino-router (Debian's routino), the peer of the route
// benches: each run as a process of its own, its wall time taken, and the
// route's length and the calculation's own time read from what it prints.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct RouteRun {
    bool ok = false;
    double stepsMs = 0;  // the calculation as the process timed it
    double wallMs = 0;   // the whole process
    double lengthM = 0;
};

// The two ends in degrees, written with `decimals` places.
struct RouteEnds {
    double fromLon = 0, fromLat = 0, toLon = 0, toLat = 0;
    int decimals = 6;
};

// What the shell command printed; `wallMs` its time. A failed command's
// text ends in "\nexit STATUS".
inline std::string CaptureOutput(const std::string& command, double& wallMs) {
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) out += "\nexit " + std::to_string(status);
    return out;
}

// The ends in `format`, four "%.*f" in the order lon, lat, lon, lat.
inline std::string FormatEnds(const RouteEnds& e, const char* format) {
    char text[256];
    std::snprintf(text, sizeof text, format, e.decimals, e.fromLon, e.decimals, e.fromLat,
                  e.decimals, e.toLon, e.decimals, e.toLat);
    return text;
}

// trovika_route (`tool`) on the map set: ok when it found the route.
inline RouteRun RunOurRoute(const std::filesystem::path& tool,
                            const std::filesystem::path& mapSet, const RouteEnds& ends) {
    RouteRun r;
    const std::string out =
        CaptureOutput("'" + tool.string() + "' '" + mapSet.string() + "' " +
                          FormatEnds(ends, "%.*f %.*f %.*f %.*f") + " distance 2>&1",
                      r.wallMs);
    const size_t time = out.find("\ntime ");
    const size_t length = out.find("\nlength ");
    r.ok = out.find("status 2") != std::string::npos && time != std::string::npos &&
           length != std::string::npos;
    if (r.ok) {
        r.stepsMs = std::atof(out.c_str() + time + 6);
        r.lengthM = std::atof(out.c_str() + length + 8);
    }
    return r;
}

// routino-router on the planetsplitter database in `database`: the steps'
// time sums the durations --logtime prints for the steps that find the
// closest points and the route ("[  0:00.006906] Found ..."). The route's
// text goes to shortest.txt in the folder it runs in (with the text on
// standard output Routino prints no step times); ok when it gives a length.
inline RouteRun RunRoutinoRoute(const std::filesystem::path& database, const RouteEnds& ends) {
    RouteRun r;
    const std::filesystem::path text = database / "shortest.txt";
    std::error_code ec;
    std::filesystem::remove(text, ec);
    const std::string out = CaptureOutput(
        "cd '" + database.string() +
            "' && routino-router --dir=. "
            "--profiles=/usr/share/routino/profiles.xml --transport=motorcar --shortest "
            "--output-text --logtime --loggable " +
            FormatEnds(ends, "--lon1=%.*f --lat1=%.*f --lon2=%.*f --lat2=%.*f") + " 2>&1",
        r.wallMs);
    for (size_t at = out.find("] Found "); at != std::string::npos;
         at = out.find("] Found ", at + 1)) {
        const size_t open = out.rfind('[', at);
        int minutes = 0;
        double seconds = 0;
        if (open != std::string::npos &&
            std::sscanf(out.c_str() + open, "[ %d:%lf]", &minutes, &seconds) == 2) {
            r.stepsMs += (minutes * 60 + seconds) * 1000.0;
        }
    }
    // The last point's "Total Distance" column: "  1.8 km".
    std::string route;
    if (FILE* file = std::fopen(text.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) route.append(buffer, n);
        std::fclose(file);
    }
    const size_t last = route.rfind("Waypt#2");
    if (last != std::string::npos) {
        const size_t line = route.rfind('\n', last) + 1;
        double lat = 0, lon = 0, sectionKm = 0, sectionMin = 0, totalKm = 0;
        if (std::sscanf(route.c_str() + line, "%lf %lf %lf km %lf min %lf km", &lat, &lon,
                        &sectionKm, &sectionMin, &totalKm) == 5) {
            r.lengthM = totalKm * 1000.0;
        }
    }
    r.ok = r.lengthM > 0;
    return r;
}
