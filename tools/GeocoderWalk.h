// Walks a map set's geocoder files down the address levels as the address
// entry does: the towns of every area whose words begin with a text, the
// streets of the towns of one name, the house numbers of the streets of one
// name. Shared by the geocoding command and the demo drive.
//
// Single-threaded, like the geocoder it walks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mapdata/Geocoder.h"

class FileGeocoder;

// `names` holds one to three texts: the towns beginning with names[0]; the
// streets beginning with names[1] of the towns named exactly names[0]; the
// numbers beginning with names[2] of the streets named exactly names[1] in
// those towns. Each match goes to `found`, areas in ascending id. The
// geocoder must have its folders indexed; nothing is found otherwise.
void WalkAddresses(FileGeocoder& geocoder, const std::vector<std::string>& names,
                   const std::function<void(const GeocoderRecord&)>& found);
