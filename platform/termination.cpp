#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<int> g_requests{0};
// Written by the handler so that a poll wakes up; both ends non-blocking, so a
// full pipe never blocks the handler.
int g_pipe[2] = {-1, -1};

void OnTerminationSignal(int signo) {
    if (g_requests.fetch_add(1) > 0) {
        // The second request: the default action, at once.
        signal(signo, SIG_DFL);
        raise(signo);
        return;
    }
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = write(g_pipe[1], &byte, 1);
        (void)ignored;
    }
}

}  // namespace

void InstallTerminationHandlers() {
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa = {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait in progress returns and looks at the flag.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool TerminationRequested() { return g_requests.load() > 0; }

int TerminationFd() { return g_pipe[0]; }

void RequestTerminationForTests() { g_requests.store(1); }

void ClearTerminationForTests() { g_requests.store(0); }

}  // namespace platform
