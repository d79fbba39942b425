// Preloaded into sanitizer runs only (tools/sanitize/run-suite.sh), never
// linked into the program. System libraries that the window and audio back
// ends open at run time (the Mesa driver under SDL's EGL, ALSA's plug-ins)
// keep allocations that stay reachable from their own globals. Once such a
// library is closed, LeakSanitizer sees those blocks unreferenced and reports
// them as leaks in an unnamed module, which no suppression can name. Keeping
// every library mapped until the process ends leaves those blocks reachable
// and the reports about our own code intact.

extern "C" int dlclose(void* /*handle*/) { return 0; }
