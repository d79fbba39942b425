// The address search provider over one map set's address database, and the
// composite provider that asks several providers in turn and merges their
// answers (the history of earlier choices first, the address search after
// it). UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/AddressDatabase.h"
#include "search/SearchResult.h"

// Searches the level below the context: towns of a country, streets of a
// town, house numbers of a street; any other context (or none) finds
// nothing. The typed text is searched as it is, so it must already be in
// the geocoder's normalised form. For towns and streets an empty text asks
// for the count only; for house numbers it lists every number.
class AddressSearchProvider : public SearchProvider {
public:
    // db is not owned and must outlive the provider.
    explicit AddressSearchProvider(AddressDatabase& db) : db_(&db) {}
    explicit AddressSearchProvider(std::unique_ptr<AddressDatabase> db)
        : db_(db.get()), owned_(std::move(db)) {}

    void Search(std::vector<SearchResult>& results, const std::string& text,
                const SearchResult* context, uint16_t& count, std::vector<uint32_t>* nextChars,
                int limit) override;
    // Choices are not remembered here.
    void Remember(const SearchResult&, const SearchResult*) override {}

    // The context of the last search that had one.
    const SearchResult& LastContext() const { return context_; }

private:
    AddressDatabase* db_;
    std::unique_ptr<AddressDatabase> owned_;
    SearchResult context_;
};

class CompositeSearchProvider : public SearchProvider {
public:
    CompositeSearchProvider() = default;
    // Children are asked in the order they were added.
    void Add(SearchProvider& child) { children_.push_back({&child, nullptr}); }
    void Add(std::unique_ptr<SearchProvider> child) {
        SearchProvider* p = child.get();
        children_.push_back({p, std::move(child)});
    }

    // Every child is asked with the same arguments (the last one that knows
    // a count sets it). A limited search stops as soon as the hits reach the
    // limit and the next characters, when asked for, are known: a first
    // child's hits then come back alone. Otherwise the hits of later children
    // follow those of earlier ones, each result once.
    void Search(std::vector<SearchResult>& results, const std::string& text,
                const SearchResult* context, uint16_t& count, std::vector<uint32_t>* nextChars,
                int limit) override;
    void Remember(const SearchResult& result, const SearchResult* parent) override;
    // The largest of the children's; -1 without children.
    int32_t GetMaxId() override;

private:
    struct Child {
        SearchProvider* provider;
        std::unique_ptr<SearchProvider> owned;
    };
    std::vector<Child> children_;
};
