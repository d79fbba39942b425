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

// The demo's car, nose to the north, round the origin: about 61 x 25 map
// units with its dark rim, 16 high. The vehicle marker draws a model at the
// map scale / 100 times its size in the 3D map, so that the car keeps about
// one size on the screen; the flat map frames it in its own image whatever
// its size. Its parts are plain-coloured boxes: rim, red body, dark glass,
// white roof.
ModelFileObject MakeCarObject();
