#include "ui/DialogHost.h"

namespace {
DialogHost* g_current = nullptr;
}  // namespace

DialogHost* DialogHost::Current() { return g_current; }

void DialogHost::SetCurrent(DialogHost* host) { g_current = host; }
