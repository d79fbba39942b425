// A car route between two points, by distance, from trovika_route beside
// Routino's routino-router (Debian's routino), the peer of the route
// benches: each run as a process of its own, started straight from the
// bench (no shell in between, whose own start would add the same few
// milliseconds to both sides), its wall time taken, and the route's length
// and the calculation's own time read from what it prints.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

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

// What the program `args[0]` (looked up on the PATH) printed on its
// standard output and error, run with `args` in the folder `dir` (the
// bench's own when empty); `wallMs` its time from start to end. A program
// that could not start or failed adds "\nexit STATUS" to its text.
inline std::string CaptureOutput(const std::vector<std::string>& args, const std::string& dir,
                                 double& wallMs) {
    std::string out;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "\nexit pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return "\nexit spawn";
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) out += "\nexit " + std::to_string(status);
    return out;
}

// `degrees` written with `decimals` places.
inline std::string Degrees(double degrees, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, degrees);
    return text;
}

// trovika_route (`tool`) on the map set: ok when it found the route.
inline RouteRun RunOurRoute(const std::filesystem::path& tool,
                            const std::filesystem::path& mapSet, const RouteEnds& ends) {
    RouteRun r;
    const int d = ends.decimals;
    const std::string out = CaptureOutput(
        {tool.string(), mapSet.string(), Degrees(ends.fromLon, d), Degrees(ends.fromLat, d),
         Degrees(ends.toLon, d), Degrees(ends.toLat, d), "distance"},
        "", r.wallMs);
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
    const int d = ends.decimals;
    const std::string out = CaptureOutput(
        {"routino-router", "--dir=.", "--profiles=/usr/share/routino/profiles.xml",
         "--transport=motorcar", "--shortest", "--output-text", "--logtime", "--loggable",
         "--lon1=" + Degrees(ends.fromLon, d), "--lat1=" + Degrees(ends.fromLat, d),
         "--lon2=" + Degrees(ends.toLon, d), "--lat2=" + Degrees(ends.toLat, d)},
        database.string(), r.wallMs);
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
