/*
 * Keeps the style rules in one ordered set per object kind and answers which style draws an
 * object, joining each rule with the zoom range its category names in zoomTable.
 */
#include "mapdata/StyleMappingTable.h"

void StyleMappingTable::AddRule(int32_t kind, int32_t visCat, int32_t styleId, bool flagA,
                                bool flagB, bool flagC, int32_t categoryMask) {
    rules[kind].insert(StyleRule{visCat, styleId, flagA, flagB, flagC, categoryMask});
}

int32_t StyleMappingTable::FindStyle(int32_t kind, int32_t zoom, int32_t category) const {
    const uint32_t c = static_cast<uint32_t>(category) & 0xFFu;
    // A shift by 32 or more is undefined, so such categories get no bit; -1 becomes 255 here and
    // finds no style.
    const uint32_t bit = c < 32 ? 1u << c : 0u;
    auto set = rules.find(kind);
    if (set == rules.end() || bit == 0 || zoomTable == nullptr) return -1;
    int32_t result = -1;
    for (const StyleRule& rule : set->second) {
        if ((static_cast<uint32_t>(rule.categoryMask) & bit) == 0) continue;
        auto range = zoomTable->find(rule.visCat);
        // No early exit: a later matching rule overrides an earlier one.
        if (range != zoomTable->end() && range->second.Contains(zoom)) result = rule.styleId;
    }
    return result;
}
