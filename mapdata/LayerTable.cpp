/*
 * Appends entries that the table then owns, and answers lookups by range-checked index or by a
 * linear name search in which the earliest match wins.
 */
#include "mapdata/LayerTable.h"

bool LayerTable::Add(LayerInfo* entry) {
    if (entry == nullptr) return false;
    entries_.emplace_back(entry);
    return true;
}

LayerInfo* LayerTable::At(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

LayerInfo* LayerTable::FindByName(std::string_view layerName) const {
    for (const auto& entry : entries_) {
        if (entry->name == layerName) return entry.get();
    }
    return nullptr;
}
