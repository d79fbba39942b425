/*
 * Keeps the current host pointer, without owning it, and paces modal loops with a fixed sleep.
 */
#include "ui/DialogHost.h"

#include "platform/clock.h"

namespace {
DialogHost* g_current = nullptr;
}  // namespace

DialogHost* DialogHost::Current() { return g_current; }

void DialogHost::SetCurrent(DialogHost* host) { g_current = host; }

void DialogHost::WaitForWork() { platform::CurrentClock().Sleep(kPassMs); }
