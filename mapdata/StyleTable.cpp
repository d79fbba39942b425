/*
 * Looks styles up by id and stores new ones, with one shared default record of each kind standing
 * in for ids the table lacks.
 */
#include "mapdata/StyleTable.h"

const GeometryStyle& StyleTable::DefaultGeometryStyle() {
    static const GeometryStyle style;
    return style;
}

const LabelStyle& StyleTable::DefaultLabelStyle() {
    static const LabelStyle style;
    return style;
}

const GeometryStyle& StyleTable::GetStyle(int32_t id) const {
    auto it = styles_.find(id);
    return it == styles_.end() ? DefaultGeometryStyle() : it->second.geometry;
}

const LabelStyle& StyleTable::GetLabelStyle(int32_t id) const {
    auto it = styles_.find(id);
    return it == styles_.end() ? DefaultLabelStyle() : it->second.label;
}

bool StyleTable::AddStyle(int32_t id, const GeometryStyle& geometry, const LabelStyle& label) {
    // try_emplace leaves an existing entry untouched and reports false, so a repeated id keeps its
    // first style.
    return styles_.try_emplace(id, MapStyle{geometry, label}).second;
}
