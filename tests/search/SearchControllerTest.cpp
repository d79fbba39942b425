/*
 * Checks the typed destination search against a scripted provider that holds a few fixed results
 * and records how it was asked. A test feeds text or chosen results to a controller, a composite
 * or a session, then looks at what came back and at the recorded calls: text, parent level, limit
 * and whether next characters were wanted. Typing starts from a chosen country, which puts the
 * controller at town level with that country as the parent. No map data is read, so the expected
 * lists follow directly from the keys given to the provider.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/SearchController.h"
#include "search/SearchProviders.h"

namespace {

// One search as the provider saw it. The context is kept as its type alone, because the pointer
// may be gone by the time the test looks.
struct Call {
    std::string text;
    int contextType;  // -1: none
    int limit;
    bool nextChars;
};

// Finds the results whose key begins with the text, remembering every call.
class ScriptedProvider : public SearchProvider {
public:
    explicit ScriptedProvider(std::vector<SearchResult> results, int32_t maxId = 0)
        : all_(std::move(results)), maxId_(maxId) {}
    void Search(std::vector<SearchResult>& results, const std::string& text,
                const SearchResult* context, uint16_t& count, std::vector<uint32_t>* nextChars,
                int limit) override {
        // Recorded before the matching, so a search that finds nothing counts as a call too.
        calls.push_back({text, context ? context->type : -1, limit, nextChars != nullptr});
        results.clear();
        // n counts the matches regardless of the limit: "MON" with limit 1 returns one result but
        // a count of 2.
        uint16_t n = 0;
        for (const SearchResult& r : all_) {
            if (!r.key.starts_with(text)) continue;
            ++n;
            if (limit == -1 || static_cast<int>(results.size()) < limit) results.push_back(r);
            // Matches beyond the limit add their next byte too, without removal of doubles. A key
            // equal to the text has nothing after it and adds none.
            if (namesNextChars && nextChars && r.key.size() > text.size())
                nextChars->push_back(r.key[text.size()]);
        }
        // With reportsCount off the caller's count stays untouched, like that of a provider that
        // knows no count.
        if (reportsCount) count = n;
    }
    void Remember(const SearchResult& result, const SearchResult* parent) override {
        // Both are copied; a missing parent is stored as a default SearchResult.
        remembered.push_back({result, parent ? *parent : SearchResult()});
    }
    int32_t GetMaxId() override { return maxId_; }

    std::vector<Call> calls;
    std::vector<std::pair<SearchResult, SearchResult>> remembered;
    bool reportsCount = true;
    bool namesNextChars = true;

private:
    std::vector<SearchResult> all_;
    int32_t maxId_;
};

SearchResult Hit(int32_t type, const std::string& key, int32_t subId) {
    SearchResult r;
    r.type = type;
    r.key = key;
    r.name = key;
    r.subId = subId;
    r.areaId = 4;
    return r;
}

SearchResult Country(int32_t areaId) {
    SearchResult c;
    c.type = kResultCountry;
    c.id = 3;
    c.areaId = areaId;
    return c;
}

std::vector<std::string> Keys(const std::vector<SearchResult>& results) {
    std::vector<std::string> keys;
    for (const SearchResult& r : results) keys.push_back(r.key);
    return keys;
}

TEST(SearchController, BackspaceRemovesWholeUtf8Characters) {
    const struct {
        const char* name;
        std::string text;
        std::string after;
    } cases[] = {
        {"two-byte last", "K\xC3\xA9", "K"},
        {"one-byte last", "K\xC3\xA9z", "K\xC3\xA9"},
        {"three-byte last", "a\xE2\x82\xAC", "a"},
        {"only continuation bytes", "\x80\xA9\xBF", ""},
        {"one byte", "z", ""},
    };
    // Choosing the country starts no search, so two calls are expected: one from AppendText and
    // one from Backspace with the shortened text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProvider provider({});
        SearchController controller(provider);
        controller.SetFromResult(Country(4));
        controller.AppendText(c.text);
        controller.Backspace();
        EXPECT_EQ(controller.Text(), c.after);
        ASSERT_EQ(provider.calls.size(), 2u);
        EXPECT_EQ(provider.calls.back().text, c.after);
    }
    // With no text there is nothing to remove, and Backspace must not search.
    ScriptedProvider provider({});
    SearchController controller(provider);
    controller.Backspace();
    EXPECT_TRUE(provider.calls.empty());
}

TEST(SearchController, TypingAsksForTheBestMatchUnderTheParentLevel) {
    ScriptedProvider provider({Hit(kResultTown, "MONACO", 10), Hit(kResultTown, "MONTE CARLO", 11),
                               Hit(kResultTown, "MENTON", 12)});
    SearchController controller(provider);
    controller.SetCollectNextChars(true);
    controller.SetFromResult(Country(4));
    EXPECT_EQ(controller.Mode(), kResultTown);
    EXPECT_EQ(controller.Slot(1).areaId, 4);

    // "MON" matches MONACO and MONTE CARLO. Limit 1 keeps the first, while the count of 2 and the
    // next characters A and T still cover both.
    controller.AppendText("MON");
    EXPECT_EQ(provider.calls.back().contextType, kResultCountry);
    EXPECT_EQ(provider.calls.back().limit, 1);
    EXPECT_TRUE(provider.calls.back().nextChars);
    EXPECT_EQ(Keys(controller.Results()), std::vector<std::string>{"MONACO"});
    EXPECT_EQ(controller.Count(), 2);
    EXPECT_EQ(controller.NextChars(), (std::vector<uint32_t>{'A', 'T'}));
    // True although two keys match, so it is no proof that the text is unambiguous; Count tells
    // that.
    EXPECT_TRUE(controller.SingleResult());
    EXPECT_EQ(controller.GetCurrentResult().key, "MONACO");

    // "MONX" matches nothing. The current result then names no object (subId 0) but still carries
    // area 4 of the country.
    controller.AppendText("X");
    EXPECT_TRUE(controller.Results().empty());
    EXPECT_EQ(controller.Count(), 0);
    EXPECT_EQ(controller.GetCurrentResult().subId, 0);
    EXPECT_EQ(controller.GetCurrentResult().areaId, 4);
    // Back to "MON". SearchAll lifts the limit with -1 and asks for no next characters, though
    // collecting them is switched on.
    controller.Backspace();
    EXPECT_EQ(Keys(controller.SearchAll()), (std::vector<std::string>{"MONACO", "MONTE CARLO"}));
    EXPECT_EQ(provider.calls.back().limit, -1);
    EXPECT_FALSE(provider.calls.back().nextChars);

    // A chosen town moves on to its streets with an empty text.
    SearchResult town = Hit(kResultTown, "MONACO", 10);
    // Differs from the country's area on purpose, to show below which of the two the slot keeps.
    town.areaId = 9;
    controller.SetFromResult(town);
    EXPECT_EQ(controller.Mode(), kResultStreet);
    EXPECT_EQ(controller.Text(), "");
    EXPECT_TRUE(controller.Results().empty());
    EXPECT_EQ(controller.Slot(2).key, "MONACO");
    EXPECT_EQ(controller.Slot(2).areaId, 4);  // the country's area

    const struct {
        int32_t type;
        int mode;
    } next[] = {{kResultUnknown, kResultCountry},
                {kResultStreet, kResultHouseNumber},
                {kResultHouseNumber, kResultHouseNumber},
                {7, SearchController::kModeNone}};
    // One controller runs through these cases, so the chosen type decides the mode, not the level
    // before. House number is the last level and stays; type 7 belongs to no level.
    for (const auto& c : next) {
        controller.SetFromResult(Hit(c.type, "", 1));
        EXPECT_EQ(controller.Mode(), c.mode) << c.type;
    }
}

TEST(SearchController, CommitRemembersOnlyResultsThatNameAnObject) {
    ScriptedProvider provider({Hit(kResultTown, "MONACO", 10)});
    SearchController controller(provider);
    controller.SetFromResult(Country(4));
    controller.AppendText("Q");
    EXPECT_EQ(controller.Commit().subId, 0);
    EXPECT_TRUE(provider.remembered.empty());

    // Takes the Q away first, so that the next search is for "MO" and not "QMO".
    controller.Backspace();
    controller.AppendText("MO");
    const SearchResult taken = controller.Commit();
    EXPECT_EQ(taken.state, kResultValid);
    ASSERT_EQ(provider.remembered.size(), 1u);
    EXPECT_EQ(provider.remembered[0].first.key, "MONACO");
    EXPECT_EQ(provider.remembered[0].second.type, kResultCountry);
    EXPECT_EQ(controller.Slot(1).state, kResultValid);
    EXPECT_EQ(controller.Slot(2).state, kResultValid);

    // A reset to town level also empties the country slot, so the area falls back from 4 to -1.
    controller.Reset(kResultTown);
    EXPECT_EQ(controller.Slot(1).type, kResultUnknown);
    EXPECT_EQ(controller.GetCurrentResult().areaId, -1);
}

TEST(CompositeSearchProvider, FirstChildAloneWhenItFillsTheLimitElseMergedOnce) {
    // The composite owns this provider through the unique_ptr below; the raw pointer serves to
    // inspect it and is valid while the composite lives. The address provider is passed by
    // reference and stays with the test.
    ScriptedProvider* history = new ScriptedProvider({Hit(kResultTown, "MONTE CARLO", 11)}, 7);
    history->namesNextChars = false;
    ScriptedProvider address({Hit(kResultTown, "MONACO", 10), Hit(kResultTown, "MONTE CARLO", 11),
                              Hit(kResultTown, "MENTON", 12)},
                             3);
    CompositeSearchProvider composite;
    composite.Add(std::unique_ptr<SearchProvider>(history));
    composite.Add(address);
    const SearchResult country = Country(4);
    std::vector<SearchResult> results;
    uint16_t count = 0;

    const struct {
        const char* name;
        std::string text;
        int limit;
        bool nextChars;
        std::vector<std::string> keys;
        size_t addressCalls;
    } cases[] = {
        {"history hit fills the limit", "MONT", 1, false, {"MONTE CARLO"}, 0},
        {"no history hit", "MEN", 1, false, {"MENTON"}, 1},
        {"no limit", "M", -1, false, {"MONTE CARLO", "MONACO", "MENTON"}, 1},
        // The history names no next characters: the address search is asked.
        {"next characters wanted", "MONT", 1, true, {"MONTE CARLO"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The address provider keeps its calls from case to case, so the difference is compared.
        const size_t before = address.calls.size();
        std::vector<uint32_t> next;
        composite.Search(results, c.text, &country, count, c.nextChars ? &next : nullptr, c.limit);
        EXPECT_EQ(Keys(results), c.keys);
        EXPECT_EQ(address.calls.size() - before, c.addressCalls);
    }
    // The last child that knows a count sets it.
    address.reportsCount = false;
    // The history counts one key beginning with M. The address search would count 3 but is silent
    // here, so the 1 stands.
    composite.Search(results, "M", &country, count, nullptr, -1);
    EXPECT_EQ(count, 1);

    // Unlike a search, remembering reaches both children, even when the first has taken the
    // result.
    composite.Remember(Hit(kResultTown, "MENTON", 12), &country);
    EXPECT_EQ(history->remembered.size(), 1u);
    EXPECT_EQ(address.remembered.size(), 1u);
    EXPECT_EQ(composite.GetMaxId(), 7);
    EXPECT_EQ(CompositeSearchProvider().GetMaxId(), -1);
}

TEST(SearchSession, SetsTheLettersThatFindSomething) {
    ScriptedProvider provider({Hit(kResultTown, "MONACO", 10), Hit(kResultTown, "MENTON", 12),
                               Hit(kResultTown, "mz", 13)});
    SearchSession session(26, provider);
    const SearchResult country = Country(4);
    std::vector<bool> expected(26, false);
    expected['z' - 'a'] = true;
    // Filter appends one letter at a time, "ma" to "mz", and searches with limit 1, since one hit
    // is enough to set a flag. Case counts here: MONACO does not match, "mz" does, so flag 25 is
    // set.
    EXPECT_EQ(session.Filter("m", &country), expected);
    EXPECT_EQ(provider.calls.size(), 26u);
    EXPECT_EQ(provider.calls.back().text, "mz");
    EXPECT_EQ(provider.calls.back().limit, 1);

    session.SetAlphabet("AEOÉ");
    // É takes two bytes in UTF-8 but is one letter of the alphabet. An index past the end gives an
    // empty text.
    EXPECT_EQ(session.LetterAt(3), "É");
    EXPECT_EQ(session.LetterAt(4), "");
    std::vector<bool> upper(26, false);
    // "ME" finds MENTON and "MO" finds MONACO. The answer keeps its 26 flags although the alphabet
    // now has four letters.
    upper[1] = upper[2] = true;
    EXPECT_EQ(session.Filter("M", &country), upper);
}

}  // namespace
