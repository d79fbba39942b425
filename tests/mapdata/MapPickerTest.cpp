/*
 * Checks what a tap on the map collects, driving MapPicker against in-memory map layers, labels,
 * settings and GPS logs. Tests place objects at small unit offsets from one tap point, run a pick,
 * and compare the records of each category with worked-out texts, ids and distances. The fixture
 * owns the label file, the settings store and the address source that the pickers share within a
 * test. Order matters: texts are registered first, then the label database is opened, and only
 * then are label oids put into objects and pickers built. Further tests cover road lookup by id,
 * GPS log record texts and the statistics over a whole log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMapLayers.h"
#include "MapLabels.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "mapdata/MapPicker.h"
#include "tools/GpsLogWriter.h"

namespace {

using fake::Layer;
using fake::Object;
using Texts = std::vector<std::string>;

// The tap at (kX, kY) in a view 0.02 degrees wide: the pick square is 20
// units either side, later POI rounds look 60 units either side.
constexpr RectD kView{7.41, 43.72, 7.43, 43.74};
// These are positions in the column list given to a Layer, so a layer must list "id_nazwy" first
// and "mescal_id" second for the helpers below to fill the right columns.
constexpr int32_t kName = 0;    // "id_nazwy"
constexpr int32_t kMescal = 1;  // "mescal_id"

// A name of 0 stands for an unnamed object; other values are label or group oids, which exist only
// once the label database is open.
Object Point(int64_t id, int32_t kind, int32_t dx, int32_t dy, int64_t name) {
    Object o;
    o.id = id;
    o.kind = kind;
    o.points = {kPx + dx, kPy + dy};
    o.longs[kName] = name;
    return o;
}

// A horizontal line dy units from the tap.
Object Line(int64_t id, int32_t kind, int32_t dy, int64_t name, int32_t mescal = 0) {
    Object o;
    o.id = id;
    o.kind = kind;
    o.shape = kGeometryPolyline;
    // The line reaches 100 units to either side, well past the pick square, so its distance from
    // the tap is simply the size of dy.
    o.points = {kPx - 100, kPy + dy, kPx + 100, kPy + dy};
    o.longs[kName] = name;
    o.ints[kMescal] = mescal;
    return o;
}

// A square of half side h centred dx units east of the tap.
Object Square(int64_t id, int32_t kind, int32_t h, int64_t name, int32_t dx = 0) {
    Object o;
    o.id = id;
    o.kind = kind;
    o.shape = kGeometryPolygon;
    // Corners run round the outline in order. The tap lies inside only while dx is smaller than h
    // in size.
    o.points = {kPx + dx - h, kPy - h, kPx + dx + h, kPy - h,
                kPx + dx + h, kPy + h, kPx + dx - h, kPy + h};
    o.longs[kName] = name;
    return o;
}

// GoogleTest builds a new fixture for each test, so settings and registered texts carry over
// between the rounds of a loop inside one test, but the fixture's members do not pass from test to
// test.
class MapPickerTest : public testing::Test {
protected:
    // Members are constructed before this body runs, so store_ already exists when the directory
    // of its two files is made.
    MapPickerTest() { labels_.Root().MakeDir("\\SDMMC\\Trovika"); }

    // The label of a text, added on first use; the database opens with the
    // first oid asked after Open.
    int L(const std::string& text) {
        // A repeated text returns its position in texts_, while a new one returns the number from
        // labels_. The two agree only if labels_ counts texts from 0 in the same order, so
        // register texts through this method alone.
        for (size_t i = 0; i < texts_.size(); ++i)
            if (texts_[i] == text) return static_cast<int>(i);
        texts_.push_back(text);
        return labels_.Label(text);
    }
    // Opens once and then hands back the same pointer, so tests, NamePois and Picker can all call
    // it without opening the database again.
    LabelDatabase* OpenLabels() { return db_ != nullptr ? db_ : (db_ = &labels_.Open()); }

    Object MapPoi(int64_t id, int32_t dx, int32_t dy, const std::string& name,
                  const std::string& street, const std::string& number, int32_t sub = 3) {
        Object o;
        o.id = id;
        o.kind = 1;
        o.points = {kPx + dx, kPy + dy};
        o.ints = {{fake::kPoiCategory, 1}, {fake::kPoiSubcategory, sub}, {fake::kPoiBrand, 5}};
        // Oids cannot be asked for yet, so the label numbers of name, street and house number wait
        // here under the object id until NamePois turns them into oids.
        pendingNames_.push_back({id, {L(name), L(street), L(number)}});
        return o;
    }

    // Gives the map POIs their label oids once the label file is written.
    void NamePois(Layer* pois) {
        // Every text must have been registered by now, because the oids below come from the opened
        // database.
        OpenLabels();
        for (Object& o : pois->objects)
            for (const auto& [id, names] : pendingNames_)
                if (o.id == id) {
                    // Matching is by id, so POI ids must differ within a layer. If an id was
                    // registered more than once, the last entry wins.
                    o.longs[fake::kPoiShortName] = labels_.LabelOid(names[0]);
                    o.longs[fake::kPoiStreet] = labels_.LabelOid(names[1]);
                    o.longs[fake::kPoiHouseNumber] = labels_.LabelOid(names[2]);
                }
    }

    // Building a picker opens the label database as a side effect, so register all texts and
    // groups before the first call. The defaults leave user POIs, log and traffic null, which the
    // picker has to cope with.
    MapPicker Picker(MapLayerSet* map, MapObjectSource* userPois = nullptr,
                     GpsLogIndex* log = nullptr, MapObjectSource* traffic = nullptr) {
        return MapPicker(map, &address_, userPois, log, store_, OpenLabels(), traffic);
    }

    static std::vector<Texts> TextsOf(const MapPicker& picker, int32_t category) {
        std::vector<Texts> out;
        for (int32_t i = 0; i < picker.CountOf(category); ++i) {
            // A fresh record for each index keeps texts of one record from showing up in the next.
            MapInfoRecord r;
            picker.GetRecord(category, i, r);
            out.push_back(r.texts);
        }
        return out;
    }
    static std::vector<std::string> ShortNames(const MapPicker& picker, int32_t category) {
        std::vector<std::string> out;
        // Text 3 of a POI record is its short name, after three numeric texts. at() throws on a
        // shorter record instead of reading past its end.
        for (const Texts& t : TextsOf(picker, category)) out.push_back(t.at(3));
        return out;
    }

    MapLabels labels_;
    std::vector<std::string> texts_;
    std::vector<std::pair<int64_t, std::vector<int>>> pendingNames_;
    // Null until OpenLabels has run; points at the database that labels_ returned.
    LabelDatabase* db_ = nullptr;
    fake::RoadNames address_;
    SettingsStore store_{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
};

TEST_F(MapPickerTest, CategoriesFilledInOrderWithTheirQuotas) {
    const int monaco = L("Monaco"), fontvieille = L("Fontvieille"), carlo = L("Monte-Carlo"),
              main = L("Main Street"), side = L("Side Street"), far = L("Far Street"),
              river = L("River"), trail = L("Trail"), monument = L("Monument"),
              aka = L("Old Monument");
    // An object whose name is a group oid yields one text per label of the group, as the
    // "Monument", "Old Monument" record below shows.
    const int group = labels_.Group({monument, aka});
    LabelDatabase* db = OpenLabels();
    (void)db;
    auto oid = [&](int label) { return labels_.LabelOid(label); };

    auto* towns = new Layer({"id_nazwy"});
    towns->Add(Point(1, 1, 5, 5, oid(monaco)));
    // Only one town is kept, and it is not the nearest: this one is 5 units from the tap, Monaco
    // at (5, 5) about 7, yet Monaco is expected.
    towns->Add(Point(2, 1, -5, 0, oid(fontvieille)));
    auto* areas = new Layer({"id_nazwy", "mescal_id"});
    // Pairs of object kind and class. The class decides the category: with these, kind 5 ends up
    // as an area, kind 7 in kInfoClass1 and kind 8 in kInfoClass4.
    areas->classes = {{5, 8}, {7, 1}, {8, 4}};
    // Same name as the town: passed over; an area beside the tap: not counted.
    areas->Add(Square(10, 5, 200, oid(monaco)));
    areas->Add(Square(11, 5, 200, oid(carlo)));
    // Spans 5 to 25 units east, so it overlaps the pick square but does not contain the tap. Areas
    // count only when the tap is inside them.
    areas->Add(Square(12, 5, 10, oid(fontvieille), 15));
    areas->Add(Line(13, 7, 8, oid(river)));
    areas->Add(Point(14, 8, 3, 3, labels_.GroupOid(group)));
    auto* roads = new Layer({"id_nazwy", "mescal_id"});
    // Classes 64 and 32 both count as roads here; class 128 on the routes layer below gives a
    // tourist route.
    roads->classes = {{3, 64}, {4, 32}};
    roads->Add(Line(20, 3, 2, oid(main), 4242));
    roads->Add(Line(21, 4, -6, oid(side)));
    // Its bounds meet the pick square but its nearest point lies outside.
    Object bend = Line(22, 3, 0, oid(far));
    // Both legs pass 25 units from the tap, outside the 20 unit square, while the bounding box
    // runs from -100 to 25 both ways and covers the tap. A test on bounds alone would wrongly list
    // this road.
    bend.points = {kPx - 100, kPy + 25, kPx + 25, kPy + 25, kPx + 25, kPy - 100};
    roads->Add(bend);
    auto* routes = new Layer({"id_nazwy"});
    routes->classes = {{9, 128}};
    routes->Add(Line(30, 9, -3, oid(trail)));
    auto map = fake::MakeMap(kWorld, {{"miejscowosci_punkty", towns},
                                      {"background1", areas},
                                      {"drogi_wszystkie", roads},
                                      {"turystyczna", routes}});
    store_.SetString(SettingSection::Map, SettingKey::MapShowTracks, "1");

    MapPicker picker = Picker(map.get());
    ASSERT_EQ(picker.PickAt(kView, kX, kY), 1);
    // One hundredth of the view width: 0.01 x 0.02 = 0.0002 degrees, which is the 20 units of the
    // pick square.
    EXPECT_DOUBLE_EQ(picker.Tolerance(), 0.01 * (kView.x1 - kView.x0));
    EXPECT_EQ(TextsOf(picker, kInfoTown), (std::vector<Texts>{{"Monaco"}}));
    EXPECT_EQ(TextsOf(picker, kInfoArea), (std::vector<Texts>{{"Monte-Carlo"}}));
    // Kind 4 comes before kind 3 from the collector; roads of class 64 carry
    // their routing id.
    EXPECT_EQ(TextsOf(picker, kInfoRoad),
              (std::vector<Texts>{{"Side Street"}, {"Main Street", "4242"}}));
    EXPECT_EQ(TextsOf(picker, kInfoTouristRoute), (std::vector<Texts>{{"Trail"}}));
    EXPECT_EQ(TextsOf(picker, kInfoClass1), (std::vector<Texts>{{"River"}}));
    EXPECT_EQ(TextsOf(picker, kInfoClass4), (std::vector<Texts>{{"Monument", "Old Monument"}}));

    // Running index over the categories in order.
    const std::vector<std::string> walk = {"Monaco", "Monte-Carlo", "Side Street", "Main Street",
                                           "Trail",  "River",       "Monument"};
    ASSERT_EQ(picker.RecordCount(), 7);
    // The running index counts through one category before the next: after one town and one area,
    // 2 and 3 are the two roads and 4 is the route.
    for (int32_t n = 0; n < 7; ++n) {
        MapInfoRecord r;
        picker.GetRecordAt(n, r);
        EXPECT_EQ(r.texts.at(0), walk[n]) << n;
    }
    MapInfoRecord road;
    picker.GetRecord(kInfoRoad, 1, road);
    EXPECT_EQ(road.id, 20);
    // The last argument picks the text column, and all records of the category are searched:
    // "4242" is text 1 of the second road, never a text 0.
    EXPECT_TRUE(picker.HasText(kInfoRoad, "4242", 1));
    EXPECT_FALSE(picker.HasText(kInfoRoad, "4242", 0));
    EXPECT_FALSE(picker.AllFull());

    picker.Clear();
    EXPECT_FALSE(picker.HasAny());
    EXPECT_EQ(picker.RecordCount(), 0);
}

TEST_F(MapPickerTest, UnnamedRoadStillGivesTheRoadDescription) {
    const struct {
        uint8_t level;
        // The address level chooses where the description goes: 9 still counts as a town, 10
        // already as an area, and 0 falls back to town.
        int32_t category;
    } cases[] = {{9, kInfoTown}, {10, kInfoArea}, {0, kInfoTown}};
    for (const auto& c : cases) {
        auto* roads = new Layer({"id_nazwy", "mescal_id"});
        roads->classes = {{3, 64}};
        // The shift binds before the or, so the id has 2 in its high word and 55 in its low word.
        // The address source is keyed by the low word alone, hence levels[55] and the text "road
        // 55".
        roads->Add(Line(int64_t{2} << 32 | 55, 3, 4, 0));
        auto map = fake::MakeMap(kWorld, {{"drogi_wszystkie", roads}});
        address_.levels[55] = c.level;
        MapPicker picker = Picker(map.get());
        ASSERT_EQ(picker.PickAt(kView, kX, kY), 1);
        EXPECT_EQ(picker.CountOf(kInfoRoad), 0);
        EXPECT_EQ(TextsOf(picker, c.category), (std::vector<Texts>{{"road 55"}})) << int(c.level);
        MapInfoRecord r;
        picker.GetRecord(c.category, 0, r);
        // The description is not tied to the road object, so its record carries no id.
        EXPECT_EQ(r.id, 0);
    }
}

TEST_F(MapPickerTest, NearestPoisFirstWiderRoundsAndNoRepeats) {
    auto* pois = fake::NewMapPoiLayer();
    // In the pick square: A 10 units east, B 5 north (nearest).
    pois->Add(MapPoi(1, 10, 0, "A", "Quai", "1"));
    pois->Add(MapPoi(2, 0, 5, "B", "Quai", "2"));
    // Within three tolerances: D 45 units, E 50 units, and F, a second entry
    // of A, at 35 units.
    pois->Add(MapPoi(4, -45, 0, "D", "Rue", "4"));
    pois->Add(MapPoi(5, 0, -50, "E", "Rue", "5"));
    // At 35 units this is the nearest of the wider round, but it repeats the texts of A under
    // another id. It must be passed over, leaving D at 45 to beat E at 50.
    pois->Add(MapPoi(6, 0, 35, "A", "Quai", "1"));
    NamePois(pois);
    auto map = fake::MakeMap(kWorld, {{"poi", pois}});
    // Suspended only after the map is built, so that the pick itself has to resume the layer. A
    // suspended road layer is treated differently: PickRoadsAt finds nothing in it.
    pois->suspended = true;

    MapPicker picker = Picker(map.get());
    ASSERT_EQ(picker.PickAt(kView, kX, kY), 1);
    // Two in the first round, then the nearest new one of the wider round.
    EXPECT_EQ(ShortNames(picker, kInfoMapPoi), (std::vector<std::string>{"B", "A", "D"}));
    EXPECT_FALSE(pois->suspended);  // a POI layer is resumed, not skipped
    const std::vector<Texts> texts = TextsOf(picker, kInfoMapPoi);
    EXPECT_EQ(texts[0], (Texts{"1", "3", "3005", "B", "Quai", "2", "", "", "", "", ""}));
    MapInfoRecord nearest;
    picker.GetRecord(kInfoMapPoi, 0, nearest);
    EXPECT_EQ(nearest.id, 2);
    EXPECT_EQ(nearest.distance, 5);  // from the tapped point: 5 units north
}

TEST_F(MapPickerTest, ThreeInTheSquareFillTheCategory) {
    auto* pois = fake::NewMapPoiLayer();
    // Added out of distance order, so the expected order can only come from sorting. Four POIs lie
    // in the square at 5, 10, 15 and 18 units; the quota of three drops Z, and no wider round is
    // needed for D.
    pois->Add(MapPoi(1, 15, 0, "C", "Quai", "3"));
    pois->Add(MapPoi(2, 10, 0, "A", "Quai", "1"));
    pois->Add(MapPoi(3, 0, 5, "B", "Quai", "2"));
    pois->Add(MapPoi(4, -18, 0, "Z", "Quai", "9"));
    pois->Add(MapPoi(5, -45, 0, "D", "Rue", "4"));
    NamePois(pois);
    auto map = fake::MakeMap(kWorld, {{"poi", pois}});
    MapPicker picker = Picker(map.get());
    picker.PickAt(kView, kX, kY);
    EXPECT_EQ(ShortNames(picker, kInfoMapPoi), (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(MapPickerTest, PoiShowTypeChoosesMapOrUserPois) {
    // Declared outside the loop because each user layer keeps using it. It has 100000 units to a
    // degree, so the kPx offsets mean the same place as on the map.
    UnitCoordinateSystem userUnits(100000);
    const struct {
        const char* mode;
        std::vector<std::string> map;
        std::vector<std::string> user;
    } cases[] = {
        {"0", {"B"}, {"U"}},
        {"1", {"B"}, {}},
        {"2", {}, {"U"}},
    };
    for (const auto& c : cases) {
        auto* pois = fake::NewMapPoiLayer();
        // From the second round on the label database is already open. That works because these
        // texts are in texts_ by then and L adds nothing new.
        pois->Add(MapPoi(1, 0, 5, "B", "Quai", "2"));
        NamePois(pois);
        auto map = fake::MakeMap(kWorld, {{"poi", pois}});
        // Handed straight to the picker rather than to the map, and declared before the picker so
        // that it outlives it.
        Layer users;
        users.SetCoordinateSystem(&userUnits);
        users.Add(fake::UserPoi(7, kPx + 3, kPy, 1, 2, "U", "Rue", "1"));
        store_.SetString(SettingSection::PoiVizCategory, SettingKey::PoiShowType, c.mode);
        MapPicker picker = Picker(map.get(), &users);
        picker.PickAt(kView, kX, kY);
        EXPECT_EQ(ShortNames(picker, kInfoMapPoi), c.map) << c.mode;
        EXPECT_EQ(ShortNames(picker, kInfoUserPoi), c.user) << c.mode;
    }
}

TEST_F(MapPickerTest, TrafficEventsNearestToTheTapFirst) {
    auto* traffic = new Layer();
    // A long event whose line passes 4 units from the tap, a short one 12
    // units away and one 30 units away; only two are listed.
    Object longEvent = Line(90, 3, 4, 0);
    // The ends lie 5000 units away, so the event ranks first only if distance is measured to the
    // line and not to its points.
    longEvent.points = {kPx - 5000, kPy + 4, kPx + 5000, kPy + 4};
    Object shortEvent = Point(91, 1, 12, 0, 0);
    Object third = Point(92, 1, 0, 30, 0);
    for (Object* o : {&longEvent, &shortEvent, &third})
        for (int32_t a = 1; a <= 33; ++a) o->ints[a] = a * 10 + int32_t(o->id);
    // Added farthest first, so layer order cannot produce the expected result.
    traffic->Add(third);
    traffic->Add(shortEvent);
    traffic->Add(longEvent);
    auto map = fake::MakeMap(kWorld, {});
    traffic->SetCoordinateSystem(map->GetCoordinateSystem());

    MapPicker picker = Picker(map.get(), nullptr, nullptr, traffic);
    // The third event lies outside the pick square and is not offered.
    ASSERT_EQ(picker.PickAt(kView, kX, kY), 1);
    ASSERT_EQ(picker.CountOf(kInfoTraffic), 2);
    MapInfoRecord first;
    MapInfoRecord second;
    picker.GetRecord(kInfoTraffic, 0, first);
    picker.GetRecord(kInfoTraffic, 1, second);
    EXPECT_EQ(first.id, 90);
    EXPECT_EQ(second.id, 91);
    ASSERT_EQ(first.texts.size(), 33u);
    EXPECT_EQ(first.texts[0], "100");
    EXPECT_EQ(first.texts[32], "420");
    // This layer was never given to MakeMap, so the test frees it itself, after the last read
    // through the picker.
    delete traffic;
}

TEST_F(MapPickerTest, GpsLogRecordTexts) {
    GpsLogRecord r;
    r.x = 7420123;
    r.y = -43730456;
    r.course = 271;
    r.speed = 54;
    r.altitude = -12;
    r.year = 2013;
    r.day = 5;
    r.month = 4;
    r.hours = 9;
    r.minutes = 7;
    r.seconds = 3;
    const std::vector<uint8_t> bytes = EncodeGpsLogRecord(r);
    // Coordinates stay raw integers in millionths of a degree. The day is not padded while month
    // and time are, and the course comes last although it is set before speed and altitude.
    EXPECT_EQ(GpsLogRecordTexts(bytes.data()),
              (Texts{"7420123", "-43730456", "5-04-2013", "09:07:03", "54 km/h", "-12 m", "271"}));
}

TEST_F(MapPickerTest, OutsideTheMapOnlyTheNearestLogPoint) {
    // A track running east along 43.73 N from 8.0 E, the map's edge.
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < 120; ++i) {
        GpsLogRecord r;
        // Steps of 100 millionths of a degree, so neighbouring records lie 0.0001 degree apart.
        // The speed equals the record number, which makes the chosen record easy to recognise.
        r.x = 8000000 + 100 * i;
        r.y = 43730000 + (i % 3);
        r.speed = static_cast<uint16_t>(i);
        r.year = 2013;
        r.day = 1;
        r.month = 2;
        records.push_back(r);
    }
    const std::vector<uint8_t> bytes = BuildGpsLog(records, 50);
    labels_.Root().WriteFile("\\LOGS\\track.glog", std::string(bytes.begin(), bytes.end()));
    GpsLogFileReader log;
    ASSERT_TRUE(log.Open("\\LOGS\\track.glog"));
    // The reader has to be open before the index is built over it, and the index built before a
    // picker uses it.
    GpsLogIndex index(log);
    ASSERT_EQ(index.Build(), 1);

    auto* towns = new Layer({"id_nazwy"});
    // A town without a name, which still counts as a record when the tap is inside the map.
    towns->Add(Point(1, 1, 0, 0, 0));
    auto map = fake::MakeMap(kWorld, {{"miejscowosci_punkty", towns}});
    // Record 61 lies at 8.0061: the tap 0.00004 east of it is nearest to it.
    MapPicker picker = Picker(map.get(), nullptr, &index);
    EXPECT_EQ(picker.GpsLogFileName(), "track.glog");
    const double x = 8.00614;
    ASSERT_EQ(picker.PickAt(RectD{x - 0.01, 43.72, x + 0.01, 43.74}, x, 43.73), 1);
    EXPECT_EQ(picker.RecordCount(), 1);
    ASSERT_EQ(picker.CountOf(kInfoGpsLog), 1);
    MapInfoRecord point;
    picker.GetRecord(kInfoGpsLog, 0, point);
    // The id is the block number: with 50 records to a block, 61 / 50 = 1. The latitude ends in 1
    // because 61 % 3 = 1.
    EXPECT_EQ(point.id, 1);  // the block holding record 61
    EXPECT_EQ(point.texts,
              (Texts{"8006100", "43730001", "1-02-2013", "00:00:00", "61 km/h", "0 m", "0"}));

    // Inside the map the same log point comes with the map's objects.
    MapPicker inside = Picker(map.get(), nullptr, &index);
    inside.PickAt(kView, kX, kY);
    // The view ends at 7.43 E and the track starts at 8.0 E, so no log point is near this tap.
    EXPECT_EQ(inside.CountOf(kInfoGpsLog), 0);
    EXPECT_EQ(inside.CountOf(kInfoTown), 1);
}

TEST_F(MapPickerTest, RoadsAroundAPointNearestFirst) {
    auto* roads = new Layer({"id_nazwy", "mescal_id"});
    // Kind 19 has road class 64 on purpose: it must be dropped for its kind, whereas kind 6 is
    // dropped for its class.
    roads->classes = {{3, 64}, {4, 32}, {19, 64}, {6, 1}};
    roads->Add(Line(1, 3, 30, 0));
    roads->Add(Line(2, 4, -10, 0));
    roads->Add(Line(3, 19, 1, 0));  // kinds 19 to 21 are ignored
    roads->Add(Line(4, 6, 2, 0));   // not a road class
    roads->Add(Line(5, 3, 60, 0));  // beyond 50 units
    roads->Add(Line(6, 4, 30, 0));  // equal distance: by id
    auto map = fake::MakeMap(kWorld, {{"drogi_wszystkie", roads}});
    MapPicker picker = Picker(map.get());
    // No view is passed, so the reach is a fixed 50 units and does not depend on the zoom.
    ASSERT_EQ(picker.PickRoadsAt(kX, kY), 1);
    std::vector<int64_t> ids;
    std::vector<int32_t> distances;
    for (int32_t i = 0; i < picker.CountOf(kInfoRoad); ++i) {
        MapInfoRecord r;
        picker.GetRecord(kInfoRoad, i, r);
        ids.push_back(r.id);
        distances.push_back(r.distance);
        // Unnamed roads are listed too, since this lookup gives only ids and distances.
        EXPECT_TRUE(r.texts.empty());
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{2, 1, 6}));
    EXPECT_EQ(distances[0], 11);  // 10 units north-south are 11 m
    roads->suspended = true;
    // A suspended road layer is skipped, and the three records of the previous call must be gone
    // as well.
    EXPECT_EQ(picker.PickRoadsAt(kX, kY), 0);
    EXPECT_EQ(picker.CountOf(kInfoRoad), 0);
}

TEST_F(MapPickerTest, TheRoadsLinkIdAndThePointProjectedOntoItsLine) {
    auto* roads = new Layer({"id_nazwy", "mescal_id"});
    roads->classes = {{3, 64}};
    roads->Add(Line(1, 3, 30, 0, 4711));
    auto map = fake::MakeMap(kWorld, {{"drogi_wszystkie", roads}});
    const MapPicker picker = Picker(map.get());
    EXPECT_EQ(picker.RoadLinkId(1, 0), 4711u);
    EXPECT_EQ(picker.RoadLinkId(2, 0), 0u) << "no such road";
    // The id is passed as low word, then high word, so (1, 1) means 2^32 + 1, which is not road 1.
    EXPECT_EQ(picker.RoadLinkId(1, 1), 0u) << "the high word counts";

    // The line runs east-west 30 units north of the tap: the tap, 5 units
    // east, lands straight north on it.
    int32_t x = -1;
    int32_t y = -1;
    ASSERT_TRUE(picker.ProjectOnRoad(1, 0, kPx + 5, kPy, x, y));
    EXPECT_EQ(x, kPx + 5);
    EXPECT_EQ(y, kPy + 30);
    // Reset to a value no projection here would give, so that a write on failure would show.
    x = y = -1;
    EXPECT_FALSE(picker.ProjectOnRoad(2, 0, kPx, kPy, x, y));
    EXPECT_EQ(x, -1) << "untouched";
    // Without a map both road lookups report failure through their return value.
    const MapPicker noMap = Picker(nullptr);
    EXPECT_FALSE(noMap.ProjectOnRoad(1, 0, kPx, kPy, x, y));
    EXPECT_EQ(noMap.RoadLinkId(1, 0), 0u);
}

TEST_F(MapPickerTest, TheLogsSeriesAndSummaryCoverEveryBlock) {
    // Blocks of 4 records (the last of 3), one a second from 9:59:58, climbing out
    // of a hollow 2 m below the sea, standing still twice.
    std::vector<GpsLogRecord> records;
    const uint16_t speeds[] = {0, 10, 20, 0, 30, 40, 50, 60, 70, 80, 90};
    for (int i = 0; i < 11; ++i) {
        GpsLogRecord r;
        r.x = 7420000 + 1000 * i;
        r.y = 43730000;
        r.speed = speeds[i];
        r.altitude = int16_t(i - 2);
        r.year = 2026;
        r.month = 12;
        r.day = 14;
        // The first two records fall at 9:59:58 and 9:59:59, the rest at 10:00:00 to 10:00:08, so
        // the duration has to be carried across the hour.
        r.hours = uint8_t(i < 2 ? 9 : 10);
        r.minutes = uint8_t(i < 2 ? 59 : 0);
        r.seconds = uint8_t(i < 2 ? 58 + i : i - 2);
        records.push_back(r);
    }
    const std::vector<uint8_t> bytes = BuildGpsLog(records, 4);
    labels_.Root().WriteFile("\\LOGS\\drive.glog", std::string(bytes.begin(), bytes.end()));
    GpsLogFileReader log;
    ASSERT_TRUE(log.Open("\\LOGS\\drive.glog"));
    GpsLogIndex index(log);
    ASSERT_EQ(index.Build(), 1);
    const MapPicker picker = Picker(nullptr, nullptr, &index);

    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    const Pairs speedSeries = picker.LogSpeeds();
    const Pairs heightSeries = picker.LogHeights();
    ASSERT_EQ(speedSeries.size(), 11u);
    ASSERT_EQ(heightSeries.size(), 11u);
    // Each pair is a value and its time packed as hours << 16 | minutes << 8 | seconds; the shifts
    // bind before the or.
    EXPECT_EQ(speedSeries.front(), (std::pair<int32_t, int32_t>{0, 9 << 16 | 59 << 8 | 58}));
    EXPECT_EQ(speedSeries.back(), (std::pair<int32_t, int32_t>{90, 10 << 16 | 8}));
    EXPECT_EQ(heightSeries.front().first, -2);
    // Record 8 is the first of the third block: altitude 8 - 2 = 6 at 10:00:06. A series that
    // stopped early or skipped a block would fail here.
    EXPECT_EQ(heightSeries[8], (std::pair<int32_t, int32_t>{6, 10 << 16 | 6}));

    // 10 steps of 0.001 degree along 43.73 N: 10 x 80.5 m. Speeds sum to
    // 450: 40 over all 11 records, 50 over the 9 moving ones.
    const Texts summary = picker.LogStatistics();
    // Averages are cut, not rounded: 450 / 11 = 40.9 gives 40. Unlike the texts of a single
    // record, the times here are not padded, hence "10:0:8".
    EXPECT_EQ(summary, (Texts{"2026.12.14 9:59:58", "2026.12.14 10:0:8", "804 m", "0 h 0 m 10 s",
                              "40 km/h", "50 km/h", "90 km/h", "11"}));

    // Without a log the series, the summary and the file name come back empty.
    const MapPicker noLog = Picker(nullptr);
    EXPECT_TRUE(noLog.LogSpeeds().empty());
    EXPECT_TRUE(noLog.LogHeights().empty());
    EXPECT_TRUE(noLog.LogStatistics().empty());
    EXPECT_EQ(noLog.GpsLogFileName(), "");
}

}  // namespace
