// One line describing a map position for the destination and point-action
// dialogs (the road there with its address description and, close by, its
// names; else the built-up area around it), and two road lookups by id.
#pragma once

#include <cstdint>
#include <string>

class AddressDatabase;
class LabelDatabase;
class MapLayerSet;

// Roads closer than this many metres add their names to the description.
inline constexpr int32_t kRoadNameDistance = 50;

// (x, y) in degrees. The nearest road of "drogi_wszystkie" within 300 units
// gives its address description (through mapData) and, when nearer than
// kRoadNameDistance, ", " and each of its names (each part of a composite
// name); without a road the name of the built-up area of "background1"
// containing the position. The text may stay empty.
void DescribeMapPosition(std::string& text, MapLayerSet* layers, AddressDatabase* mapData,
                         LabelDatabase* labels, double x, double y);

// The routing id ("mescal_id") of the road with that id; 0 when it does not
// exist.
int32_t RoadMescalId(MapLayerSet* layers, int64_t roadId);

// The point of the road nearest to (x, y), all in map units: 1, or 0 when the
// road, its geometry or a line shape is missing.
int NearestPointOnRoad(MapLayerSet* layers, int64_t roadId, int32_t x, int32_t y, int32_t& qx,
                       int32_t& qy);
