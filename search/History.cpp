#include "search/History.h"

#include <algorithm>
#include <charconv>

#include "base/NumberText.h"
#include "base/SplitText.h"

namespace {

constexpr std::string_view kSignature(kHistorySignature, kHistorySignatureBytes);
// Characters no text of an entry may hold to be read back: the four
// separators, and the zero byte at which the loaders end a file's text.
constexpr std::string_view kUnwritable("#@$%\0", 5);

bool StripSignature(std::string_view& text, ErrorList& errors) {
    if (text.substr(0, kSignature.size()) != kSignature) {
        errors.push_back("bad signature");
        return false;
    }
    text.remove_prefix(kSignature.size());
    return true;
}

// The form of part 0 is only checked for its marker letter.
bool HasMarker(std::string_view part) {
    return (!part.empty() && part[0] == 'X') || (part.size() > 1 && part[1] == 'X');
}

std::string FormatFixed(double value) {
    char buffer[400];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
    return std::string(buffer, end);
}

bool ReadsBack(double value) {
    bool ok = false;
    ParseDouble(FormatFixed(value), &ok);
    return ok;
}

bool ReadInt(std::string_view part, int32_t& out, ErrorList& errors) {
    bool ok = false;
    const int32_t value = ParseInt(part, &ok);
    if (!ok) {
        errors.push_back("Bad number: " + std::string(part));
        return false;
    }
    out = value;
    return true;
}

bool ReadDouble(std::string_view part, double& out, ErrorList& errors) {
    bool ok = false;
    const double value = ParseDouble(part, &ok);
    if (!ok) {
        errors.push_back("Bad number: " + std::string(part));
        return false;
    }
    out = value;
    return true;
}

}  // namespace

std::string TypeName(int32_t type) {
    switch (type) {
        case kResultCountry:
            return "country";
        case kResultTown:
            return "city";
        case kResultStreet:
            return "street";
        case kResultHouseNumber:
            return "number";
        default:
            return "unknown";
    }
}

int32_t TypeFromName(std::string_view name) {
    for (int32_t type = kResultUnknown; type <= kResultHouseNumber; ++type) {
        if (name == TypeName(type)) return type;
    }
    return -1;
}

std::string KeyToText(const SearchResult& key, ErrorList* errors) {
    if (errors && (key.type < kResultUnknown || key.type > kResultHouseNumber)) {
        errors->push_back("Unknown type");
    }
    return TypeName(key.type) + "@" + std::to_string(key.id) + "@" + std::to_string(key.subId) +
           "@" + std::to_string(key.areaId) + "@" + std::to_string(key.parentId);
}

SearchResult KeyFromText(std::string_view text, ErrorList& errors) {
    SearchResult key;
    const std::vector<std::string_view> parts = SplitText(text, '@');
    if (parts.size() != 5) {
        errors.push_back("Wrong splitted size: " + std::to_string(parts.size()) + " expected 5");
        return key;
    }
    const int32_t type = TypeFromName(parts[0]);
    if (type < 0) errors.push_back("type string invalid: " + std::string(parts[0]));
    key.type = std::max(type, kResultUnknown);
    if (!errors.empty()) return key;
    if (ReadInt(parts[1], key.id, errors) && ReadInt(parts[2], key.subId, errors) &&
        ReadInt(parts[3], key.areaId, errors)) {
        ReadInt(parts[4], key.parentId, errors);
    }
    return key;
}

std::string EntryToText(const SearchResult& entry) {
    std::string text(kSignature);
    text += "Object#" + KeyToText(entry) + "#";
    for (const std::string* field : {&entry.name, &entry.context, &entry.key, &entry.municipality})
        text += *field + "#";
    text += FormatFixed(entry.x) + "#" + FormatFixed(entry.y) + "#" + std::to_string(entry.extra);
    return text;
}

SearchResult EntryFromText(std::string_view text, ErrorList& errors) {
    if (!StripSignature(text, errors)) return SearchResult();
    const std::vector<std::string_view> parts = SplitText(text, '#');
    if (parts.size() < 8) {
        errors.push_back("Wrong splitted size: " + std::to_string(parts.size()) + " expected 10");
        return SearchResult();
    }
    SearchResult entry = KeyFromText(parts[1], errors);
    if (!errors.empty()) return entry;
    entry.name = parts[2];
    entry.context = parts[3];
    entry.key = parts[4];
    entry.municipality = parts[5];
    if (ReadDouble(parts[6], entry.x, errors) && ReadDouble(parts[7], entry.y, errors) &&
        parts.size() > 8) {
        ReadInt(parts[8], entry.extra, errors);
    }
    return entry;
}

bool IsWritable(const SearchResult& result) {
    for (const std::string* field :
         {&result.name, &result.context, &result.key, &result.municipality}) {
        if (field->find_first_of(kUnwritable) != std::string::npos) return false;
    }
    return ReadsBack(result.x) && ReadsBack(result.y);
}

void History::Search(std::vector<SearchResult>& results, const std::string& text,
                     const SearchResult* context, uint16_t& count, std::vector<uint32_t>*,
                     int limit) {
    results.clear();
    if (!context || text.empty()) return;
    for (SearchResult& entry : entries_) {
        if (limit != -1 && results.size() >= static_cast<size_t>(std::max(limit, 0))) break;
        if (!entry.key.starts_with(text) || entry.areaId != context->areaId) continue;
        if (entry.state == kResultNotFound) continue;
        if (entry.state == kResultNotCompared && resolver_ &&
            resolver_->ResolveWithParent(entry, *context) != 1) {
            continue;
        }
        results.push_back(entry);
    }
    count = static_cast<uint16_t>(results.size());
}

int32_t History::GetMaxId() {
    int32_t most = -1;
    for (const SearchResult& entry : entries_) most = std::max(most, entry.id);
    return most;
}

void History::Add(const SearchResult& result) {
    const auto same = std::find(entries_.begin(), entries_.end(), result);
    if (same != entries_.end()) entries_.erase(same);
    entries_.push_front(result);
    while (entries_.size() > kMaxEntries) entries_.pop_back();
}

std::string History::ToText(size_t limit) const {
    static constexpr std::string_view kHead = "XHistory$";
    std::string body;
    int written = 0;
    for (const SearchResult& entry : entries_) {
        if (!IsWritable(entry)) continue;
        const std::string piece = "$" + EntryToText(entry);
        const size_t size = kSignature.size() + kHead.size() + std::to_string(written + 1).size() +
                            body.size() + piece.size();
        if (size > limit) break;
        body += piece;
        ++written;
    }
    return std::string(kSignature) + std::string(kHead) + std::to_string(written) + body;
}

void History::FromText(std::string_view text, ErrorList& errors) {
    errors.clear();
    entries_.clear();
    if (!StripSignature(text, errors)) return;
    const std::vector<std::string_view> parts = SplitText(text, '$');
    if (parts.size() < 2) {
        errors.push_back("Wrong splitted size: " + std::to_string(parts.size()));
        return;
    }
    if (!HasMarker(parts[0])) return;
    int32_t count = 0;
    if (!ReadInt(parts[1], count, errors)) return;
    if (count != static_cast<int>(parts.size()) - 2) {
        errors.push_back("count != (int)splitted.size() - 2, count: " + std::to_string(count) +
                         ", splitted.size: " + std::to_string(parts.size()));
        return;
    }
    // Added oldest first, so the newest ends in front as it was written.
    for (size_t i = parts.size() - 1; i >= 2; --i) {
        const SearchResult entry = EntryFromText(parts[i], errors);
        if (!errors.empty()) return;
        Add(entry);
    }
}

HistoryPool::HistoryPool() : main_(std::make_unique<History>()) {}

HistoryPool::~HistoryPool() = default;

void HistoryPool::Clear() {
    main_->Clear();
    pool_.clear();
    recency_.clear();
}

void HistoryPool::SetResolver(SearchResultResolver* resolver) {
    resolver_ = resolver;
    main_->SetResolver(resolver);
    for (auto& [key, history] : pool_) history->SetResolver(resolver);
}

History* HistoryPool::ChooseHistory(const SearchResult* parent, bool create) {
    if (!parent) return main_.get();
    if (parent->type == kResultStreet || parent->type == kResultHouseNumber) return nullptr;
    if (parent->subId == 0) return main_.get();
    return GetHistoryFor(*parent, create);
}

void HistoryPool::Touch(const SearchResult& key) {
    recency_.remove(key);
    recency_.push_front(key);
    while (recency_.size() > kMaxParents) {
        pool_.erase(recency_.back());
        recency_.pop_back();
    }
}

History* HistoryPool::GetHistoryFor(const SearchResult& parent, bool create) {
    auto it = pool_.find(parent);
    if (it == pool_.end()) {
        if (!create) return nullptr;
        SearchResult key = parent;
        key.state = kResultValid;
        auto history = std::make_unique<History>();
        history->SetResolver(resolver_);
        it = pool_.emplace(key, std::move(history)).first;
    } else if (it->first.state == kResultNotCompared && resolver_) {
        // The key's ids may change with the map edition: it is filed again
        // under what it relocates to.
        const SearchResult old = it->first;
        SearchResult key = old;
        resolver_->Resolve(key);
        std::unique_ptr<History> history = std::move(it->second);
        pool_.erase(it);
        std::replace(recency_.begin(), recency_.end(), old, key);
        it = pool_.insert_or_assign(key, std::move(history)).first;
    }
    if (it->first.state == kResultNotFound && !create) return nullptr;
    History* history = it->second.get();
    Touch(it->first);
    return history;
}

void HistoryPool::Insert(const SearchResult& key, std::unique_ptr<History> history) {
    history->SetResolver(resolver_);
    pool_.erase(key);
    pool_.emplace(key, std::move(history));
    Touch(key);
}

void HistoryPool::Search(std::vector<SearchResult>& results, const std::string& text,
                         const SearchResult* context, uint16_t& count,
                         std::vector<uint32_t>* nextChars, int limit) {
    History* history = ChooseHistory(context, false);
    if (!history) {
        results.clear();
        return;
    }
    history->Search(results, text, context, count, nextChars, limit);
}

void HistoryPool::Remember(const SearchResult& result, const SearchResult* parent) {
    if (History* history = ChooseHistory(parent, true)) history->Add(result);
}

std::string HistoryPool::ToText() const {
    std::string text = std::string(kSignature) + "X" + "HistoryPool%";
    // The main history leaves room for the pool around it, so that the
    // whole text stays below the limit.
    text += main_->ToText(kHistoryTextLimit - 1 - text.size());
    for (const auto& [key, history] : pool_) {
        if (!IsWritable(key)) continue;
        const std::string pair = "%" + EntryToText(key) + "%" + history->ToText();
        if (text.size() + pair.size() >= kHistoryTextLimit) continue;
        text += pair;
    }
    return text;
}

void HistoryPool::FromText(std::string_view text, ErrorList& errors) {
    errors.clear();
    Clear();
    if (!StripSignature(text, errors)) return;
    const std::vector<std::string_view> parts = SplitText(text, '%');
    if (parts.size() < 2) {
        errors.push_back("splitted size < 2");
        return;
    }
    if (parts.size() % 2 != 0) {
        errors.push_back("splitted size % 2 != 0");
        return;
    }
    if (!HasMarker(parts[0])) return;
    main_->FromText(parts[1], errors);
    if (!errors.empty()) {
        main_->Clear();
        return;
    }
    for (size_t i = 2; i + 1 < parts.size(); i += 2) {
        const SearchResult key = EntryFromText(parts[i], errors);
        if (!errors.empty()) return;
        auto history = std::make_unique<History>();
        history->FromText(parts[i + 1], errors);
        if (!errors.empty()) return;
        Insert(key, std::move(history));
    }
}
