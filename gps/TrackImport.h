// Reads the points of a GPX 1.1 or KML 2.2 track file with Expat, fed in
// pieces of 100 bytes. GPX: the "lat" and "lon" attributes of each trkpt of
// the first track segment, appended as latitude then longitude. KML: every
// coordinate tuple "lon,lat[,alt]" of the coordinates elements, appended as
// longitude then latitude. Values are millionths of a degree, truncated
// toward zero; a point whose numbers cannot be read is skipped. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TrackFormat { Gpx = 0, Kml = 1 };

// 0; -1 when the file cannot be opened ("Failed to open file" is printed)
// or is not well-formed XML (the points found before the error remain).
int ImportTrackFile(const std::string& path, TrackFormat format, std::vector<int32_t>& points);
// The same over text in memory.
int ImportTrackText(const std::string& text, TrackFormat format, std::vector<int32_t>& points);
