// The log channel of the POI warner and the POI searches, looked up before
// start-up.
#pragma once

class LogChannel;

extern LogChannel* const PoiDetectLog;  // "POI_DETECT"
