/*
 * Fetches the named log channels during static initialisation, whose order against other source
 * files C++ leaves unspecified.
 */
#include "mapdata/MapDataLogs.h"

#include "base/LogManager.h"

LogChannel* const ReaderLog = LogManager::Instance().GetChannel("Reader");
LogChannel* const LabelCacheLog = LogManager::Instance().GetChannel("LCACHE");
LogChannel* const LibMapLog = LogManager::Instance().GetChannel("LIBMAP2");
LogChannel* const LayersLog = LogManager::Instance().GetChannel("LAYERS");
