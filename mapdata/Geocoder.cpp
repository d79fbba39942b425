/*
 * Keeps one process-wide factory in a function-local static, built on first use, so registering it
 * does not depend on static initialisation order.
 */
#include "mapdata/Geocoder.h"

#include <utility>

namespace {

GeocoderFactory& Factory() {
    static GeocoderFactory factory;
    return factory;
}

}  // namespace

GeocoderFactory SetGeocoderFactory(GeocoderFactory factory) {
    return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<Geocoder> CreateGeocoder(const MapFolderSet& folderSet, LabelDatabase* labels) {
    if (!Factory()) return nullptr;
    return Factory()(folderSet, labels);
}
