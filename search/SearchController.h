// Search-as-you-type for the on-screen keyboard. A SearchController keeps
// the typed text, the level the user is at (country, town, street, house
// number) and the result chosen at each level, and after every typed or
// erased character asks its provider for the best completion only (limit
// 1), the number of matches and, when asked to, the characters that may
// follow. A SearchSession tells which letters, typed next, would still find
// something. Text is UTF-8 and is erased by code point. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/SearchResult.h"

class SearchController {
public:
    // Modes: the level being typed.
    static constexpr int kModeNone = 0;

    // provider is not owned and must outlive the controller.
    explicit SearchController(SearchProvider& provider);
    explicit SearchController(std::unique_ptr<SearchProvider> provider);

    // Empties every level's slot, then SetMode(mode).
    void Reset(int mode);
    // Empties the text, the results and the count and sets the mode; no
    // search is run.
    void SetMode(int mode);
    // Sets the mode to the result's type, puts the result in that level's
    // slot and takes its key as the text.
    void StartFrom(const SearchResult& result);
    // Takes a chosen result (when its type is known) and moves on to the
    // level below it: country to towns, town to streets, street and house
    // number to house numbers; an unknown type to mode 0.
    void SetFromResult(const SearchResult& result);
    void AppendText(const std::string& text);
    // Removes the last UTF-8 character (its lead byte and the continuation
    // bytes after it); nothing on an empty text.
    void Backspace();
    // Every match, without a limit and without next characters.
    const std::vector<SearchResult>& SearchAll();
    // The current level's slot (an empty result in mode 0), with the area
    // of the country slot.
    SearchResult GetCurrentResult() const;
    // Takes the current result; one that names an object is marked valid,
    // as is its parent level's slot, and is remembered by the provider.
    // Answers the result taken.
    SearchResult Commit();

    // Whether refreshes collect the characters that may follow (off at
    // construction).
    void SetCollectNextChars(bool on) { collectNextChars_ = on; }
    bool CollectsNextChars() const { return collectNextChars_; }

    int Mode() const { return mode_; }
    const std::string& Text() const { return text_; }
    uint16_t Count() const { return count_; }
    const std::vector<uint32_t>& NextChars() const { return nextChars_; }
    const std::vector<SearchResult>& Results() const { return results_; }
    bool SingleResult() const { return singleResult_; }
    // The slot of level 1 (country) to 4 (house number).
    const SearchResult& Slot(int level) const { return slots_.at(level); }
    SearchProvider& Provider() { return *provider_; }

private:
    void Refresh();
    const SearchResult* ParentSlot() const;
    int32_t AreaId() const { return slots_[1].areaId; }

    SearchProvider* provider_;
    std::unique_ptr<SearchProvider> owned_;
    std::array<SearchResult, 5> slots_{};  // [0] unused
    std::vector<SearchResult> results_;
    bool singleResult_ = false;
    int mode_ = kModeNone;
    std::string text_;
    uint16_t count_ = 0;
    std::vector<uint32_t> nextChars_;
    bool collectNextChars_ = false;
};

class SearchSession {
public:
    // provider is not owned and must outlive the session.
    SearchSession(int letterCount, SearchProvider& provider);
    SearchSession(int letterCount, std::unique_ptr<SearchProvider> provider);
    virtual ~SearchSession() = default;

    // Bit i is set when text followed by LetterAt(i) finds a result under
    // context (one limited search per letter).
    const std::vector<bool>& Filter(const std::string& text, const SearchResult* context);
    // The letters tried: the code points of alphabet in order; while it is
    // empty, "a" onwards.
    void SetAlphabet(std::string alphabet);
    virtual std::string LetterAt(int i) const;
    const std::vector<bool>& Bits() const { return bits_; }

private:
    std::vector<bool> bits_;
    SearchProvider* provider_;
    std::unique_ptr<SearchProvider> owned_;
    std::vector<std::string> alphabet_;
};
