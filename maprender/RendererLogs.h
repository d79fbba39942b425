// The log channels of the map renderer, looked up before start-up.
#pragma once

class LogChannel;

extern LogChannel* const ObjectTransformLog;    // "OBJ_TRANSF"
extern LogChannel* const MapViewLog;            // "MAP_VIEW"
extern LogChannel* const ObjectTransform3DLog;  // "OBJ_TRANSF_3D"
