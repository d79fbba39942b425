// Made-up traffic for looking at the traffic display of a real map without
// traffic data: the traffic-jam layer over an engine whose event store jams
// the middle of every fourth road object (heavy on the left, upper medium on
// the right) and lists every fourth other one as carrying an event. For the
// render command's --traffic-demo; nothing is read or stored.
#pragma once

#include <memory>

class TrafficJamLayer;

// The layer, traffic shown.
std::unique_ptr<TrafficJamLayer> MakeDemoTrafficLayer();
