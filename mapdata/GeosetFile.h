// The geoset of a map set ("geoset.map"): the map's largest scale and its
// layers in drawing order, each with its visibility, generalisation, zoom
// definitions and the style rules that pick a style per object kind and zoom.
// The file is plain or enciphered text of "key=value" lines in a fixed order.
#pragma once

#include <set>
#include <string>

class LayerTable;

// Reads the geoset at the UTF-8 device path into `geoset` (its maxZoom and
// appended layers). 1 when every layer record is complete and their number
// equals "LayerCount" (with a non-empty filter: the filter's size, and only
// layers named in it are kept); otherwise 0, and the table holds the records
// read so far. A damaged record is dropped and reading goes on with the next.
int ReadGeosetFile(const std::string& path, const std::set<std::string>& filter,
                   LayerTable& geoset);
