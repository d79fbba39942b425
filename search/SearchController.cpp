/*
 * Runs a search through the provider after each text change and keeps the best hit in the slot of
 * the current level. The slot one level up is the context of the next search, and the country slot
 * lends its area to the hits, so levels build on one another from country to house number.
 * SetFromResult fills a slot and moves down; Commit hands the current slot to the provider for
 * remembering. SearchSession works apart from those slots and probes one search per candidate
 * letter.
 */
#include "search/SearchController.h"

#include <algorithm>
#include <utility>

#include "base/TextEncoding.h"

namespace {

// An unknown type leads to the country level, and a house number stays at its own level. Only
// types outside 0 to 4 give mode 0.
int ModeAfter(int32_t type) {
    switch (type) {
        case kResultUnknown:
            return kResultCountry;
        case kResultCountry:
            return kResultTown;
        case kResultTown:
            return kResultStreet;
        case kResultStreet:
        case kResultHouseNumber:
            return kResultHouseNumber;
        default:
            return SearchController::kModeNone;
    }
}

bool IsLevel(int mode) { return mode >= kResultCountry && mode <= kResultHouseNumber; }

}  // namespace

SearchController::SearchController(SearchProvider& provider) : provider_(&provider) { Reset(0); }

// provider_ is declared before owned_, so the raw pointer is taken before the move empties the
// argument.
SearchController::SearchController(std::unique_ptr<SearchProvider> provider)
    : provider_(provider.get()), owned_(std::move(provider)) {
    Reset(0);
}

void SearchController::Reset(int mode) {
    slots_.fill(SearchResult());
    SetMode(mode);
}

// The slots stay, since lower levels still need their parents; nextChars_ also keeps its content
// until the next Refresh.
void SearchController::SetMode(int mode) {
    text_.clear();
    singleResult_ = false;
    results_.clear();
    count_ = 0;
    mode_ = mode;
}

void SearchController::StartFrom(const SearchResult& result) {
    SetMode(result.type);
    if (!IsLevel(result.type)) return;
    SearchResult& slot = slots_[result.type];
    slot = result;
    // The country slot is where the area comes from: a country keeps its own.
    if (result.type != kResultCountry) slot.areaId = AreaId();
    // The text is set last because SetMode has emptied it.
    text_ = result.key;
}

void SearchController::SetFromResult(const SearchResult& result) {
    if (result.type != kResultUnknown) StartFrom(result);
    // This second SetMode drops the key that StartFrom took as text, so typing at the next level
    // starts empty, while the filled slot remains as its parent.
    SetMode(ModeAfter(result.type));
}

void SearchController::AppendText(const std::string& text) {
    text_ += text;
    Refresh();
}

// For "Zü", the bytes 5A C3 BC, the loop steps back over BC, the next step takes C3, and "Z" is
// left.
void SearchController::Backspace() {
    if (text_.empty()) return;
    size_t cut = text_.size();
    while (cut > 0 && (static_cast<uint8_t>(text_[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > 0) --cut;  // the lead byte
    text_.erase(cut);
    Refresh();
}

// Country level and mode 0 have no parent, so the provider is then asked without a context.
const SearchResult* SearchController::ParentSlot() const {
    return mode_ >= kResultTown && mode_ <= kResultHouseNumber ? &slots_[mode_ - 1] : nullptr;
}

void SearchController::Refresh() {
    nextChars_.clear();
    provider_->Search(results_, text_, ParentSlot(), count_,
                      collectNextChars_ ? &nextChars_ : nullptr, 1);
    for (SearchResult& r : results_) r.areaId = AreaId();
    // Despite the limit of 1, a CompositeSearchProvider can return two different hits when its
    // first child left the requested next characters empty; the flag is then false. No hit at all
    // leaves it true.
    singleResult_ = results_.size() <= 1;
    if (!IsLevel(mode_)) return;
    SearchResult& slot = slots_[mode_];
    // Without a hit the slot is emptied; its subId of 0 then makes Commit return before
    // remembering anything.
    slot = results_.empty() ? SearchResult() : results_.front();
    if (slot.areaId == -1) slot.areaId = AreaId();
}

// The slots are left alone, so Commit still takes the hit of the last Refresh, not one from this
// list.
const std::vector<SearchResult>& SearchController::SearchAll() {
    provider_->Search(results_, text_, ParentSlot(), count_, nullptr, -1);
    for (SearchResult& r : results_) r.areaId = AreaId();
    return results_;
}

SearchResult SearchController::GetCurrentResult() const {
    if (!IsLevel(mode_)) return SearchResult();
    SearchResult current = slots_[mode_];
    current.areaId = AreaId();
    return current;
}

SearchResult SearchController::Commit() {
    SearchResult current = GetCurrentResult();
    // Mode 0 also ends here, as its empty result has subId 0, so slots_ is not indexed with a mode
    // outside the levels.
    if (current.subId == 0) return current;
    current.state = kResultValid;
    // current is a copy, so the slot has to be marked separately.
    slots_[mode_].state = kResultValid;
    SearchResult* parent = mode_ > kResultCountry ? &slots_[mode_ - 1] : nullptr;
    if (parent && current.type != kResultCountry) parent->state = kResultValid;
    provider_->Remember(current, parent);
    return current;
}

SearchSession::SearchSession(int letterCount, SearchProvider& provider)
    : bits_(static_cast<size_t>(std::max(letterCount, 0))), provider_(&provider) {}

SearchSession::SearchSession(int letterCount, std::unique_ptr<SearchProvider> provider)
    : bits_(static_cast<size_t>(std::max(letterCount, 0))),
      provider_(provider.get()),
      owned_(std::move(provider)) {}

// The string is taken by value, so the pointers into it stay valid throughout the loop.
void SearchSession::SetAlphabet(std::string alphabet) {
    alphabet_.clear();
    const char* pos = alphabet.data();
    const char* end = pos + alphabet.size();
    while (pos < end) {
        const char* start = pos;
        NextUtf8Char(pos, end);
        // When no character was consumed, one byte becomes a letter by itself, so the loop always
        // advances.
        if (pos == start) ++pos;
        alphabet_.emplace_back(start, pos);
    }
}

std::string SearchSession::LetterAt(int i) const {
    // Without an alphabet, index 2 gives "c".
    if (alphabet_.empty()) return std::string(1, static_cast<char>('a' + i));
    return i >= 0 && static_cast<size_t>(i) < alphabet_.size() ? alphabet_[i] : std::string();
}

// The returned reference is to bits_, which the next call overwrites. Bits are cleared first so
// that a skipped letter reads as false.
const std::vector<bool>& SearchSession::Filter(const std::string& text,
                                               const SearchResult* context) {
    std::fill(bits_.begin(), bits_.end(), false);
    std::vector<SearchResult> results;
    for (size_t i = 0; i < bits_.size(); ++i) {
        const std::string letter = LetterAt(static_cast<int>(i));
        if (letter.empty()) continue;  // an alphabet shorter than the bits
        // Each probe gets its own count, which is discarded; only whether a hit came back matters.
        uint16_t count = 0;
        provider_->Search(results, text + letter, context, count, nullptr, 1);
        bits_[i] = !results.empty();
    }
    return bits_;
}
