#pragma once

#include <cstdint>

#include "mapdata/StyleMappingTable.h"

// The filter of a layer query: the style-mapping rules that apply, by object
// kind, and a word. Map layers get the rules that apply at the query scale and
// the layer's category mask as the word; overlay layers get no rules and the
// view scale as the word.
class QueryFilter {
public:
    StyleRuleMap rules;
    int32_t word = 0;

    // Without rules: the word. Otherwise the kinds 0..31 that have at least one
    // rule, as bits, and-ed with the word. 0 means nothing is wanted.
    int32_t CategoryBits() const;
    // Without rules: the word. Otherwise the kinds 0..31 with a rule whose
    // category word has bit code set, and-ed with the word; a code outside
    // 0..31 has no bit.
    int32_t KindBitsForCategory(int32_t code) const;
};
