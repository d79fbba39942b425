#include "search/WarningProvider.h"

void WarningProvider::Reset() {
    route_ = nullptr;
    roads_ = nullptr;
}

void WarningProvider::SetRoute(Route* route, RoadAttributeCache* roads) {
    route_ = route;
    roads_ = roads;
}

void WarningProvider::SetSources(MapLayerSet* layers, LabelDatabase* labels) {
    layers_ = layers;
    labels_ = labels;
}
