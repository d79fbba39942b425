#pragma once
// Termination requests from outside: a terminal's interrupt (SIGINT) or a
// SIGTERM asks the program to end as closing its window does, so that the
// modal loops are left in order and the settings are saved. A second request
// ends the process at once, with the signal's default action.
//
// The flag may be read from any thread; the handlers are installed once, by
// the program's entry point, before any other thread starts.

namespace platform {

// Installs the handlers of SIGINT and SIGTERM.
void InstallTerminationHandlers();

// Whether a termination request has arrived.
bool TerminationRequested();

// A file descriptor that becomes readable when a request arrives (for waits
// that poll); -1 before the handlers are installed.
int TerminationFd();

// Test hooks: make or forget a request without a signal.
void RequestTerminationForTests();
void ClearTerminationForTests();

}  // namespace platform
