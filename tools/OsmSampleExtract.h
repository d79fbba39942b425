// A small OpenStreetMap extract for tests and fuzzing, drawn by hand, and
// the same data as ".osm.pbf" through libosmium's writer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The extract as OSM XML (see the drawing in the .cpp): three roads (one
// one-way against its drawing, one a bridge with a limit), a forest with a
// hole, a building, a cafe and a suburb.
std::string SmallOsmExtract();

// OSM XML data as ".osm.pbf" bytes; empty when libosmium refuses the data.
std::string OsmXmlToPbf(const std::string& xml);

// The files of the map set the map compiler makes of SmallOsmExtract, by
// path inside the set ("eu/b1.ldf"); empty when it cannot be compiled. For
// fuzz seeds of the map readers.
std::map<std::string, std::vector<uint8_t>> CompiledSmallExtract();
