// Writes a geoset ("geoset.map") as plain text in the order its reader
// expects. Encipher the result with EncipherText for the enciphered form.
#pragma once

#include <string>

class LayerTable;

// Every layer of the table with all its keys ("FMVisible" always,
// "Generalization" when set); zoom definitions are the categories of the
// object zoom ranges (a category missing from the label ranges gets {0, 0});
// style mapping lines carry their three flags and the mask in hexadecimal.
std::string WriteGeosetText(const LayerTable& geoset, int32_t areaCode = 0);
