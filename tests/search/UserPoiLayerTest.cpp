/*
 * Writes small user POI databases into a temporary device root, opens them through the layer and
 * compares what it hands out with what was written. Record ids are byte positions in the file, so
 * tests can name the first record as 44 outright. Degrees go in and integer map units come out, at
 * 100000 units per degree. The tests cover reading objects, suspending and resuming, a file that
 * fails to open, searching beside map POIs, and a record cache that must never show stale data.
 * One separate test checks stopwatch arithmetic.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/FakeMapLayers.h"
#include "mapdata/Geometry.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"
#include "platform/clock.h"
#include "search/Stopwatch.h"
#include "search/UserPoiLayer.h"
#include "support/TempDeviceRoot.h"
#include "tools/UserPoiWriter.h"

namespace {

constexpr const char* kUserPoiLayerFolder = "\\SDMMC\\AddIns";

// The heap, counting what is handed out and not yet given back.
class CountingBufferAllocator : public HeapBufferAllocator {
public:
    // Raw bytes and whole objects come through separate pairs of calls, and both pairs share one
    // counter, so a block freed through the wrong pair would not show up in the count.
    void* AllocateBytes(size_t n) override {
        ++outstanding;
        return HeapBufferAllocator::AllocateBytes(n);
    }
    void FreeBytes(void* bytes) override {
        --outstanding;
        HeapBufferAllocator::FreeBytes(bytes);
    }
    void* Allocate(size_t n) override {
        ++outstanding;
        return HeapBufferAllocator::Allocate(n);
    }
    void Free(void* object, size_t n) override {
        --outstanding;
        HeapBufferAllocator::Free(object, n);
    }
    // Signed, so releasing something that was allocated before this allocator was selected would
    // show as a negative count.
    int outstanding = 0;
};

// GoogleTest builds a new fixture object for each test, so every test works with its own root_ and
// folder.
class UserPoiLayerTest : public ::testing::Test {
protected:
    UserPoiLayerTest() { root_.MakeDir(kUserPoiLayerFolder); }
    TempDeviceRoot root_;
};

}  // namespace

TEST_F(UserPoiLayerTest, ObjectsSplitTheAddressAndInfoFillsItsTexts) {
    // The text before the first semicolon is dropped, then come city, street and number. The
    // number takes whatever is left, semicolons included: "1;c;s;n;extra;more" gives
    // "n;extra;more". Without any semicolon all three stay empty, and missing trailing parts read
    // as empty too.
    const struct {
        const char* address;
        const char* city;
        const char* street;
        const char* number;
    } cases[] = {
        {"3;Springfield;Main Street;12b", "Springfield", "Main Street", "12b"},
        {";Springfield", "Springfield", "", ""},
        {"", "", "", ""},
        {"no separators", "", "", ""},
        {"1;;;", "", "", ""},
        {"1;c;s;n;extra;more", "c", "s", "n;extra;more"},
    };
    std::vector<UserPoiFileRecord> records;
    for (const auto& c : cases) {
        records.push_back({1.5, 2.5, 9, 4526, 17, "Name", c.address, "info"});
    }
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi", records), 0);
    UserPoiLayer layer(false, kUserPoiLayerFolder, "poi");
    ASSERT_TRUE(layer.HasData());
    std::vector<int64_t> ids(records.size());
    // ListIds fills the caller's array and returns how many ids there are. They come in the order
    // the records were written, which lets ids[i] be checked against cases[i] below.
    ASSERT_EQ(layer.Database().ListIds(ids.data(), static_cast<int32_t>(ids.size())),
              static_cast<int>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].address);
        std::unique_ptr<MapObject> object(layer.CreateObject(ids[i]));
        ASSERT_NE(object, nullptr);
        std::string text;
        EXPECT_EQ(object->GetAttributeText(6, text), cases[i].city);
        EXPECT_EQ(object->GetAttributeText(4, text), cases[i].street);
        EXPECT_EQ(object->GetAttributeText(5, text), cases[i].number);
        // Columns 3 and 9 are left out because they hold the name and the info text. The rest,
        // including the numeric columns 0 to 2 and the out-of-range -1, must answer with empty
        // text rather than fail.
        for (int column : {0, 1, 2, 7, 8, 10, 11, -1}) {
            EXPECT_EQ(object->GetAttributeText(column, text), "") << column;
        }
        EXPECT_EQ(object->GetIntAttribute(3), 0);

        // One kilometre-ish east of the reference point: 0.01 degrees.
        UserPoiInfo info(*object, 149000, 250000, *layer.GetCoordinateSystem(), int32_t(ids[i]), 0);
        EXPECT_TRUE(info.IsUserPoi());
        EXPECT_EQ(info.category, 9);
        EXPECT_EQ(info.subcategory, 4526);
        EXPECT_EQ(info.brand, 17);
        EXPECT_DOUBLE_EQ(info.longitude, 1.5);
        EXPECT_DOUBLE_EQ(info.latitude, 2.5);
        // The record's 1.5 and 2.5 degrees become 150000 and 250000 units, and the distance is
        // measured from there to the reference point passed to the constructor.
        EXPECT_EQ(info.distance,
                  layer.GetCoordinateSystem()->DistanceUnits(150000, 250000, 149000, 250000));
        // Post code, phone and web address have no place in a user POI record, so entries 2, 5 and
        // 7 are empty for every case.
        const std::string expected[8] = {
            "Name", cases[i].city, "", cases[i].street, cases[i].number, "", "info", ""};
        std::string got[8];
        info.GetShortName(got[0]);
        info.GetCity(got[1]);
        info.GetPostCode(got[2]);
        info.GetStreet(got[3]);
        info.GetHouseNumber(got[4]);
        info.GetPhone(got[5]);
        info.GetInformation(got[6]);
        info.GetWww(got[7]);
        for (int t = 0; t < 8; ++t) EXPECT_EQ(got[t], expected[t]) << t;
    }
}

TEST_F(UserPoiLayerTest, ObjectsComeFromTheLayersAllocatorAndOnlyForReadableRecords) {
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi", {{1, 1, 1, 1, 0, "A", "", ""}}), 0);
    UserPoiLayer layer(false, kUserPoiLayerFolder, "poi");
    // The only record starts at 44. The ids just beside it, one past the end, zero and a negative
    // one must all give null, since an id is accepted only where a record can be read.
    for (int64_t id : {int64_t{0}, int64_t{43}, int64_t{45}, int64_t{1000}, int64_t{-1}}) {
        EXPECT_EQ(layer.CreateObject(id), nullptr) << id;
    }
    CountingBufferAllocator counting;
    // Selected only after the failed lookups, so the count starts from zero with the one object
    // created next.
    SelectBufferAllocator(layer.AllocatorSlot(), &counting);
    {
        std::unique_ptr<MapObject> object(layer.CreateObject(44));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(counting.outstanding, 2);  // the object and its record copy
        // The geometry is owned separately from the object. Both are released at the end of this
        // block, while the counting allocator is still selected, which is what brings the count
        // back to zero.
        std::unique_ptr<Geometry> point(object->GetGeometry());
        ASSERT_EQ(point->PointCount(), 1);
        EXPECT_EQ(point->X(0), 100000);
        EXPECT_EQ(point->Y(0), 100000);
    }
    EXPECT_EQ(counting.outstanding, 0);
    layer.Suspend();
    EXPECT_EQ(layer.CreateObject(44), nullptr);
    EXPECT_FALSE(layer.HasData());
    ObjectIdList hits;
    // Ten degrees either way in map units, which takes in the record at 100000,100000.
    const Rect all{-1000000, -1000000, 1000000, 1000000};
    // A suspended layer reports kClosed, unlike one whose file never opened, which reports
    // kNotOpen. Callers can tell the two states apart by the code.
    EXPECT_EQ(layer.Query(&all, &hits, nullptr, 0), UserPoiDatabase::kClosed);
    std::vector<int64_t> ids;
    EXPECT_EQ(layer.SearchNear(1, 1, 1, 0, "", ids, 5), UserPoiDatabase::kClosed);
    layer.Resume();
    EXPECT_EQ(layer.Query(&all, &hits, nullptr, 0), 0);
    EXPECT_EQ(hits.Count(), 1);
}

TEST_F(UserPoiLayerTest, AFileThatDoesNotOpenLeavesALayerWithoutData) {
    root_.WriteFile("\\SDMMC\\AddIns\\poi.usr", "not a database at all, but long enough to read");
    UserPoiLayer layer(false, kUserPoiLayerFolder, "poi");
    EXPECT_FALSE(layer.HasData());
    EXPECT_EQ(layer.GetCoordinateSystem(), nullptr);
    // Failing to open is not the same as being suspended, yet Resume below still makes a fresh
    // attempt to open the file.
    EXPECT_FALSE(layer.IsSuspended());
    EXPECT_EQ(layer.CreateObject(44), nullptr);
    std::vector<int64_t> ids;
    EXPECT_EQ(layer.SearchNear(1, 1, 1, 0, "", ids, 5), UserPoiDatabase::kNotOpen);
    // Opening must leave a file it can't read untouched, neither deleting it nor writing an empty
    // database over it.
    EXPECT_EQ(root_.ReadFile("\\SDMMC\\AddIns\\poi.usr"),
              "not a database at all, but long enough to read");
    // Once a good file is there, resuming opens it, coordinates and all.
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi", {{1, 1, 1, 1, 0, "A", "", ""}}), 0);
    layer.Resume();
    ASSERT_TRUE(layer.HasData());
    ASSERT_NE(layer.GetCoordinateSystem(), nullptr);
    EXPECT_EQ(layer.Database().Insert(2, 2, 1, 1, 0, "B", "", ""), 0);
    // SearchNear returns the number found when it succeeds. The 0 after the category does not
    // narrow the search: both records carry subcategory 1 and both are found.
    EXPECT_EQ(layer.SearchNear(1, 1, 1, 0, "", ids, 5), 2);
}

TEST_F(UserPoiLayerTest, PoiSearchFindsUserPoisByPrefixBesideMapPoisNearestFirst) {
    auto* pois = fake::NewMapPoiLayer();
    fake::Object near;
    near.id = 7;
    near.kind = 1;
    near.points = {kPx + 50, kPy};
    near.ints = {{fake::kPoiCategory, 4}, {fake::kPoiSubcategory, 1}};
    near.texts[fake::kPoiPlainName] = "Map CAFE";  // the fake matches a fragment exactly
    pois->Add(near);
    auto map = fake::MakeMap(kWorld, {{"poi", pois}});

    // User POIs 10, 100 and 200 units east; the middle one has another name.
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi",
                                   {{kX + 0.002, kY, 4, 1, 0, "Cafe Two", "", ""},
                                    {kX + 0.0001, kY, 4, 1, 0, "cafe one", "", ""},
                                    {kX + 0.001, kY, 4, 1, 0, "Bar", "", ""},
                                    {kX + 0.0001, kY, 5, 1, 0, "Cafe other", "", ""}}),
              0);
    UserPoiLayer users(false, kUserPoiLayerFolder, "poi");
    ASSERT_TRUE(users.HasData());
    PoiSearch search(nullptr, map.get(), &users);
    // "CAFE" finds "cafe one" and "Cafe Two", so user POI names match regardless of case. The
    // limit of 10 is above the number of matches and cuts nothing off.
    ASSERT_EQ(search.SearchNear(kX, kY, 4, 0, "CAFE", 10), 3);
    std::vector<std::pair<int64_t, bool>> got;
    for (const auto& r : search.Results()) got.emplace_back(r->Id(), r->IsUserPoi());
    // cafe one (record at 77), the map POI, Cafe Two (at 44); "Bar" does not
    // start with the prefix, "Cafe other" is of another category.
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, bool>>{{77, true}, {7, false}, {44, true}}));
    // Along a route the user layer is queried by area and its objects read:
    // a box over the first 150 units east holds "cafe one", "Bar" and the
    // map POI.
    const std::vector<RectD> boxes = {{kX - 0.0005, kY - 0.0005, kX + 0.0015, kY + 0.0005}};
    ASSERT_EQ(search.SearchInAreas(kX, kY, 4, 0, "", 10, boxes), 3);
    got.clear();
    for (const auto& r : search.Results()) got.emplace_back(r->Id(), r->IsUserPoi());
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, bool>>{{77, true}, {7, false}, {110, true}}));
    // The user layer's own search is SearchNear; FindNear answers nothing.
    FindNearRequest request{4, 0, "", {}, 10, {}};
    EXPECT_EQ(users.FindNear(kPx, kPy, 0, request), 0);
    EXPECT_TRUE(request.ids.empty());
}

TEST(StopwatchTest, SumsRunsAcrossTheTickWrap) {
    // The clock starts 0x100 ticks before the 32-bit counter wraps. Advancing by 0x200 ends at
    // 0x100, and the unsigned difference 0x100 - 0xFFFFFF00 is still 0x200. Comparing the ticks or
    // using a wider signed type would break this.
    platform::ManualClock clock(0xFFFFFF00u);
    platform::ScopedClock scoped(clock);
    Stopwatch watch;
    watch.Start();
    clock.Advance(0x200);  // past the wrap
    watch.Stop();
    EXPECT_EQ(watch.totalMs, 0x200u);
    EXPECT_EQ(watch.endTick, 0x100u);
    clock.Advance(1000);  // not counted: stopped
    watch.Start();
    clock.Advance(30);
    watch.Stop();
    EXPECT_EQ(watch.totalMs, 0x200u + 30);
    watch.Reset();
    EXPECT_EQ(watch.startTick, 0u);
    EXPECT_EQ(watch.endTick, 0u);
    EXPECT_EQ(watch.totalMs, 0u);
}

namespace {

// Everything a user POI object answers, as one line.
std::string Describe(MapObject& object) {
    std::string line;
    // Integers come from columns 0 to 2 (category, subcategory, brand). The texts that follow are
    // name, street, number, city and info, in that order, so expected strings must use the same
    // sequence.
    for (int column : {0, 1, 2}) line += std::to_string(object.GetIntAttribute(column)) + "|";
    std::string text;
    for (int column : {3, 4, 5, 6, 9}) line += object.GetAttributeText(column, text) + "|";
    std::unique_ptr<Geometry> point(object.GetGeometry());
    line += std::to_string(point->X(0)) + "," + std::to_string(point->Y(0));
    return line;
}

std::string DescribeAt(UserPoiLayer& layer, int64_t id) {
    // A new object is made on every call and freed on return, so repeated calls test what the
    // layer keeps, not an object that is still alive.
    std::unique_ptr<MapObject> object(layer.CreateObject(id));
    return object != nullptr ? Describe(*object) : "none";
}

}  // namespace

TEST_F(UserPoiLayerTest, KeptRecordsAnswerAsTheFileDoesWhateverTheBudget) {
    std::vector<UserPoiFileRecord> records;
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        // Names grow from 0 to 77 characters and every other record has no info, so record sizes
        // differ widely. For i = 5 the name is 35 times "f", the category 3, the subcategory 105
        // and the info "info 5".
        records.push_back({1.0 + i * 0.001, 2.0 - i * 0.001, uint8_t(1 + i % 3), uint16_t(100 + i),
                           i, std::string(i * 7, 'a' + i), "1;City " + n + ";Street;" + n,
                           i % 2 ? "info " + n : ""});
    }
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi", records), 0);
    UserPoiLayer file(false, kUserPoiLayerFolder, "poi");
    // A budget of zero makes this layer the reference: its answers come from the file, and the
    // cached layers are compared with them.
    file.SetRecordCacheBytes(0);
    std::vector<int64_t> ids(records.size());
    ASSERT_EQ(file.Database().ListIds(ids.data(), int32_t(ids.size())), int(records.size()));
    // Ids where no record starts are never kept as if they did.
    ids.push_back(ids[1] + 1);
    ids.push_back(int64_t{1} << 30);
    std::vector<std::string> expected;
    for (int64_t id : ids) expected.push_back(DescribeAt(file, id));
    ASSERT_EQ(expected.back(), "none");

    const struct {
        const char* name;
        size_t budget;
    } budgets[] = {
        {"room for about two records", 250},
        {"the default", UserPoiLayer::kRecordCacheBytes},
    };
    for (const auto& b : budgets) {
        SCOPED_TRACE(b.name);
        UserPoiLayer layer(false, kUserPoiLayerFolder, "poi");
        layer.SetRecordCacheBytes(b.budget);
        // Forwards, backwards and forwards again: read, kept, and kept again
        // after a small budget had to start over.
        for (int pass = 0; pass < 3; ++pass) {
            for (size_t k = 0; k < ids.size(); ++k) {
                // The middle pass runs from the last id to the first, so with 14 ids k = 0 picks
                // index 13. It begins with the most recently read records, the ones a small budget
                // is likeliest to still hold.
                const size_t i = pass == 1 ? ids.size() - 1 - k : k;
                EXPECT_EQ(DescribeAt(layer, ids[i]), expected[i]) << pass << " " << i;
            }
        }
    }
}

TEST_F(UserPoiLayerTest, TheNextObjectSeesEveryChangeToTheDatabase) {
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi", {{1, 1, 1, 11, 0, "Old", "", ""}}), 0);
    // The first record of either database has id 44, so the same id must give different answers
    // once the database behind the layer changes.
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "other", {{3, 3, 2, 22, 5, "New", "", "x"}}), 0);
    std::string replaced;
    {
        UserPoiLayer other(false, kUserPoiLayerFolder, "other");
        // Becomes "2|22|5|New||||x|300000,300000", the answer each case must lead to.
        replaced = DescribeAt(other, 44);
    }
    ASSERT_NE(replaced, "none");
    const std::string usr = std::string(kUserPoiLayerFolder) + "\\poi.usr";
    // A database is a pair of files, .usr and .usr1, and both have to be replaced together.
    const std::string usr1 = usr + "1";
    const struct {
        const char* name;
        std::function<void(UserPoiLayer&, TempDeviceRoot&)> change;
    } cases[] = {
        {"files replaced while suspended",
         [&](UserPoiLayer& layer, TempDeviceRoot& root) {
             layer.Suspend();
             root.WriteFile(usr, root.ReadFile(std::string(kUserPoiLayerFolder) + "\\other.usr"));
             root.WriteFile(usr1, root.ReadFile(std::string(kUserPoiLayerFolder) + "\\other.usr1"));
             layer.Resume();
         }},
        {"deleted and made anew",
         [](UserPoiLayer& layer, TempDeviceRoot&) {
             // An ASSERT inside a lambda leaves only the lambda. The test goes on, and the
             // comparison after the change then reports on whatever state was reached.
             ASSERT_EQ(layer.DeleteFiles(), 0);
             // Open and Insert go straight to the database rather than through the layer, so kept
             // records must be dropped for changes made this way as well.
             ASSERT_EQ(layer.Database().Open(true, "poi"), 0);
             ASSERT_EQ(layer.Database().Insert(3, 3, 2, 22, 5, "New", "", "x"), 0);
         }},
        {"renamed, then another opened",
         [](UserPoiLayer& layer, TempDeviceRoot&) {
             ASSERT_EQ(layer.RenameFiles("moved"), 0);
             ASSERT_EQ(layer.Database().Open(false, "other"), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, because the one before replaced, deleted or renamed these
        // files.
        ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi", {{1, 1, 1, 11, 0, "Old", "", ""}}), 0);
        UserPoiLayer layer(false, kUserPoiLayerFolder, "poi");
        // This read is needed to get record 44 kept before the change. Without it a stale copy
        // could never appear and the check below would prove nothing.
        ASSERT_EQ(DescribeAt(layer, 44), "1|11|0|Old|||||100000,100000");
        c.change(layer, root_);
        EXPECT_EQ(DescribeAt(layer, 44), replaced);
    }

    // A deleted record leaves the next query while its object, kept or not,
    // still reads.
    ASSERT_EQ(WriteUserPoiDatabase(kUserPoiLayerFolder, "poi", {{1, 1, 1, 11, 0, "Old", "", ""}}), 0);
    UserPoiLayer layer(false, kUserPoiLayerFolder, "poi");
    const std::string before = DescribeAt(layer, 44);
    ASSERT_EQ(layer.Database().Delete(44), 0);
    ObjectIdList hits;
    const Rect all{-1000000, -1000000, 1000000, 1000000};
    EXPECT_EQ(layer.Query(&all, &hits, nullptr, 0), 0);
    EXPECT_EQ(hits.Count(), 0);
    // Deleting takes a record out of queries but does not make its id unreadable, so an id
    // obtained earlier still gives the full object.
    EXPECT_EQ(DescribeAt(layer, 44), before);
}
