/*
 * Reduces a query's style rules to a 32-bit mask of object kinds, limited by the filter's word.
 */
#include "mapdata/QueryFilter.h"

int32_t QueryFilter::CategoryBits() const {
    if (rules.empty()) return word;
    uint32_t bits = 0;
    for (const auto& [kind, set] : rules) {
        if (kind >= 0 && kind < 32 && !set.empty()) bits |= 1u << kind;
    }
    // Rules for kinds 1 and 3 give 10; with word 6 that leaves 2, kind 1 alone.
    return static_cast<int32_t>(bits & static_cast<uint32_t>(word));
}

int32_t QueryFilter::KindBitsForCategory(int32_t code) const {
    if (rules.empty()) return word;
    // Shifting by a negative count or by 32 or more is undefined, so such codes get a zero mask,
    // which matches no rule.
    const uint32_t m = code >= 0 && code < 32 ? 1u << code : 0u;
    uint32_t bits = 0;
    for (const auto& [kind, set] : rules) {
        if (kind < 0 || kind >= 32) continue;
        for (const StyleRule& rule : set) {
            if ((static_cast<uint32_t>(rule.categoryMask) & m) != 0) {
                bits |= 1u << kind;
                break;
            }
        }
    }
    return static_cast<int32_t>(bits & static_cast<uint32_t>(word));
}
