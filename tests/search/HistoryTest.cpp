/*
 * Tests the remembered search results: their text form, the limits on number and length, and the
 * search over them. A History is a list with the newest entry first; a HistoryPool holds one main
 * history for results under a country and one history for each remembered town, ordered by last
 * use. Text read back marks entries and town keys as not compared, and a resolver is asked about
 * them when they are first needed. NameResolver stands in for that lookup and counts the
 * questions, so the tests can tell when it was asked.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "search/History.h"

namespace {

// The UTF-8 byte order mark and a byte of value 2. Histories, pools and entries each begin with
// it, also when nested. It is a string of its own because letters such as "ab" written straight
// after \x02 would be read as part of the escape.
const std::string kSig = "\xEF\xBB\xBF\x02";

// The key is what a search compares, so tests that search use names already in capitals. The valid
// state means that the resolver need not be asked.
SearchResult Result(int32_t type, const std::string& name, int32_t subId, int32_t id = 0) {
    SearchResult r;
    r.type = type;
    r.name = name;
    r.key = name;
    r.subId = subId;
    r.id = id;
    r.areaId = 1;
    r.state = kResultValid;
    return r;
}

// Results remembered under a country go into the pool's main history, not into one of the town
// histories.
SearchResult Country() {
    SearchResult c;
    c.type = kResultCountry;
    c.areaId = 1;
    return c;
}

std::vector<std::string> Names(const std::vector<SearchResult>& results) {
    std::vector<std::string> names;
    for (const SearchResult& r : results) names.push_back(r.name);
    return names;
}

// Keeps the order of the history, so the newest name comes first.
std::vector<std::string> Names(const History& history) {
    return Names(std::vector<SearchResult>(history.Entries().begin(), history.Entries().end()));
}

// Marks the names it knows valid, every other one not found.
class NameResolver : public SearchResultResolver {
public:
    explicit NameResolver(std::set<std::string> known) : known_(std::move(known)) {}
    // The parent is ignored here: a name alone decides the answer.
    int ResolveWithParent(SearchResult& r, const SearchResult&) override { return Resolve(r); }
    int Resolve(SearchResult& r) override {
        // Counts each question, which lets a test see that an answer was stored and not asked for
        // again.
        ++calls;
        r.state = known_.count(r.name) ? kResultValid : kResultNotFound;
        return r.state == kResultValid;
    }
    int calls = 0;

private:
    std::set<std::string> known_;
};

// The second part is the key: type, id, subId, area and parent, separated by "@". Then come name,
// context, search key, municipality, x, y and extra. An empty field still keeps its separator, as
// the empty municipality does here.
const std::string kMonaco =
    kSig + "Object#city@1200@5000@1@0#Monaco#Alpes#MONACO##7.424000#43.738000#8";
const std::string kMoulins =
    kSig +
    "Object#street@3400@6100@1@5000#Boulevard des Moulins##BOULEVARD DES MOULINS#Monaco#"
    "7.425100#43.740200#0";
const std::string kGrimaldi =
    kSig + "Object#street@3500@6200@1@5000#Rue Grimaldi##RUE GRIMALDI#Monaco#7.420000#43.731000#0";

TEST(HistoryText, HandWrittenTextsReadAndWriteBackByteForByte) {
    // The number after the first "$" counts the entries, and the newest entry is written first.
    const std::string phpool = kSig + "XHistory$2$" + kMoulins + "$" + kMonaco;
    // The parts between "%" are the main history, then pairs of a town's entry text and the
    // history of its streets.
    const std::string hpool = kSig + "XHistoryPool%" + kSig + "XHistory$1$" + kMonaco + "%" +
                              kMonaco + "%" + kSig + "XHistory$2$" + kGrimaldi + "$" + kMoulins;
    // The old message must be gone after the call: reading clears the list before it adds its own.
    ErrorList errors{"left from before"};
    History history;
    history.FromText(phpool, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Names(history), (std::vector<std::string>{"Boulevard des Moulins", "Monaco"}));
    const SearchResult& street = history.Entries().front();
    EXPECT_EQ(street.type, kResultStreet);
    EXPECT_EQ(street.id, 3400);
    EXPECT_EQ(street.subId, 6100);
    EXPECT_EQ(street.areaId, 1);
    EXPECT_EQ(street.parentId, 5000);
    EXPECT_EQ(street.key, "BOULEVARD DES MOULINS");
    EXPECT_EQ(street.municipality, "Monaco");
    EXPECT_DOUBLE_EQ(street.y, 43.7402);
    // A text says nothing about the map in use now, so entries read from it start as not compared.
    EXPECT_EQ(street.state, kResultNotCompared);
    EXPECT_EQ(history.Entries().back().extra, 8);
    EXPECT_EQ(history.Entries().back().context, "Alpes");
    EXPECT_EQ(history.ToText(), phpool);

    HistoryPool pool;
    pool.FromText(hpool, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Names(pool.Main()), (std::vector<std::string>{"Monaco"}));
    ASSERT_EQ(pool.ParentCount(), 1u);
    EXPECT_EQ(pool.ToText(), hpool);

    History empty;
    EXPECT_EQ(empty.ToText(), kSig + "XHistory$0");
    // This history still holds two entries, so the call also shows that reading replaces the old
    // contents.
    history.FromText(kSig + "XHistory$0", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(history.Empty());
}

TEST(HistoryText, ReadingErrorsGiveTheirMessagesAndWhatWasReadBefore) {
    // The count must equal the parts minus two: a head, a count and two entries make 4 parts, so a
    // count of 3 is refused. A missing "X" gives an empty history without a message, while "X" in
    // second place is accepted. In the bad-entry case the last entry is already read when the
    // middle one stops the reading, so one remains.
    const struct {
        const char* name;
        std::string text;
        std::string message;  // empty: no message
        size_t entries;
    } histories[] = {
        {"no signature", "XHistory$0", "bad signature", 0},
        {"one part", kSig + "XHistory", "Wrong splitted size: 1", 0},
        {"count not a number", kSig + "XHistory$two", "Bad number: two", 0},
        {"count says 3, two entries", kSig + "XHistory$3$" + kMonaco + "$" + kMoulins,
         "count != (int)splitted.size() - 2, count: 3, splitted.size: 4", 0},
        {"no marker letter", kSig + "abHistory$1$" + kMonaco, "", 0},
        {"marker second", kSig + "aXyz$1$" + kMonaco, "", 1},
        // Entries are read from the last: the one after the bad one is kept.
        {"bad entry", kSig + "XHistory$3$" + kMonaco + "$" + kSig + "Object#x#y$" + kMoulins,
         "Wrong splitted size: 3 expected 10", 1},
    };
    for (const auto& c : histories) {
        SCOPED_TRACE(c.name);
        ErrorList errors;
        History history;
        history.FromText(c.text, errors);
        EXPECT_EQ(errors, c.message.empty() ? ErrorList{} : ErrorList{c.message});
        EXPECT_EQ(history.Entries().size(), c.entries);
    }

    // A whole pool text has an even number of parts: the head, the main history and two for each
    // town. A lone key makes three and nothing is read. A bad key in the second pair leaves the
    // first pair in place.
    const struct {
        const char* name;
        std::string text;
        std::string message;
        size_t parents;
    } pools[] = {
        {"no signature", "XHistoryPool%", "bad signature", 0},
        {"one part", kSig + "XHistoryPool", "splitted size < 2", 0},
        {"odd parts", kSig + "XHistoryPool%" + kSig + "XHistory$0%" + kMonaco,
         "splitted size % 2 != 0", 0},
        {"bad main history", kSig + "XHistoryPool%" + kSig + "XHistory$1",
         "count != (int)splitted.size() - 2, count: 1, splitted.size: 2", 0},
        {"bad second key",
         kSig + "XHistoryPool%" + kSig + "XHistory$0%" + kMonaco + "%" + kSig + "XHistory$0%" +
             kSig + "Object#town@1@2@3@4#a#b#c#d#0#0%" + kSig + "XHistory$0",
         "type string invalid: town", 1},
    };
    for (const auto& c : pools) {
        SCOPED_TRACE(c.name);
        ErrorList errors;
        HistoryPool pool;
        pool.FromText(c.text, errors);
        EXPECT_EQ(errors, ErrorList{c.message});
        EXPECT_EQ(pool.ParentCount(), c.parents);
    }
}

TEST(HistoryText, EntryAndKeyTexts) {
    ErrorList errors;
    SearchResult key = KeyFromText("street@1@2@3", errors);
    EXPECT_EQ(errors, ErrorList{"Wrong splitted size: 4 expected 5"});
    // With the wrong number of parts no field is taken over, so the area keeps its -1.
    EXPECT_EQ(key.areaId, -1);

    errors.clear();
    key = KeyFromText("number@7@-8@9@x", errors);
    EXPECT_EQ(errors, ErrorList{"Bad number: x"});
    EXPECT_EQ(key.type, kResultHouseNumber);
    // The fields before the bad one are kept; only the parent could not be read.
    EXPECT_EQ(key.subId, -8);
    EXPECT_EQ(key.areaId, 9);

    errors.clear();
    // The last field may be missing, and extra is then 0.
    SearchResult entry = EntryFromText(kSig + "Object#country@3@0@1@0#A#B#C#D#1.5#2.25", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(entry.extra, 0);
    EXPECT_DOUBLE_EQ(entry.y, 2.25);

    // A number must be valid to its last character, so "4x.1" is not read as 4. Reading stops
    // there: x is kept, and the 9 after it doesn't reach extra.
    entry = EntryFromText(kSig + "Object#city@3@4@1@0#A#B#C#D#1.5#4x.1#9", errors);
    EXPECT_EQ(errors, ErrorList{"Bad number: 4x.1"});
    EXPECT_EQ(entry.subId, 4);
    EXPECT_EQ(entry.municipality, "D");
    EXPECT_DOUBLE_EQ(entry.x, 1.5);
    EXPECT_EQ(entry.extra, 0);

    ErrorList written;
    SearchResult odd = Result(7, "x", 1);
    // A type without a name is still written, as "unknown", and the message is added to the list.
    EXPECT_EQ(KeyToText(odd, &written), "unknown@0@1@1@0");
    EXPECT_EQ(written, ErrorList{"Unknown type"});
    EXPECT_EQ(TypeFromName("unknown"), kResultUnknown);
    EXPECT_EQ(TypeFromName("city"), kResultTown);
    // Names are matched with their case. -1 means no such name, which differs from the type that
    // is called "unknown".
    EXPECT_EQ(TypeFromName("City"), -1);
}

// A remembered name holding a separator used to make the whole file
// unreadable at the next start; it is now left out and the rest reads back.
TEST(HistoryText, NamesHoldingSeparatorsAreLeftOutSoTheRestReadsBack) {
    const SearchResult country = Country();
    // One value for each separator of the nested texts: "#" between fields, "@" in keys, "$"
    // between entries, "%" between pool parts. The last holds a zero byte and needs its length, or
    // the string would end after "nul".
    for (const std::string& bad : {std::string("Rue #5"), std::string("a@b"), std::string("10$"),
                                   std::string("50%"), std::string("nul\0x", 5)}) {
        SCOPED_TRACE(bad);
        HistoryPool pool;
        const SearchResult good = Result(kResultTown, "Monaco", 5000, 1200);
        SearchResult odd = Result(kResultTown, "Odd", 5100, 1300);
        // The bad text is in the context here, which shows that the check covers more than the
        // name.
        odd.context = bad;
        pool.Remember(good, &country);
        pool.Remember(odd, &country);
        pool.Remember(Result(kResultStreet, "Rue Grimaldi", 6200, 3500), &good);
        // This street is writable but its town is not. The two form a pair, so the street is lost
        // with its town.
        pool.Remember(Result(kResultStreet, "Odd street", 6300, 3600), &odd);
        // Here the town is fine, so the entry alone is dropped and the town's other street stays.
        pool.Remember(Result(kResultStreet, bad, 6400, 3700), &good);

        ErrorList errors;
        HistoryPool back;
        back.FromText(pool.ToText(), errors);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(Names(back.Main()), (std::vector<std::string>{"Monaco"}));
        ASSERT_EQ(back.ParentCount(), 1u);
        SearchResult monaco = good;
        monaco.state = kResultValid;
        // Without a resolver the key read back can't be compared with the map, yet it must still
        // be found.
        back.SetResolver(nullptr);
        History* streets = back.GetHistoryFor(monaco, false);
        ASSERT_NE(streets, nullptr);
        EXPECT_EQ(Names(*streets), (std::vector<std::string>{"Rue Grimaldi"}));
    }
}

// A town of a 700-byte name and a short key: its entry text is about 760 bytes.
SearchResult LongTown(int32_t subId) {
    SearchResult r = Result(kResultTown, std::string(700, 'N'), subId);
    // Result copies the name into the key, which would count the 700 bytes twice.
    r.key = "K";
    return r;
}

TEST(HistoryText, TextsStayWithinTheLimitByWholeEntriesAndPairs) {
    const std::string longName(700, 'N');
    History history;
    // The towns differ only in subId, which is enough to keep them apart as 20 entries.
    for (int i = 0; i < 20; ++i) history.Add(LongTown(100 + i));
    const std::string text = history.ToText();
    EXPECT_LE(text.size(), kHistoryTextLimit);
    ErrorList errors;
    History back;
    back.FromText(text, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(back.Entries().size(), 19u);  // the oldest did not fit
    // The newest entry is 100 + 19. Space is given to the newest first, so an overflow costs the
    // oldest.
    EXPECT_EQ(back.Entries().front().subId, 119);

    // A main history that fills the limit alone still leaves a loadable pool;
    // a pair too long is left out while a later, shorter one is kept.
    HistoryPool pool;
    const SearchResult country = Country();
    // The towns alone use up the space here, so no count of parents is expected, only a text that
    // loads.
    for (int i = 0; i < 20; ++i) pool.Remember(LongTown(100 + i), &country);
    const SearchResult bigTown = Result(kResultTown, "Big", 1);
    const SearchResult smallTown = Result(kResultTown, "Small", 2);
    pool.Remember(Result(kResultStreet, longName, 9), &bigTown);
    pool.Remember(Result(kResultStreet, "S", 10), &smallTown);
    std::string poolText = pool.ToText();
    EXPECT_LT(poolText.size(), kHistoryTextLimit);
    HistoryPool poolBack;
    poolBack.FromText(poolText, errors);
    EXPECT_TRUE(errors.empty());

    HistoryPool small;
    // Two towns fewer leave some room, too little for the pair with the 700-byte street but enough
    // for the short one.
    for (int i = 0; i < 18; ++i) small.Remember(LongTown(100 + i), &country);
    small.Remember(Result(kResultStreet, longName, 9), &bigTown);
    small.Remember(Result(kResultStreet, "S", 10), &smallTown);
    poolText = small.ToText();
    EXPECT_LT(poolText.size(), kHistoryTextLimit);
    poolBack.FromText(poolText, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(poolBack.ParentCount(), 1u);
    EXPECT_EQ(poolBack.Recency().front().name, "Small");
}

TEST(History, KeepsTheNewestTwentyAndSearchesByKeyAreaAndState) {
    HistoryPool pool;
    const SearchResult country = Country();
    // This makes 21 towns, one more than a history keeps, so T0 falls out.
    for (int i = 0; i <= 20; ++i)
        pool.Remember(Result(kResultTown, "T" + std::to_string(i), 100 + i), &country);
    // Remembering an entry again moves it and adds nothing, so the size stays at 20 and T1 becomes
    // the oldest.
    pool.Remember(Result(kResultTown, "T5", 105), &country);  // moves to the front
    ASSERT_EQ(pool.Main().Entries().size(), 20u);
    EXPECT_EQ(pool.Main().Entries().front().name, "T5");
    EXPECT_EQ(pool.Main().Entries().back().name, "T1");  // T0 was dropped
    // The towns were made with the default id 0; an empty history gives -1 instead.
    EXPECT_EQ(pool.Main().GetMaxId(), 0);
    EXPECT_EQ(History().GetMaxId(), -1);

    History history;
    SearchResult other = Result(kResultTown, "MONTE CARLO", 1);
    // The search runs for area 1, so this entry is passed over although its key fits.
    other.areaId = 2;
    history.Add(other);
    history.Add(Result(kResultTown, "MONACO", 2));
    SearchResult gone = Result(kResultTown, "MONTAGNE", 3);
    // Already known to be gone, so it is skipped without asking the resolver.
    gone.state = kResultNotFound;
    history.Add(gone);
    SearchResult unsure = Result(kResultTown, "MONTI", 4);
    unsure.state = kResultNotCompared;
    history.Add(unsure);
    SearchResult moved = Result(kResultTown, "MONTGARDE", 5);
    moved.state = kResultNotCompared;
    history.Add(moved);
    NameResolver resolver({"MONTGARDE"});
    history.SetResolver(&resolver);

    std::vector<SearchResult> results;
    uint16_t count = 77;
    // An empty search text returns before count is written, which the 77 shows.
    history.Search(results, "", &country, count, nullptr, -1);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(count, 77);
    history.Search(results, "MON", &country, count, nullptr, -1);
    EXPECT_EQ(Names(results), (std::vector<std::string>{"MONTGARDE", "MONACO"}));
    EXPECT_EQ(count, 2);
    // Just MONTI and MONTGARDE were undecided. MONTI is not known to the resolver and drops out,
    // while MONACO was valid from the start.
    EXPECT_EQ(resolver.calls, 2);
    // The entries keep their relocation: no second question.
    history.Search(results, "MON", &country, count, nullptr, 1);
    EXPECT_EQ(Names(results), (std::vector<std::string>{"MONTGARDE"}));
    EXPECT_EQ(resolver.calls, 2);
}

TEST(HistoryPool, ForgetsTheStreetsOfTheLeastRecentlyUsedTown) {
    HistoryPool pool;
    std::vector<SearchResult> towns;
    for (int i = 0; i < 21; ++i) {
        towns.push_back(Result(kResultTown, "T" + std::to_string(i), 100 + i, 900 + i));
        // The address is good for this call only, since the next push_back may move the towns.
        pool.Remember(Result(kResultStreet, "S" + std::to_string(i), 200 + i), &towns.back());
    }
    EXPECT_EQ(pool.ParentCount(), 20u);
    // The 21st town pushed out T0 with its streets. The false argument asks for an existing
    // history and creates none.
    EXPECT_EQ(pool.GetHistoryFor(towns[0], false), nullptr);
    ASSERT_NE(pool.GetHistoryFor(towns[1], false), nullptr);

    // Streets and house numbers have no history of their own; a town not
    // yet in the pool is not created by a search.
    std::vector<SearchResult> results;
    uint16_t count = 0;
    const SearchResult street = Result(kResultStreet, "S1", 201);
    pool.Remember(Result(kResultHouseNumber, "1", 300), &street);
    EXPECT_EQ(pool.ParentCount(), 20u);
    // The search for a forgotten town finds nothing and must not bring it back, which would push
    // out another town.
    pool.Search(results, "S", &towns[0], count, nullptr, -1);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(pool.ParentCount(), 20u);
    pool.Search(results, "S", &towns[1], count, nullptr, -1);
    EXPECT_EQ(Names(results), (std::vector<std::string>{"S1"}));
    // T20 was remembered last, but the lookup and search have moved T1 to the front, so use counts
    // as well as adding.
    EXPECT_EQ(pool.Recency().front().name, "T1");
}

TEST(HistoryPool, KeysReadBackAreRelocatedOnFirstUse) {
    HistoryPool written;
    const SearchResult town = Result(kResultTown, "Monaco", 5000, 1200);
    written.Remember(Result(kResultStreet, "Rue Grimaldi", 6200), &town);
    ErrorList errors;
    HistoryPool pool;
    NameResolver resolver({});  // the town is gone from the new edition
    // The resolver is set before reading, yet the key is still not compared afterwards: reading
    // alone asks nothing.
    pool.SetResolver(&resolver);
    pool.FromText(written.ToText(), errors);
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(pool.Recency().front().state, kResultNotCompared);
    // The first lookup asks about the stored key. The resolver doesn't know the town, so the key
    // becomes not found and no longer matches.
    EXPECT_EQ(pool.GetHistoryFor(town, false), nullptr);
    EXPECT_EQ(pool.Recency().front().state, kResultNotFound);
    // One question in all: the street stored under the town is not looked up.
    EXPECT_EQ(resolver.calls, 1);
    // With true a history is made for the valid town passed in, so it can be remembered again
    // despite the dead key.
    EXPECT_NE(pool.GetHistoryFor(town, true), nullptr);
}

}  // namespace
