// The flat and the perspective view of one w x h map screen at scale 200 over
// (7.42, 43.73), 100000 units per degree, each with the geometry transformer
// the map view gives it: what the map screen's overlays draw through.
#pragma once

#include <cstdint>

#include "mapdata/CoordinateSystem.h"
#include "maprender/ClippingTransformer.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/ViewTransform2D.h"
#include "maprender/ViewTransform3D.h"

struct MapViews {
    MapViews(int32_t width, int32_t height, int32_t tilt) : tilted(tilt, 0) {
        for (ViewTransform* v :
             {static_cast<ViewTransform*>(&flat), static_cast<ViewTransform*>(&tilted)}) {
            v->SetCoordinateSystem(&units);
            v->SetScreenSize(width, height);
            v->SetScale(200);
            v->SetCentre(7.42, 43.73);
        }
    }
    UnitCoordinateSystem units{100000};
    ViewTransform2D flat;
    ViewTransform3D tilted;
    FrameChunkPool pool{1 << 16, 4, nullptr};
    GeometryTransformer flatTransformer{&flat};
    ClippingTransformer tiltedTransformer{&tilted, &pool};
};
