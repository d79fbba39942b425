// The auto-zoom's log channel, looked up before start-up.
#pragma once

class LogChannel;

extern LogChannel* const AutoZoomerLog;  // "AUTO_ZOOMER"
