/*
 * Builds one process-wide layer set and a folder record that receives a raw pointer to it, then
 * answers coordinate-system requests through that folder.
 */
#include "routing/MapObjectStore.h"

#include "mapdata/CoordinateSystem.h"
#include "mapdata/DataKeyProvider.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapLayerSet.h"

namespace {

constexpr int32_t kUnitsPerDegree = 100000;

}  // namespace

MapObjectStore& MapObjectStore::Instance() {
    // The language runs this initialisation once even when several threads arrive together, and
    // later calls return the same object.
    static MapObjectStore store;
    return store;
}

MapObjectStore::MapObjectStore()
    : layers_(std::make_unique<MapLayerSet>(new UnitCoordinateSystem(kUnitsPerDegree))),
      product_(std::make_unique<MapFolder>(GetDataKeyProvider().MapReaderPassword(), 0,
                                           layers_.get())) {}

// The product goes first, then the layer set it names.
MapObjectStore::~MapObjectStore() {
    product_.reset();
    layers_.reset();
}

const CoordinateSystem* MapObjectStore::GetCoordinateSystem() const {
    return product_ != nullptr ? product_->GetCoordinateSystem() : nullptr;
}
