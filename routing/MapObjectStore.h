// The fixed map context of off-road routes: a coordinate system of 100000
// units per degree, an empty layer set over it and a map folder record
// that names the layer set, so that direct routes convert and measure
// without depending on whichever map is open. The folder's name is the
// map-reader value of the data keys; it names no folder, so the record
// keeps the default product information.
//
// One instance, built at its first use (a direct route; the start-up has
// none, and the folder record looks for a product file, which a start
// would otherwise pay for before its entry point) and never changed
// afterwards; any thread may ask for it and read it without a lock.
#pragma once

#include <memory>

class CoordinateSystem;
class MapFolder;
class MapLayerSet;

class MapObjectStore {
public:
    static MapObjectStore& Instance();

    // The layer set's coordinate system; null when it could not be made.
    const CoordinateSystem* GetCoordinateSystem() const;
    MapFolder* Product() const { return product_.get(); }

    MapObjectStore();
    ~MapObjectStore();
    MapObjectStore(const MapObjectStore&) = delete;
    MapObjectStore& operator=(const MapObjectStore&) = delete;

private:
    std::unique_ptr<MapLayerSet> layers_;  // owns the coordinate system
    std::unique_ptr<MapFolder> product_;
};
