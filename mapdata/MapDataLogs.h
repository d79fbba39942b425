// The log channels of the map data engine, looked up before start-up so that
// the logging manager and these channels exist from the first line on.
#pragma once

class LogChannel;

extern LogChannel* const ReaderLog;      // "Reader": label database
extern LogChannel* const LabelCacheLog;  // "LCACHE": label cache
extern LogChannel* const LibMapLog;      // "LIBMAP2": map data engine
extern LogChannel* const LayersLog;      // "LAYERS": labels cache
