/*
 * Looks up the renderer's log channels once during static initialisation, so logging code just
 * reads a pointer.
 */
#include "maprender/RendererLogs.h"

#include "base/LogManager.h"

LogChannel* const ObjectTransformLog = LogManager::Instance().GetChannel("OBJ_TRANSF");
LogChannel* const MapViewLog = LogManager::Instance().GetChannel("MAP_VIEW");
LogChannel* const ObjectTransform3DLog = LogManager::Instance().GetChannel("OBJ_TRANSF_3D");
