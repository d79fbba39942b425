/*
 * Gathers start-up timings and memory figures from the kernel and writes them to standard error.
 * The Note functions test the environment switch first, then pass on to one process-wide
 * StartupMilestones, which is built on first use from the clock and memory readers here. Steps are
 * written at once, while pictures wait in a list until the next presented frame. One lock guards
 * that list, the set of lines already written and the first-frame flag, so notes may come from
 * several threads.
 */
#include "platform/startuptimes.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

StartupMilestones& Milestones() {
    // Never destroyed: frames may still be presented during static destruction.
    static StartupMilestones* const milestones = new StartupMilestones(
        [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        },
        ProcessAgeMs, ProcessCpuMs, MainThreadTimes, ProcessResidentKiB);
    return *milestones;
}

}  // namespace

int64_t ProcessAgeMs() {
    // Field 22 of /proc/self/stat is the start in clock ticks since boot;
    // the command name (field 2) may hold blanks and brackets, so fields
    // are counted from its last ')'.
    std::string stat;
    ReadHostFile("/proc/self/stat", stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    const char* p = stat.c_str() + close + 1;
    // Starts on the blank before field 3 and moves one blank further each pass, so after 19 passes
    // p stands on the blank before field 22.
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p + 1, ' ');
        if (p == nullptr) return -1;
    }
    char* end = nullptr;
    const unsigned long long startTicks = std::strtoull(p + 1, &end, 10);
    const long hz = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (end == p + 1 || hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const int64_t nowMs = int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    // Multiplied before dividing to keep the ticks' precision: at 100 ticks a second, 12345 ticks
    // give 123450 ms, and a clock of 125000 ms then makes an age of 1550 ms. CLOCK_BOOTTIME is
    // needed because the start ticks also count time spent suspended.
    return nowMs - static_cast<int64_t>(startTicks * 1000 / static_cast<unsigned long long>(hz));
}

int64_t ProcessCpuMs() {
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return -1;
    return int64_t{used.tv_sec} * 1000 + used.tv_nsec / 1000000;
}

ThreadTimes MainThreadTimes() {
    // The main thread's task carries the process's id; its schedstat holds
    // nanoseconds on a processor, then nanoseconds ready on a run queue.
    std::string stat;
    ReadHostFile("/proc/self/task/" + std::to_string(getpid()) + "/schedstat", stat);
    unsigned long long runNs = 0, queuedNs = 0;
    // Unless both numbers are read, the -1 defaults go back and WriteOnce leaves out the main
    // thread's line.
    if (std::sscanf(stat.c_str(), "%llu %llu", &runNs, &queuedNs) != 2) return {};
    return {static_cast<int64_t>(runNs / 1000000), static_cast<int64_t>(queuedNs / 1000000)};
}

ResidentKiB ParseResidentKiB(const std::string& status) {
    // Each figure is a line "Key:<blanks>N kB".
    const auto kib = [&status](const std::string& key) -> int64_t {
        // The key must open the text or follow a line break, so that it cannot match the tail of a
        // longer key.
        size_t at = status.rfind(key + ":", 0) == 0 ? 0 : status.find("\n" + key + ":");
        if (at == std::string::npos) return -1;
        at = status.find(':', at) + 1;
        long long value = -1;
        return std::sscanf(status.c_str() + at, "%lld kB", &value) == 1 ? value : -1;
    };
    // The order must follow the fields of ResidentKiB.
    return {kib("RssAnon"), kib("RssFile"), kib("RssShmem"), kib("VmHWM")};
}

ResidentKiB ProcessResidentKiB() {
    std::string status;
    if (!ReadHostFile("/proc/self/status", status)) return {};
    return ParseResidentKiB(status);
}

bool StartupTimesOn() {
    static const bool on = [] {
        const char* v = std::getenv("TROVIKA_STARTUP_TIMES");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return on;
}

void NoteStartupStep(const char* what) {
    if (StartupTimesOn()) Milestones().Step(what);
}

void NoteStartupPicture(const char* what) {
    if (StartupTimesOn()) Milestones().Picture(what);
}

void NoteFramePresented() {
    if (StartupTimesOn()) Milestones().FramePresented();
}

void NoteStartupFigure(const char* what, int64_t ms) {
    if (StartupTimesOn()) Milestones().Figure(what, ms);
}

// Runs the given functions under a lock that is not recursive, so none of them may call back into
// this object.
void StartupMilestones::WriteOnce(const std::string& what) {
    if (!written_.insert(what).second) return;
    const int64_t age = ageMs_();
    // The same age serves this line and the blocked time below: at 500 ms with 320 run and 30
    // queued, 150 ms were blocked.
    write_("startup: " + what + " at " + std::to_string(age) + " ms (CPU " +
           std::to_string(cpuMs_()) + " ms)");
    const ThreadTimes main = mainThread_ ? mainThread_() : ThreadTimes{};
    if (age >= 0 && main.runMs >= 0 && main.queuedMs >= 0) {
        // The age counts in the kernel's 10 ms ticks from the process's
        // start: the blocked time may read up to 10 ms low (below 0 early
        // on), but its growth between two milestones is exact.
        const int64_t blocked = age - main.runMs - main.queuedMs;
        write_("startup: main thread by " + what + ": ran " + std::to_string(main.runMs) +
               " ms, queued " + std::to_string(main.queuedMs) + " ms, blocked " +
               std::to_string(blocked) + " ms");
    }
    if (!resident_) return;
    const ResidentKiB held = resident_();
    // One missing figure drops the whole memory line.
    if (held.anonymous < 0 || held.file < 0 || held.shared < 0 || held.peak < 0) return;
    write_("startup: memory by " + what + ": anonymous " + std::to_string(held.anonymous) +
           " KiB, file " + std::to_string(held.file) + " KiB, shared " +
           std::to_string(held.shared) + " KiB, peak " + std::to_string(held.peak) + " KiB");
}

void StartupMilestones::Step(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock_);
    WriteOnce(what);
}

void StartupMilestones::Picture(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::string line = what + " on screen";
    // A picture noted again before the next frame is not queued twice.
    if (written_.count(line) == 0 &&
        std::find(pending_.begin(), pending_.end(), line) == pending_.end()) {
        pending_.push_back(line);
    }
}

void StartupMilestones::FramePresented() {
    std::lock_guard<std::mutex> hold(lock_);
    // Comes before the pending pictures, so the first frame's line precedes theirs.
    if (firstFrame_) WriteOnce("first frame on screen");
    firstFrame_ = false;
    for (const std::string& line : pending_) WriteOnce(line);
    pending_.clear();
}

void StartupMilestones::Figure(const std::string& what, int64_t ms) {
    std::lock_guard<std::mutex> hold(lock_);
    // The length is part of the remembered text, so the same name with another length gets a line
    // of its own.
    const std::string line = what + ": " + std::to_string(ms) + " ms";
    if (!written_.insert(line).second) return;
    write_("startup: " + line);
}

}  // namespace platform
