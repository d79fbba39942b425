// Runs measured as processes of their own, for the benches that put whole
// programs side by side: each run's exit, processor time (user and system,
// every thread) and peak memory (resident set) are its own, from wait4.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct Usage {
    bool ok = false;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Waits for `child` and takes its exit, processor time and peak memory.
inline Usage Reap(pid_t child) {
    Usage u;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return u;
    u.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    u.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    u.peakMiB = double(usage.ru_maxrss) / 1024;
    return u;
}

// `work` (returning whether it succeeded) in a child process: libosmium's
// thread pool, once started, does not survive the forks of later runs.
template <typename Work>
Usage InChild(Work work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(work() ? 0 : 1);
    return Reap(child);
}

// A program of its own, its output thrown away.
inline Usage Program(std::vector<std::string> args) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return Reap(child);
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
