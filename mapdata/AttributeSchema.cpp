/*
 * Holds columns in the order they were added, so a column's index is its insertion position.
 */
#include "mapdata/AttributeSchema.h"

AttributeColumns::AttributeColumns(int32_t capacity) {
    // A negative capacity cast to size_t would become huge and make reserve throw.
    if (capacity > 0) columns_.reserve(static_cast<size_t>(capacity));
}

int32_t AttributeColumns::FindColumn(std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

const AttributeColumn* AttributeColumns::GetColumn(int32_t index) const {
    if (index < 0 || index >= ColumnCount()) return nullptr;
    return &columns_[static_cast<size_t>(index)];
}

void AttributeColumns::AddColumn(int32_t type, std::string_view name) {
    columns_.push_back(AttributeColumn{type, std::string(name)});
}
