#pragma once
// How long the program takes to start, as a diagnostic on standard error:
// with TROVIKA_STARTUP_TIMES=1 in the environment each milestone is written
// once, as "startup: WHAT at MS ms (CPU MS ms)": wall time counted from the
// process's start (the kernel's record of it, so the loading before main
// counts too; 10 ms steps), and the processor time that all the process's
// threads have used by then, which a busy machine disturbs less. Without it
// nothing is written and each call costs one test.
// Steps are written when noted; pictures when the next frame after the note
// reaches the screen ("WHAT on screen"), the first frame of all as "first
// frame on screen". Any thread.
// Each milestone line is followed by where the main thread's time went by
// then, "startup: main thread by WHAT: ran MS ms, queued MS ms, blocked MS
// ms": on a processor, ready but waiting for one (a busy machine's share),
// and neither (sleeping, or waiting for the X server, the disk or a lock).
// Between two milestones the blocked time is what overlapping could win
// back; the queued time is the machine's, not the program's.
// Then what the process holds in memory by then, "startup: memory by WHAT:
// anonymous KIB KiB, file KIB KiB, shared KIB KiB, peak KIB KiB": its own
// heap, pools, pictures and stacks; pages of the program and its
// libraries; shared segments such as the window's image of the screen; and
// the most it has held at once so far.

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Milliseconds since this process started; -1 when the system does not
// say.
int64_t ProcessAgeMs();
// Milliseconds of processor time (user and system, every thread) this
// process has used; -1 when the system does not say.
int64_t ProcessCpuMs();

// Where the main thread's time went since it started: on a processor, and
// ready to run but waiting for one; -1 each when the system does not say.
struct ThreadTimes {
    int64_t runMs = -1;
    int64_t queuedMs = -1;
};
ThreadTimes MainThreadTimes();

// The resident memory of the process, in KiB, by kind, and the most it has
// held so far; -1 each when the system does not say.
struct ResidentKiB {
    int64_t anonymous = -1;
    int64_t file = -1;
    int64_t shared = -1;
    int64_t peak = -1;
};
ResidentKiB ProcessResidentKiB();
// Those figures of a /proc/PID/status text ("RssAnon", "RssFile",
// "RssShmem", "VmHWM"); -1 for each one missing.
ResidentKiB ParseResidentKiB(const std::string& status);

// Whether milestones are written (read once from the environment).
bool StartupTimesOn();

// A step of the start-up, written at once the first time it is noted.
void NoteStartupStep(const char* what);
// A picture that the next presented frame shows, written then, the first
// time it is noted.
void NoteStartupPicture(const char* what);
// Called by the window each time a frame reaches the screen.
void NoteFramePresented();
// A length of time the start-up is set to take rather than spends working
// (the splash script's play time), written once as "startup: WHAT: MS ms".
void NoteStartupFigure(const char* what, int64_t ms);

// The bookkeeping behind those: each line ("startup: WHAT at MS ms (CPU MS
// ms)") goes to `write` once at most, stamped by `ageMs` and `cpuMs`, and
// is followed by the main thread's line when `mainThread` is given and
// knows its times, and by the memory line when `resident` is given and
// knows all its figures. Any thread.
class StartupMilestones {
public:
    StartupMilestones(std::function<void(const std::string&)> write, std::function<int64_t()> ageMs,
                      std::function<int64_t()> cpuMs,
                      std::function<ThreadTimes()> mainThread = nullptr,
                      std::function<ResidentKiB()> resident = nullptr)
        : write_(std::move(write)),
          ageMs_(std::move(ageMs)),
          cpuMs_(std::move(cpuMs)),
          mainThread_(std::move(mainThread)),
          resident_(std::move(resident)) {}

    void Step(const std::string& what);
    void Picture(const std::string& what);
    void FramePresented();
    void Figure(const std::string& what, int64_t ms);

private:
    void WriteOnce(const std::string& what);  // with the lock held

    std::function<void(const std::string&)> write_;
    std::function<int64_t()> ageMs_;
    std::function<int64_t()> cpuMs_;
    std::function<ThreadTimes()> mainThread_;
    std::function<ResidentKiB()> resident_;
    std::mutex lock_;
    std::set<std::string> written_;
    std::vector<std::string> pending_;  // for the next frame
    bool firstFrame_ = true;
};

}  // namespace platform
