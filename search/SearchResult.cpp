/*
 * Compares the same fields as operator==, so results differing only in name or state count as
 * duplicates in a set.
 */
#include "search/SearchResult.h"

#include <tuple>

bool SearchResultLess::operator()(const SearchResult& a, const SearchResult& b) const {
    return std::tie(a.type, a.subId, a.id, a.areaId) < std::tie(b.type, b.subId, b.id, b.areaId);
}
