// The landmark models the map compiler and the demo device give a map set,
// and the demo's vehicle model: textured blocks made through the model file
// writer (ModelFileWriter.h), in its units (hundredths of a map unit).
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/Rect.h"
#include "tools/ModelFileWriter.h"

// The model of a building standing on `footprint` (map units): a block of
// the footprint's size and `height` map units with a narrower storey of a
// quarter of that on top, placed at the footprint's centre. North sizes are
// stretched by `northStretch`, as the 3D map stretches the ground.
ModelFileObject MakeLandmarkObject(const Rect& footprint, int32_t height, double northStretch);

// A car about 4.4 x 1.8 map units, nose to the north, round the origin: a
// body with a cabin on top, each side of both a car-coloured texture with
// dark windows on the cabin.
ModelFileObject MakeCarObject();
