/*
 * Fetches the auto-zoom's channel from the log manager during static initialisation.
 */
#include "navigation/AutoZoomLog.h"

#include "base/LogManager.h"

LogChannel* const AutoZoomerLog = LogManager::Instance().GetChannel("AUTO_ZOOMER");
