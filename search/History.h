// The histories of earlier choices of the destination search, which the
// address search asks first while typing: a History is a short list of
// remembered results, newest first; a HistoryPool keeps one main History of
// towns and one History of streets per chosen town, forgetting the towns
// least recently used. Both are search providers and both are saved as text
// ("hpool.txt" holds a pool, "phpool.txt" a history).
//
// The text forms begin with the bytes EF BB BF 02 and separate their fields
// by single characters without escaping ("#" fields of an entry, "@" parts
// of a key, "$" entries of a history, "%" parts of a pool). A result whose
// texts hold one of those four characters (or a zero byte, where the loader
// ends a file's text) could not be read back, and one unreadable entry would
// lose the whole file at the next start: such results are left out when
// writing, as are entries past the size limit, so that every written text
// reads back. Readers collect messages in an error list
// and the loaders treat any message as failure. UI thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/SearchResult.h"

using ErrorList = std::vector<std::string>;

inline constexpr char kHistorySignature[] = "\xEF\xBB\xBF\x02";
inline constexpr size_t kHistorySignatureBytes = 4;
// The longest text a history or pool writes (the loaders refuse files of
// 14999 bytes and more).
inline constexpr size_t kHistoryTextLimit = 14998;

// "unknown", "country", "city", "street", "number"; "unknown" for any other
// type.
std::string TypeName(int32_t type);
// The type of a name; -1 for a text that is none of the names.
int32_t TypeFromName(std::string_view name);
// "<type name>@<id>@<subId>@<areaId>@<parentId>"; an unknown type is written
// as "unknown" and adds "Unknown type" to errors (when given).
std::string KeyToText(const SearchResult& key, ErrorList* errors = nullptr);
// Reads a key text; on an error, the fields read before it.
SearchResult KeyFromText(std::string_view text, ErrorList& errors);
// One result: the signature, "Object#", the key text, then name, context,
// key and municipality each followed by "#", x and y ("%f") each followed
// by "#", and extra. The state is not written.
std::string EntryToText(const SearchResult& entry);
// Reads an entry text (a ninth part, extra, may be missing); results read
// back start in state 0.
SearchResult EntryFromText(std::string_view text, ErrorList& errors);
// Whether an entry text of the result reads back as the result: none of
// its texts holds a separator.
bool IsWritable(const SearchResult& result);

class History : public SearchProvider {
public:
    static constexpr size_t kMaxEntries = 20;

    // Entries in state 0 are relocated through resolver before they are
    // offered (null: none is set; such entries are offered as they are).
    void SetResolver(SearchResultResolver* resolver) { resolver_ = resolver; }

    // Entries whose key begins with text, whose area is the context's and
    // that are valid (or relocate under the context), newest first. An
    // empty text or no context finds nothing and leaves count alone;
    // otherwise count is the number of results. nextChars is not touched.
    void Search(std::vector<SearchResult>& results, const std::string& text,
                const SearchResult* context, uint16_t& count, std::vector<uint32_t>* nextChars,
                int limit) override;
    void Remember(const SearchResult& result, const SearchResult*) override { Add(result); }
    // The largest id of the entries; -1 when empty.
    int32_t GetMaxId() override;

    // Puts result in front, removing the same entry; keeps the newest 20.
    void Add(const SearchResult& result);
    const std::list<SearchResult>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

    // Signature, "XHistory$", the number of entries written, then "$" and
    // each entry's text, newest first; writing stops at the first entry that
    // would make the text longer than limit, and unwritable entries are
    // skipped.
    std::string ToText(size_t limit = kHistoryTextLimit) const;
    // Replaces the entries by those of text; on an error, the entries read
    // before it.
    void FromText(std::string_view text, ErrorList& errors);

private:
    std::list<SearchResult> entries_;
    SearchResultResolver* resolver_ = nullptr;
};

class HistoryPool : public SearchProvider {
public:
    static constexpr size_t kMaxParents = 20;

    HistoryPool();
    ~HistoryPool() override;

    // Used to relocate remembered towns and the histories' entries.
    void SetResolver(SearchResultResolver* resolver);

    // Searches the history chosen for the context (no history is created).
    void Search(std::vector<SearchResult>& results, const std::string& text,
                const SearchResult* context, uint16_t& count, std::vector<uint32_t>* nextChars,
                int limit) override;
    // Adds result to the history of parent, creating it: towns (parent a
    // country, or none) go to the main history, streets to their town's;
    // house numbers are not remembered.
    void Remember(const SearchResult& result, const SearchResult* parent) override;
    // Sets the history of key and makes key the most recently used.
    void Insert(const SearchResult& key, std::unique_ptr<History> history);
    // The history kept for parent, or null: with create, a missing parent
    // gets a new, empty history. Makes parent the most recently used and
    // forgets the least recently used beyond 20.
    History* GetHistoryFor(const SearchResult& parent, bool create);

    // Forgets every entry and parent.
    void Clear();
    History& Main() { return *main_; }
    size_t ParentCount() const { return pool_.size(); }
    // The keys, most recently used first.
    const std::list<SearchResult>& Recency() const { return recency_; }

    // Signature, "XHistoryPool%", the main history's text, then "%" key
    // entry text "%" history text for each parent in key order; a pair that
    // would make the text 14998 bytes or longer, or whose key cannot be
    // written, is left out.
    std::string ToText() const;
    // Replaces the pool by that of text; on an error, what was read before.
    void FromText(std::string_view text, ErrorList& errors);

private:
    History* ChooseHistory(const SearchResult* parent, bool create);
    void Touch(const SearchResult& key);

    std::unique_ptr<History> main_;
    std::map<SearchResult, std::unique_ptr<History>, SearchResultLess> pool_;
    std::list<SearchResult> recency_;
    SearchResultResolver* resolver_ = nullptr;
};
