/*
 * Matches remembered addresses and search results to the objects an address database returns for
 * their names. A fake database records each address query and hands back preset candidates, so the
 * tests control what is on offer and can check what was asked. They cover three steps: flattening
 * a candidate into a point, choosing the candidate nearest to a remembered point, and marking a
 * search result as valid, not found or not compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/AddressRelocation.h"

namespace {

// Answers every address lookup with the candidates it was given.
class CandidateDatabase : public AddressDatabase {
public:
    void Suspend() override {}
    void Resume() override {}
    bool Search(const std::string&, int32_t, int32_t, std::vector<int32_t>&, int32_t,
                bool) override {
        return false;
    }
    void GetObject(GeoObject& out, int32_t) override { out = GeoObject(); }
    int SetFilter(int32_t, int32_t, int32_t, bool) override { return 0; }
    bool SelectArea(int32_t) override { return true; }
    int32_t GetCurrentArea() override { return 1; }
    // The code is returned independently of the candidates, so a test can pair a failure code with
    // a candidate that must then be ignored.
    int32_t ResolveAddress(const AddressQuery& query, std::vector<AddressResult>& out) override {
        queries.push_back(query);
        out = candidates;
        return code;
    }
    void GetName(std::string&, int32_t, int32_t, uint8_t&) override {}
    int32_t ListNames(int32_t, int32_t, std::vector<GeocoderName>&) override { return 0; }
    bool ListHouseNumbers(int32_t, int32_t, const std::string&, std::vector<GeoObject>&) override {
        return false;
    }

    std::vector<AddressResult> candidates;
    std::vector<AddressQuery> queries;
    int32_t code = kAddressFound;
};

// childIndex is the id plus 1000, so an expected value shows which of the two was copied: 1010 is
// the childIndex of object 10.
GeoObject Object(int32_t id, double x, double y, uint8_t level = 0) {
    GeoObject o;
    o.id = id;
    o.longitude = x;
    o.latitude = y;
    o.level = level;
    o.childIndex = id + 1000;
    o.refB = 1;
    o.name = "n" + std::to_string(id);
    return o;
}

// Every candidate's town lies at (7.4, 43.7) with level 8, the values the town checks compare
// against. The house number stays empty.
AddressResult Street(int32_t townId, int32_t streetId, double x, double y) {
    AddressResult a;
    a.town = Object(townId, 7.4, 43.7, 8);
    a.street = Object(streetId, x, y);
    return a;
}

// The same point is refilled while parts are taken away, so the coordinates fall back from house
// to street to town, and the empty street name shows that values of the earlier call do not
// linger.
TEST(AddressResultRecords, ThePointIsTheDeepestPartPresent) {
    AddressResult a = Street(10, 20, 7.41, 43.71);
    a.houseNumber = Object(30, 7.42, 43.72);
    AddressPoint p;
    ToAddressPoint(a, p);
    EXPECT_EQ(p.x, 7.42);
    EXPECT_EQ(p.houseId, 30);
    EXPECT_EQ(p.townNextIndex, 1010);
    EXPECT_EQ(p.streetNextIndex, 1020);
    EXPECT_EQ(p.streetX, 7.41);
    EXPECT_EQ(p.townKindCode, 8);
    a.houseNumber = GeoObject();
    ToAddressPoint(a, p);
    EXPECT_EQ(p.y, 43.71);
    a.street = GeoObject();
    ToAddressPoint(a, p);
    EXPECT_EQ(p.y, 43.7);
    EXPECT_EQ(p.streetName, "");
}

// The limits are 1.0 degree for a match and 0.00001 for an exact one. In the first case a
// candidate 0.000005 away is taken at once, although the next one lies exactly on the point.
TEST(FindNearestAddress, TakesTheExactOrTheNearestWithinTolerance) {
    const struct {
        const char* name;
        std::vector<AddressResult> candidates;
        int townKindCode;
        bool townKnown;
        int found;
        int32_t streetId;
    } cases[] = {
        {"exact match taken at once",
         {Street(1, 11, 7.000005, 43.0), Street(1, 12, 7.0, 43.0)},
         0,
         false,
         1,
         11},
        {"nearest within tolerance",
         {Street(1, 11, 7.5, 43.0), Street(1, 12, 7.2, 43.0)},
         0,
         false,
         1,
         12},
        {"too far", {Street(1, 11, 8.5, 43.0)}, 0, false, 0, 0},
        {"half a degree when nothing nearer", {Street(1, 11, 7.5, 43.0)}, 0, false, 1, 11},
        {"town kind code differs", {Street(1, 11, 7.0, 43.0)}, 9, false, 0, 0},
        {"town kind code agrees", {Street(1, 11, 7.0, 43.0)}, 8, false, 1, 11},
        {"remembered town too far from the candidate's", {Street(1, 11, 7.0, 43.0)}, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CandidateDatabase db;
        db.candidates = c.candidates;
        AddressPoint p;
        p.areaId = 1;
        p.townName = "Monaco";
        p.streetName = "Rue";
        p.x = 7.0;
        p.y = 43.0;
        // Zero switches the comparison off, so the level 8 towns pass in the other cases; 9
        // rejects them and 8 accepts them.
        p.townKindCode = c.townKindCode;
        if (c.townKnown) {
            // This is 1.6 degrees from the candidate's town at 7.4, beyond the limit of 1.0, so
            // the street is refused even though it lies exactly on the point. Without a remembered
            // town the distance is not checked.
            p.townX = 9.0;
            p.townY = 43.7;
        }
        EXPECT_EQ(FindNearestAddress(db, p, 1.0, 0.00001), c.found);
        EXPECT_EQ(p.streetId, c.streetId);
        ASSERT_EQ(db.queries.size(), 1u);
        EXPECT_EQ(db.queries[0].streetName, "Rue");
        // One lookup per call, made by name: the town id is left at 0.
        EXPECT_EQ(db.queries[0].townId, 0);
    }
    CandidateDatabase db;
    db.candidates = {Street(1, 11, 7.0, 43.0)};
    // The failure code outweighs the candidate: nothing is found and the point keeps its town
    // name.
    db.code = kAddressNoStreet;
    AddressPoint p;
    p.townName = "Monaco";
    EXPECT_EQ(FindNearestAddress(db, p, 1.0, 0.00001), 0);
    EXPECT_EQ(p.townName, "Monaco");
}

TEST(AddressResultResolver, MarksResultsValidOrNotFound) {
    CandidateDatabase db;
    AddressResultResolver resolver(db);
    SearchResult country;
    country.type = kResultCountry;
    // A country is valid as it stands, without a database query.
    EXPECT_EQ(resolver.Resolve(country), 1);
    EXPECT_EQ(country.state, kResultValid);
    EXPECT_TRUE(db.queries.empty());

    SearchResult town;
    town.type = kResultTown;
    town.name = "n1";
    town.areaId = 1;
    town.extra = 8;
    town.x = 7.4;
    town.y = 43.7;
    db.candidates = {Street(1, 0, 0, 0)};
    // With the street blanked the candidate is a bare town, the answer to a query without a street
    // name.
    db.candidates[0].street = GeoObject();
    EXPECT_EQ(resolver.Resolve(town), 1);
    // subId takes the object's id and id takes its childIndex, 1 + 1000.
    EXPECT_EQ(town.subId, 1);
    EXPECT_EQ(town.id, 1001);
    EXPECT_EQ(db.queries.back().townName, "n1");
    EXPECT_EQ(db.queries.back().streetName, "");

    SearchResult street;
    street.type = kResultStreet;
    street.name = "Rue";
    street.areaId = 1;
    street.x = 7.3;
    street.y = 43.0;
    EXPECT_EQ(resolver.Resolve(street), 0);  // a street needs its parent
    EXPECT_EQ(street.state, kResultNotCompared);
    db.candidates = {Street(1, 11, 7.3, 43.0)};
    // The parent supplies the town name for the query, which the street result does not carry
    // itself.
    EXPECT_EQ(resolver.ResolveWithParent(street, town), 1);
    EXPECT_EQ(db.queries.back().townName, "n1");
    EXPECT_EQ(street.subId, 11);
    EXPECT_EQ(street.parentId, 1);
    EXPECT_EQ(street.id, 1011);
    db.candidates.clear();
    db.code = kAddressNoStreet;
    EXPECT_EQ(resolver.ResolveWithParent(street, town), 0);
    // Not found means the database was asked in vain, unlike the not-compared state above. It also
    // replaces the valid state left by the previous call.
    EXPECT_EQ(street.state, kResultNotFound);
}

}  // namespace
