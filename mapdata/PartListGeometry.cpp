/*
 * Keeps an ordered list of part geometries and frees the owned ones, either on removal or on
 * destruction; borrowed parts are merely forgotten.
 */
#include "mapdata/PartListGeometry.h"

PartListGeometry::~PartListGeometry() {
    for (const Part& part : parts_) {
        if (part.owned) Geometry::Free(part.geometry);
    }
}

const Geometry* PartListGeometry::PartAt(int32_t i) const {
    return i < 0 || i >= PartCount() ? nullptr : parts_[static_cast<size_t>(i)].geometry;
}

Geometry* PartListGeometry::MutablePartAt(int32_t i) {
    return i < 0 || i >= PartCount() ? nullptr : parts_[static_cast<size_t>(i)].geometry;
}

void PartListGeometry::RemovePart(int32_t i) {
    if (i < 0 || i >= PartCount()) return;
    // Copied before the erase, which invalidates references into the vector; later parts then move
    // down by one index.
    const Part part = parts_[static_cast<size_t>(i)];
    parts_.erase(parts_.begin() + i);
    if (part.owned) Geometry::Free(part.geometry);
}

void PartListGeometry::Add(Geometry* part, bool owned) { parts_.push_back({part, owned}); }
