/*
 * Fetches the channel during static initialisation, so other files' initialisers may still see
 * null.
 */
#include "search/PoiDetectLog.h"

#include "base/LogManager.h"

LogChannel* const PoiDetectLog = LogManager::Instance().GetChannel("POI_DETECT");
