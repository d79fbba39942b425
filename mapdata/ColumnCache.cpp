/*
 * Finds a column by name once and reuses its index while layer, schema and the name at that index
 * still match.
 */
#include "mapdata/ColumnCache.h"

#include "mapdata/AttributeSchema.h"
#include "mapdata/MapObjectSource.h"

int32_t ColumnCache::Get(MapObjectSource* layer) {
    AttributeSchema* schema = layer->GetSchema();
    if (layer != layer_ || schema != schema_ || !StillNamed(schema)) {
        layer_ = layer;
        schema_ = schema;
        index_ = schema != nullptr ? schema->FindColumn(column_) : -1;
    }
    return index_;
}

bool ColumnCache::StillNamed(const AttributeSchema* schema) const {
    if (schema == nullptr || index_ < 0) return false;
    // The range check must come first, as a new schema may have fewer columns.
    return index_ < schema->ColumnCount() && schema->GetColumn(index_)->name == column_;
}
