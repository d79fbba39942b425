/*
 * Answers destination searches, either from the address database or by merging several providers.
 * The address provider picks the index one level below the context's type, searches it and
 * converts the found objects into results. Each result carries the references that the next
 * level's filter needs, so a hit can be passed back as context. The composite asks its children in
 * order and keeps the first copy of equal results.
 */
#include "search/SearchProviders.h"

#include <algorithm>
#include <set>

namespace {

SearchResult FromObject(const GeoObject& object, int32_t type) {
    SearchResult r;
    r.type = type;
    // id and subId are what SetFilter receives when this result becomes the context of the next
    // search.
    r.id = object.childIndex;
    r.subId = object.id;
    r.parentId = object.parentId;
    r.areaId = object.refB;
    r.name = object.name;
    r.context = object.context;
    r.municipality = object.region;
    r.key = object.searchName;
    r.extra = object.level;
    r.x = object.longitude;
    r.y = object.latitude;
    return r;
}

// A limit of -1 is never reached, while 0 is reached before the first hit; other negative limits
// act like 0.
bool Reached(const std::vector<SearchResult>& results, int limit) {
    return limit != -1 && results.size() >= static_cast<size_t>(std::max(limit, 0));
}

}  // namespace

void AddressSearchProvider::Search(std::vector<SearchResult>& results, const std::string& text,
                                   const SearchResult* context, uint16_t& count,
                                   std::vector<uint32_t>* nextChars, int limit) {
    results.clear();
    // This return, like the one for contexts without a lower level, leaves count and nextChars as
    // the caller passed them.
    if (!context || context->type == kResultUnknown) return;
    context_ = *context;
    int32_t type = kResultUnknown;
    int level = 0;
    switch (context->type) {
        case kResultCountry:
            type = kResultTown;
            level = db_->SetFilter(1, 0, 0, true);
            break;
        case kResultTown:
            type = kResultStreet;
            level = db_->SetFilter(2, context->id, context->subId, true);
            break;
        case kResultStreet:
            type = kResultHouseNumber;
            level = db_->SetFilter(3, context->id, context->subId, true);
            break;
        default:
            return;
    }
    // A town without streets (or a street without numbers) has no index to
    // search; the level left from before must not answer for it.
    if (level != 0) {
        count = 0;
        if (nextChars) nextChars->clear();
        return;
    }
    const bool countOnly = text.empty() && type != kResultHouseNumber;
    uint32_t found = 0;
    std::vector<int32_t> ids;
    db_->SearchCounted(text, nextChars, found, ids, countOnly);
    // Limited to 16 bits: 70000 matches are reported as 65535, where a plain cast would give 4464.
    count = static_cast<uint16_t>(std::min<uint32_t>(found, 0xFFFF));
    for (int32_t id : ids) {
        // Checked before the object is read, so a limit of 1 loads one object although count still
        // covers all matches.
        if (Reached(results, limit)) break;
        GeoObject object;
        db_->GetObject(object, id);
        results.push_back(FromObject(object, type));
    }
}

void CompositeSearchProvider::Search(std::vector<SearchResult>& results, const std::string& text,
                                     const SearchResult* context, uint16_t& count,
                                     std::vector<uint32_t>* nextChars, int limit) {
    results.clear();
    std::set<SearchResult, SearchResultLess> seen;
    // Enough hits alone do not settle a search that wants next characters; while those are empty,
    // later children are still asked.
    const auto settled = [&](const std::vector<SearchResult>& hits) {
        return Reached(hits, limit) && (!nextChars || !nextChars->empty());
    };
    std::vector<SearchResult> hits;
    for (size_t i = 0; i < children_.size(); ++i) {
        // hits is reused for each child, which relies on providers replacing the content as their
        // interface requires.
        children_[i].provider->Search(hits, text, context, count, nextChars, limit);
        if (i == 0 && settled(hits)) {
            results = std::move(hits);
            return;
        }
        for (SearchResult& hit : hits) {
            // Equality here means type, subId, id and areaId, so a later child's hit with another
            // name is still dropped.
            if (!seen.insert(hit).second) continue;
            results.push_back(std::move(hit));
            // With limit 1 and next characters known only from the second child, its first new hit
            // makes two results before this returns.
            if (settled(results)) return;
        }
    }
}

void CompositeSearchProvider::Remember(const SearchResult& result, const SearchResult* parent) {
    for (Child& child : children_) child.provider->Remember(result, parent);
}

int32_t CompositeSearchProvider::GetMaxId() {
    int32_t most = -1;
    for (Child& child : children_) most = std::max(most, child.provider->GetMaxId());
    return most;
}
