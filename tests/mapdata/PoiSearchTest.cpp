/*
 * Runs PoiSearch over fake layers of map and user POIs placed around one fixed point, and compares
 * ids, distances and origin with expected lists. A test adds its map POIs first, then calls Map,
 * which opens the labels and links the short names, and only then makes the search from the
 * resulting database and map. Both ways of searching are covered: nearest first, and within
 * rectangles. The last test runs them on a worker thread while the layers keep changing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "FakeMapLayers.h"
#include "MapLabels.h"
#include "base/Callback.h"
#include "base/Thread.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"

namespace {

using fake::Layer;
using fake::Object;

// Plain values copied out of a result, so whole lists can be compared at once.
struct Found {
    int64_t id;
    int32_t distance;
    bool user;
    friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest finds this by its name and argument type and uses it to print mismatches.
void PrintTo(const Found& f, std::ostream* os) {
    *os << "{" << f.id << ", " << f.distance << "m" << (f.user ? ", user" : "") << "}";
}

std::vector<Found> Results(const PoiSearch& search) {
    std::vector<Found> out;
    for (const auto& r : search.Results()) out.push_back({r->Id(), r->distance, r->IsUserPoi()});
    return out;
}

class PoiSearchTest : public testing::Test {
protected:
    // The user layer gets a pointer to userUnits_, which is declared before it and therefore
    // outlives it.
    PoiSearchTest() : users_(new Layer()) { users_->SetCoordinateSystem(&userUnits_); }

    // A map POI dx, dy units from the search point with a short name.
    Object MapPoi(int64_t id, int32_t dx, int32_t dy, int32_t category, int32_t subcategory,
                  const std::string& name) {
        Object o;
        o.id = id;
        o.kind = 1;
        o.points = {kPx + dx, kPy + dy};
        o.ints = {{fake::kPoiCategory, category}, {fake::kPoiSubcategory, subcategory}};
        o.texts[fake::kPoiPlainName] = name;
        // Remembers which label belongs to the POI; the label's oid is looked up later, in Map.
        names_.push_back({id, labels_.Label(name)});
        return o;
    }

    // The map over the POIs, with short names once the labels are written.
    std::unique_ptr<MapLayerSet> Map(Layer* pois, RectD world = kWorld) {
        // Sets db_, so a PoiSearch made before this call would get a null database. POIs added to
        // the layer after it would have no short name.
        db_ = &labels_.Open();
        for (Object& o : pois->objects)
            for (const auto& [id, label] : names_)
                if (o.id == id) o.longs[fake::kPoiShortName] = labels_.LabelOid(label);
        return fake::MakeMap(world, {{"poi", pois}});
    }

    // The reverse of the layers' scale: 100000 units make one degree.
    double Degrees(int32_t units) const { return units / 100000.0; }

    MapLabels labels_;
    LabelDatabase* db_ = nullptr;
    std::vector<std::pair<int64_t, int>> names_;
    UnitCoordinateSystem userUnits_{100000};
    std::unique_ptr<Layer> users_;
};

TEST_F(PoiSearchTest, NearMapPoisComeFirstThenTheFirstLimitAreSorted) {
    auto* pois = fake::NewMapPoiLayer();
    // Five map POIs between 50 and 250 units away, listed out of order.
    const int32_t offsets[] = {250, 50, 200, 100, 150};
    for (int i = 0; i < 5; ++i) pois->Add(MapPoi(10 + i, 0, offsets[i], 4, 1, "P"));
    auto map = Map(pois);
    // Three user POIs nearer than all of them.
    for (int i = 0; i < 3; ++i)
        users_->Add(fake::UserPoi(100 + i, kPx + 10 * (i + 1), kPy, 4, 1, "U"));

    PoiSearch search(db_, map.get(), users_.get());
    // The five map POIs use up the limit, so the user POIs are left out although they lie 8 to 24
    // m away. Sorting happens only among those taken.
    ASSERT_EQ(search.SearchNear(kX, kY, 4, 0, "", 5), 5);
    const std::vector<Found> expected = {
        {11, 55, false}, {13, 111, false}, {14, 166, false}, {12, 222, false}, {10, 278, false}};
    EXPECT_EQ(Results(search), expected);

    // With room for more the user POIs join, the nearest first overall.
    ASSERT_EQ(search.SearchNear(kX, kY, 4, 0, "", 10), 8);
    EXPECT_EQ(Results(search).front(), (Found{100, 8, true}));
    EXPECT_EQ(Results(search).back(), (Found{10, 278, false}));
}

TEST_F(PoiSearchTest, NearAPointOutsideTheMapOnlyUserPois) {
    auto* pois = fake::NewMapPoiLayer();
    pois->Add(MapPoi(10, 0, 50, 4, 1, "P"));
    // This world ends at latitude 43.5, south of the search point.
    auto map = Map(pois, RectD{7.0, 43.0, 7.42, 43.5});
    users_->Add(fake::UserPoi(100, kPx + 10, kPy, 4, 1, "U"));
    PoiSearch search(db_, map.get(), users_.get());
    ASSERT_EQ(search.SearchNear(kX, kY, 4, 0, "", 5), 1);
    EXPECT_EQ(Results(search), (std::vector<Found>{{100, 8, true}}));
    // The map layer isn't even asked.
    EXPECT_EQ(pois->queries, 0);
}

TEST_F(PoiSearchTest, NegativeAnswerOfTheMapLayerIsPassedOn) {
    auto* pois = fake::NewMapPoiLayer();
    pois->Add(MapPoi(10, 0, 50, 4, 1, "P"));
    auto map = Map(pois);
    users_->Add(fake::UserPoi(100, kPx + 10, kPy, 4, 1, "U"));
    // Makes the fake layer answer with an error. The user POI close by must not turn that into a
    // result.
    pois->findNearAnswer = -3;
    PoiSearch search(db_, map.get(), users_.get());
    EXPECT_EQ(search.SearchNear(kX, kY, 4, 0, "", 5), -3);
    EXPECT_TRUE(search.Results().empty());
    // The lock was left: another thread can take it.
    std::atomic<bool> took{false};
    struct Take : Callback {
        Layer* layer;
        std::atomic<bool>* took;
        int Invoke() override {
            layer->lock.Enter();
            took->store(true);
            layer->lock.Leave();
            return 0;
        }
    } take;
    take.layer = pois;
    take.took = &took;
    Thread thread;
    ASSERT_TRUE(thread.Start(&take, false));
    // If the lock were still held, the thread would wait in Enter and this call would not return.
    thread.Join();
    EXPECT_TRUE(took.load());
}

TEST_F(PoiSearchTest, InAreasFiltersByCategorySubcategoryAndNameInAnyCase) {
    auto* pois = fake::NewMapPoiLayer();
    pois->Add(MapPoi(1, 10, 0, 4, 1, "STATION"));
    pois->Add(MapPoi(2, 20, 0, 4, 2, "Gare Station"));
    pois->Add(MapPoi(3, 30, 0, 5, 1, "Station"));  // another category
    pois->Add(MapPoi(4, 40, 0, 4, 1, "Hotel"));
    pois->Add(MapPoi(5, 3000, 0, 4, 1, "Station"));  // outside every rectangle
    auto map = Map(pois);
    users_->Add(fake::UserPoi(100, kPx + 5, kPy, 4, 3, "station du port"));
    users_->Add(fake::UserPoi(101, kPx + 6, kPy, 4, 1, "Museum"));
    PoiSearch search(db_, map.get(), users_.get());
    // Reaches 50 units to each side of the search point, so offsets of 10 to 40 are inside and
    // 3000 is not.
    const std::vector<RectD> areas = {{7.4195, 43.7295, 7.4205, 43.7305}};

    // Subcategory 0 and an empty name each let everything through. A name need not match from its
    // start: "stat" also finds "Gare Station". Ids are expected in order of distance, which puts
    // the user POIs at 5 and 6 units first.
    const struct {
        int32_t subcategory;
        const char* name;
        std::vector<int64_t> ids;
    } cases[] = {
        {0, "stat", {100, 1, 2}}, {1, "stat", {1}}, {0, "", {100, 101, 1, 2, 4}},
        {2, "GARE", {2}},         {0, "xyz", {}},
    };
    for (const auto& c : cases) {
        const int n = search.SearchInAreas(kX, kY, 4, c.subcategory, c.name, 10, areas);
        std::vector<int64_t> ids;
        for (const Found& f : Results(search)) ids.push_back(f.id);
        EXPECT_EQ(ids, c.ids) << c.subcategory << " " << c.name;
        EXPECT_EQ(n, int(c.ids.size()));
    }
}

TEST_F(PoiSearchTest, InAreasStopsOnceMoreThanTheLimitAreFound) {
    auto* pois = fake::NewMapPoiLayer();
    // Two POIs in each of three boxes along a line east.
    for (int box = 0; box < 3; ++box)
        for (int k = 0; k < 2; ++k)
            pois->Add(MapPoi(10 * box + k, 1000 * box + 10 * k, 0, 4, 1, "P"));
    auto map = Map(pois);
    std::vector<RectD> boxes;
    for (int box = 0; box < 3; ++box)
        boxes.push_back(RectD{Degrees(kPx + 1000 * box - 50), Degrees(kPy - 50),
                              Degrees(kPx + 1000 * box + 50), Degrees(kPy + 50)});
    // A box beyond the map is skipped without a query.
    boxes.insert(boxes.begin(), RectD{9.0, 43.0, 9.1, 43.1});
    // Searching without a user layer is allowed.
    PoiSearch search(db_, map.get(), nullptr);

    // The first box on the map gives two POIs, which is not enough; the second makes it four, more
    // than the limit of 3, so the search stops and keeps the three nearest.
    ASSERT_EQ(search.SearchInAreas(kX, kY, 4, 0, "", 3, boxes), 3);
    EXPECT_EQ(pois->queries, 2);  // the third box is not looked at
    std::vector<int64_t> ids;
    for (const Found& f : Results(search)) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<int64_t>{0, 1, 10}));
}

// The search runs on a worker thread while the UI thread keeps changing the
// layers under their locks; its answer must be what a plain scan gives.
TEST_F(PoiSearchTest, OnAWorkerThreadTheSameAsALinearScan) {
    auto* pois = fake::NewMapPoiLayer();
    // The fixed seed repeats the layout from run to run, but other standard libraries may draw
    // other numbers, so nothing below relies on particular POIs.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> offset(-2000, 2000);
    std::uniform_int_distribution<int32_t> kind(1, 3);
    const char* const words[] = {"Cafe", "Bar", "Hotel"};
    for (int i = 0; i < 300; ++i)
        pois->Add(MapPoi(i + 1, offset(random), offset(random), kind(random), kind(random),
                         words[i % 3]));
    for (int i = 0; i < 100; ++i)
        users_->Add(fake::UserPoi(1000 + i, kPx + offset(random), kPy + offset(random),
                                  kind(random), kind(random), words[i % 3]));
    auto map = Map(pois);
    const CoordinateSystem& cs = *map->GetCoordinateSystem();

    // Linear scan: POIs of category 2 and subcategory 1 named "Cafe", by
    // (distance, id).
    auto scan = [&](const Layer& layer, bool user, int32_t catColumn, int32_t subColumn,
                    std::vector<std::tuple<int32_t, int64_t, bool>>& out) {
        for (const Object& o : layer.objects) {
            if (o.ints.at(catColumn) != 2 || o.ints.at(subColumn) != 1) continue;
            const std::string name = user ? o.texts.at(3) : o.texts.at(fake::kPoiPlainName);
            if (name != "Cafe") continue;
            // Distance comes first and id second, so the plain tuple sort gives the order wanted.
            out.emplace_back(cs.DistanceUnits(o.points[0], o.points[1], kPx, kPy), o.id, user);
        }
    };
    std::vector<std::tuple<int32_t, int64_t, bool>> mapOnly;
    scan(*pois, false, fake::kPoiCategory, fake::kPoiSubcategory, mapOnly);
    std::vector<std::tuple<int32_t, int64_t, bool>> all = mapOnly;
    scan(*users_, true, 0, 1, all);
    std::sort(mapOnly.begin(), mapOnly.end());
    std::sort(all.begin(), all.end());
    // With at least five map matches no user POI gets into the near search, and with at most 50 in
    // all the area search is not cut off. Outside these bounds the expected lists would be wrong.
    ASSERT_GE(mapOnly.size(), 5u);
    ASSERT_LE(all.size(), 50u);
    auto found = [](const std::vector<std::tuple<int32_t, int64_t, bool>>& list, size_t n) {
        std::vector<Found> out;
        for (size_t i = 0; i < n && i < list.size(); ++i)
            out.push_back({std::get<1>(list[i]), std::get<0>(list[i]), std::get<2>(list[i])});
        return out;
    };

    // Near: the map POIs fill the five places. In areas: everything found.
    struct Run : Callback {
        PoiSearch* search;
        std::vector<RectD> areas;
        // Atomic because the UI side polls it while the worker runs. The other members are plain
        // and may be read only after Join.
        std::atomic<bool> done{false};
        int nearAnswer = 0;
        std::vector<Found> near;
        int areasAnswer = 0;
        int Invoke() override {
            nearAnswer = search->SearchNear(kX, kY, 2, 1, "Cafe", 5);
            // Copied at once, since the next search replaces the results.
            near = Results(*search);
            areasAnswer = search->SearchInAreas(kX, kY, 2, 1, "cafe", 50, areas);
            done.store(true);
            return 0;
        }
    };
    PoiSearch search(db_, map.get(), users_.get());
    Run run;
    run.search = &search;
    // Reaches 3000 units to each side, so offsets of up to 2000 are all inside.
    run.areas = {{7.39, 43.70, 7.45, 43.76}};
    Thread worker;
    ASSERT_TRUE(worker.Start(&run, false));
    // Meanwhile: objects come and go far away, as the map view's loading
    // would change them, always under the layer's lock.
    Object far = fake::UserPoi(-1, 0, 0, 9, 9, "far");
    while (!run.done.load()) {
        for (Layer* layer : {pois, users_.get()}) {
            // Adding may move the whole object array, so a search reading it without the lock
            // could follow dead memory. As both steps happen under one lock, the extra object is
            // never seen by a reader that holds it.
            layer->lock.Enter();
            layer->objects.push_back(far);
            layer->objects.pop_back();
            layer->lock.Leave();
        }
    }
    // Has to come before the answers are read, as the worker writes them without a lock.
    worker.Join();
    EXPECT_EQ(run.nearAnswer, 5);
    EXPECT_EQ(run.near, found(mapOnly, 5));
    EXPECT_EQ(run.areasAnswer, int(all.size()));
    // Still holds the area search, the last one the worker ran.
    EXPECT_EQ(Results(search), found(all, all.size()));
}

}  // namespace
