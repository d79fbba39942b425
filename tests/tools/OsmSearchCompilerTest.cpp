/*
 * Compiles OSM extracts into map sets inside a temporary device root and checks what the search
 * side then finds in them: towns, streets, house numbers and points of interest. A small
 * hand-written extract has answers that can be worked out from its tags, while the Monaco extract
 * is read a second time directly with libosmium to get the expected names and positions.
 * CompiledSearch does the compiling and opening in its constructor, and its lookups may be used
 * once Ready() holds. Further tests reach the same data through the map manager and through the
 * command line tools. Positions are integers in hundred-thousandths of a degree unless a test says
 * degrees.
 */
#include <gtest/gtest.h>

#include "tools/OsmSearchCompiler.h"
// libosmium's builders trip a false -Wstringop-overread once inlined (a gcc
// warning that clang does not know).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/CriticalSection.h"
#include "base/SettingsStore.h"
#include "mapdata/AddressDatabase.h"
#include "mapdata/Geocoder.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapObject.h"
#include "search/FileGeocoder.h"
#include "search/GeosetLayerSource.h"
#include "search/PoiCategories.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tools/CompleteMapSet.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PoiCategoryWriter.h"

namespace fs = std::filesystem;

namespace {

// A device path: the compiler gets it translated by HostPath, whereas the folder scans and the
// label database take it as it stands.
constexpr const char* kSearchMapSet = "\\maps\\osm";

// The UI texts of the program's kit, as the catalogue names its entries.
class KitTexts : public PoiTextSource {
public:
    // Each line is a number, a TAB and the text; atoi stops at the TAB. Lines without a TAB are
    // skipped, and if the file cannot be opened the map stays empty, so every text comes back
    // empty.
    KitTexts() {
        std::ifstream in(fs::path(SourceDir()) / "tools" / "kit" / "en_GB.txt");
        std::string line;
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) texts_[std::atoi(line.c_str())] = line.substr(tab + 1);
        }
    }
    std::string GetText(int32_t id) const override {
        const auto it = texts_.find(id);
        return it == texts_.end() ? std::string() : it->second;
    }

private:
    std::map<int32_t, std::string> texts_;
};

// The catalogue as the program parses the definitions the demo ships.
std::map<std::string, PoiSubcategory> CatalogueByName() {
    const KitTexts texts;
    // Keyed by the subcategory's name, so of two lines with one name the later would win. A line
    // that does not parse is reported but does not stop the loop.
    std::map<std::string, PoiSubcategory> out;
    std::istringstream lines(PoiDefinitionText(OsmPoiDefinitions()));
    std::string line;
    while (std::getline(lines, line)) {
        PoiSubcategory s;
        EXPECT_TRUE(ParsePoiDefinitionLine(line, texts, s)) << line;
        out[s.subcategoryName] = s;
    }
    return out;
}

// One search hit; 7.4005 degrees east is held as x = 740050.
struct Found {
    uint32_t id = 0;
    std::string name;
    int32_t x = 0, y = 0;
};

// A map set compiled into a device root and searched through the program's
// geocoder and POI index layer.
class CompiledSearch {
public:
    // Opens the set in the order the parts depend on each other: compile, scan the folders, load
    // the labels, then index the geocoder that is given both. A failed step leaves Ready() false,
    // so a test must assert that before searching; after an early return some of the pointers are
    // still null.
    explicit CompiledSearch(const std::string& input) {
        OsmCompileOptions options;
        options.input = input;
        options.target = root_.HostPath(kSearchMapSet);
        root_.MakeDir("\\maps");
        compiled_ = CompileOsmMapCached(options, nullptr, error_);
        if (!compiled_) return;
        folders_.Scan(kSearchMapSet);
        labels_ = std::make_unique<LabelDatabase>(kSearchMapSet, folders_.Folders());
        labels_->Load();
        geocoder_ = std::make_unique<FileGeocoder>(folders_, labels_.get());
        if (const int code = geocoder_->IndexMapFolders(); code != 0) {
            error_ = "the geocoder does not open the set: " + std::to_string(code);
            return;
        }
        // Set before the POI layer is tried, so that Ready() tests the layer by its own pointer.
        opened_ = true;
        if (files_.GetFolderSet().Scan(kSearchMapSet) > 0 && files_.Load() == 0) {
            // The layer files are named by position: the POI layer's is "b2".
            const auto& names = OsmMapLayerNames();
            // Taken from the compiler's list, so the name follows if layers are added or moved:
            // position 1 gives "b2".
            const size_t poi = size_t(std::find(names.begin(), names.end(), "poi") - names.begin());
            poi_.reset(files_.CreatePoiIndexLayer("b" + std::to_string(poi + 1)));
        }
        if (poi_ == nullptr) error_ = "no POI layer";
    }

    bool Ready() const { return compiled_ && opened_ && poi_ != nullptr; }
    const std::string& Error() const { return error_; }

    // The towns, the streets of a town or the numbers of a street (level 1,
    // 2, 3 under the record `parent`) one of whose words begins with text.
    std::vector<Found> Search(int level, const GeocoderRecord& parent, const std::string& text) {
        // Where the records of a level start depends on the parent: towns start at 0 and need
        // none, streets start at the town's streetIndex1 and numbers at the street's levelData.
        // Passing a record of the wrong level would point at unrelated data.
        const int32_t index = level == 1   ? 0
                              : level == 2 ? parent.streetIndex1
                                           : parent.levelData;
        std::vector<Found> out;
        // A level that cannot be set gives the same empty result as a text without matches.
        if (geocoder_->SetLevel(level, index, level == 1 ? 0 : parent.id) != 0) return out;
        uint32_t count = 0;
        std::vector<uint32_t> ids;
        // The text goes through the geocoder's own normalisation first, which is how "emi" can
        // meet "Émile". An empty text is used by the tests to list everything under the parent.
        geocoder_->Search(geocoder_->NormalizeText(text), nullptr, count, ids, false, true, false);
        for (uint32_t id : ids) {
            // ReadObject reads at the level set above, so the records are copied out here, before
            // another lookup can move the geocoder to a different level.
            const GeocoderRecord r = geocoder_->ReadObject(id);
            out.push_back({id, r.name, r.x, r.y});
        }
        return out;
    }
    // Sets the level again because the geocoder keeps a single current one and a search in between
    // may have changed it. An id has a meaning only together with the level and parent it was
    // found under.
    GeocoderRecord Record(int level, const GeocoderRecord& parent, uint32_t id) {
        const int32_t index = level == 1   ? 0
                              : level == 2 ? parent.streetIndex1
                                           : parent.levelData;
        geocoder_->SetLevel(level, index, level == 1 ? 0 : parent.id);
        return geocoder_->ReadObject(id);
    }
    std::vector<GeocoderRecord> Towns() {
        std::vector<GeocoderRecord> towns;
        // The search result is a finished list before the loop begins, so Record may reset the
        // level while it is walked.
        for (const Found& f : Search(1, {}, "")) towns.push_back(Record(1, {}, f.id));
        return towns;
    }
    // The streets named exactly `name` of every town, found by `prefix`.
    std::vector<GeocoderRecord> Streets(const std::string& prefix, const std::string& name) {
        std::vector<GeocoderRecord> streets;
        for (const GeocoderRecord& town : Towns()) {
            for (const Found& f : Search(2, town, prefix)) {
                // The search matches beginnings of words and may return other streets as well,
                // hence the comparison with the whole name. One name can give several records:
                // "Rue du Port" gives one in Alpha and one in Beta.
                if (f.name == name) streets.push_back(Record(2, town, f.id));
            }
        }
        return streets;
    }
    // Where the numbers `number` of the streets named `street` lie.
    std::vector<std::pair<int32_t, int32_t>> Houses(const std::string& street,
                                                    const std::string& number) {
        std::vector<std::pair<int32_t, int32_t>> at;
        for (const GeocoderRecord& s : Streets(street, street)) {
            for (const Found& f : Search(3, s, number)) {
                // Searching "1" may also return "12", so the number is compared whole. Positions
                // from all towns with such a street are collected together, which lets a test see
                // a number that landed in the wrong town as well as the right one.
                if (f.name == number) at.push_back({f.x, f.y});
            }
        }
        return at;
    }

    // Ids and positions of the POIs the index finds nearest to (x, y).
    std::vector<std::pair<int64_t, std::pair<int32_t, int32_t>>> Pois(int32_t x, int32_t y,
                                                                      FindNearRequest request) {
        // The request is a copy of the caller's, so the ids FindNear puts into it stay here. The
        // order of the ids is kept, which a Monaco test relies on to find the nearest first.
        // Objects without geometry are left out, so the result can be shorter than the id list.
        std::vector<std::pair<int64_t, std::pair<int32_t, int32_t>>> out;
        // Held until the return, so that the search and the creation of the objects it found
        // happen under one lock.
        ScopedCriticalSection hold(poi_->GetLock());
        poi_->FindNear(x, y, 0, request);
        for (int64_t id : request.ids) {
            std::unique_ptr<MapObject> object(poi_->CreateObject(id));
            std::unique_ptr<Geometry> g(object ? object->GetGeometry() : nullptr);
            if (g != nullptr && g->PointCount() > 0) out.push_back({id, {g->X(0), g->Y(0)}});
        }
        return out;
    }

private:
    // Declared first and therefore destroyed last, after the geocoder and the layer that were
    // opened under it.
    TempDeviceRoot root_;
    std::string error_;
    bool compiled_ = false;
    bool opened_ = false;
    MapFolderSet folders_;
    // Must stay above geocoder_, which is given a raw pointer to it: members are destroyed from
    // the bottom up, so the geocoder goes first.
    std::unique_ptr<LabelDatabase> labels_;
    std::unique_ptr<FileGeocoder> geocoder_;
    // Likewise above poi_, the layer it creates.
    SearchMapSetFiles files_;
    std::unique_ptr<MapLayer> poi_;
};

// --- The tag rules on a hand-made extract -------------------------------------

// Two villages 0.1 degrees apart that both have a "Rue du Port" (Alpha's in
// two ways), a district drawn as a boundary relation, addresses on a node,
// on a building outline, in an associatedStreet relation and by addr:place,
// two POIs, one with a quote and a semicolon in its name, a street in
// Cyrillic letters, and a street and a number that are only separators.
constexpr const char* kExtract = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
 <bounds minlat="43.69" minlon="7.39" maxlat="43.72" maxlon="7.62"/>
 <node id="1" lat="43.7000" lon="7.4000"><tag k="place" v="village"/><tag k="name" v="Alpha"/></node>
 <node id="2" lat="43.7000" lon="7.5000"><tag k="place" v="village"/><tag k="name" v="Beta"/></node>
 <node id="10" lat="43.7010" lon="7.4000"/>
 <node id="11" lat="43.7010" lon="7.4010"/>
 <node id="12" lat="43.7010" lon="7.4020"/>
 <node id="13" lat="43.7010" lon="7.5000"/>
 <node id="14" lat="43.7010" lon="7.5010"/>
 <node id="15" lat="43.7020" lon="7.4000"/>
 <node id="16" lat="43.7020" lon="7.4010"/>
 <node id="20" lat="43.7011" lon="7.4005"><tag k="addr:housenumber" v="12"/><tag k="addr:street" v="Rue du Port"/></node>
 <node id="21" lat="43.7021" lon="7.4005"><tag k="addr:housenumber" v="7"/></node>
 <node id="22" lat="43.6990" lon="7.4100"><tag k="addr:housenumber" v="1"/><tag k="addr:place" v="Hameau"/></node>
 <node id="23" lat="43.7012" lon="7.4008"><tag k="addr:housenumber" v="."/><tag k="addr:street" v="Rue du Port"/></node>
 <node id="30" lat="43.7008" lon="7.5002"/>
 <node id="31" lat="43.7008" lon="7.5006"/>
 <node id="32" lat="43.7006" lon="7.5006"/>
 <node id="33" lat="43.7006" lon="7.5002"/>
 <node id="40" lat="43.7100" lon="7.6000"/>
 <node id="41" lat="43.7100" lon="7.6100"/>
 <node id="42" lat="43.7200" lon="7.6100"/>
 <node id="43" lat="43.7200" lon="7.6000"/>
 <node id="44" lat="43.7150" lon="7.6020"/>
 <node id="45" lat="43.7150" lon="7.6040"/>
 <node id="50" lat="43.7012" lon="7.4012"><tag k="amenity" v="restaurant"/><tag k="name" v="Chez 'Lou'; l'ami"/></node>
 <node id="51" lat="43.7012" lon="7.4015"><tag k="amenity" v="pharmacy"/><tag k="name" v="Pharmacie du Port"/></node>
 <way id="100"><nd ref="10"/><nd ref="11"/><tag k="highway" v="residential"/><tag k="name" v="Rue du Port"/></way>
 <way id="101"><nd ref="11"/><nd ref="12"/><tag k="highway" v="residential"/><tag k="name" v="Rue du Port"/></way>
 <way id="102"><nd ref="13"/><nd ref="14"/><tag k="highway" v="residential"/><tag k="name" v="Rue du Port"/></way>
 <way id="103"><nd ref="15"/><nd ref="16"/><tag k="highway" v="tertiary"/><tag k="name" v="Avenue Émile"/></way>
 <way id="104"><nd ref="30"/><nd ref="31"/><nd ref="32"/><nd ref="33"/><nd ref="30"/><tag k="building" v="yes"/><tag k="addr:housenumber" v="3bis"/><tag k="addr:street" v="Rue du Port"/></way>
 <way id="105"><nd ref="40"/><nd ref="41"/><nd ref="42"/><nd ref="43"/><nd ref="40"/></way>
 <way id="106"><nd ref="44"/><nd ref="45"/><tag k="highway" v="service"/><tag k="name" v="Chemin Haut"/></way>
 <way id="107"><nd ref="10"/><nd ref="15"/><tag k="highway" v="footway"/><tag k="name" v="-"/></way>
 <way id="108"><nd ref="13"/><nd ref="30"/><tag k="highway" v="footway"/><tag k="name" v="Улица Мира"/></way>
 <relation id="200"><member type="way" ref="103" role="street"/><member type="node" ref="21" role="house"/><tag k="type" v="associatedStreet"/><tag k="name" v="Avenue Émile"/></relation>
 <relation id="201"><member type="way" ref="105" role="outer"/><tag k="type" v="boundary"/><tag k="boundary" v="administrative"/><tag k="admin_level" v="10"/><tag k="name" v="Gamma"/></relation>
</osm>
)";

// Owns a fresh temporary folder with the extract in it and removes both at the end of the test.
class ExtractFile {
public:
    explicit ExtractFile(const std::string& content) {
        // mkdtemp writes the generated name over the six X characters, so it needs a writable
        // string, and the folder is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "trovika-w73-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
        folder_ = pattern;
        // The stream is a temporary that closes at the end of the statement, so the whole content
        // is on disk before Path() is handed to a compiler.
        std::ofstream(folder_ / "fixture.osm", std::ios::binary) << content;
    }
    ~ExtractFile() {
        // The overload with an error code does not throw for a file system error, which a
        // destructor must not let out.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string Path() const { return (folder_ / "fixture.osm").string(); }

private:
    fs::path folder_;
};

// Duplicates vanish in the set, so a caller who cares about them has to compare the number of hits
// too.
std::set<std::string> Names(const std::vector<Found>& found) {
    std::set<std::string> names;
    for (const Found& f : found) names.insert(f.name);
    return names;
}

TEST(OsmSearchCompilerTest, TownsStreetsAndNumbersFollowTheTags) {
    ExtractFile file(kExtract);
    CompiledSearch set(file.Path());
    ASSERT_TRUE(set.Ready()) << set.Error();

    std::map<std::string, GeocoderRecord> towns;
    for (const GeocoderRecord& t : set.Towns()) towns[t.name] = t;
    // Two place nodes and the boundary relation make three; "Hameau", known only from addr:place,
    // is expected below as a street of Alpha. The check is fatal because towns[...] further down
    // would quietly insert an empty record for a missing name.
    ASSERT_EQ(towns.size(), 3u);
    EXPECT_EQ(towns.count("Gamma"), 1u);

    const struct {
        const char* town;
        const char* text;
        // The complete set expected, so extra hits fail as well. Alpha's case with an empty text
        // thereby shows that the footway named "-" got no record.
        std::set<std::string> streets;
    } streetCases[] = {
        {"Alpha", "port", {"Rue du Port"}},  // two ways, one street
        {"Beta", "ru", {"Rue du Port"}},
        {"Alpha", "emi", {"Avenue Émile"}},  // accents fold
        {"Alpha", "", {"Rue du Port", "Avenue Émile", "Hameau"}},
        {"Gamma", "chem", {"Chemin Haut"}},  // inside the district's boundary
        {"Beta", "hau", {}},
        {"Beta", "ули", {"Улица Мира"}},  // stored as written
    };
    for (const auto& c : streetCases) {
        SCOPED_TRACE(std::string(c.town) + " / " + c.text);
        const std::vector<Found> found = set.Search(2, towns[c.town], c.text);
        EXPECT_EQ(Names(found), c.streets);
        // Names() alone would not notice ways 100 and 101 each getting a record: the set would
        // still hold one "Rue du Port" while the hits numbered two.
        EXPECT_EQ(found.size(), c.streets.size()) << "one record per street";
    }

    // Each number lies where its node or the middle of its outline is.
    const struct {
        const char* street;
        const char* number;
        // In degrees. The outline of way 104 runs from 7.5002 to 7.5006 and from 43.7006 to
        // 43.7008, so its middle is 7.5004, 43.7007.
        double lon, lat;
    } houseCases[] = {
        {"Rue du Port", "12", 7.4005, 43.7011},
        {"Rue du Port", "3bis", 7.5004, 43.7007},  // building outline, in Beta
        {"Avenue Émile", "7", 7.4005, 43.7021},    // associatedStreet
        {"Hameau", "1", 7.4100, 43.6990},          // addr:place
    };
    for (const auto& c : houseCases) {
        SCOPED_TRACE(std::string(c.street) + " " + c.number);
        const auto at = set.Houses(c.street, c.number);
        // Exactly one over all towns: "12" must not turn up in Beta's street of the same name.
        ASSERT_EQ(at.size(), 1u);
        // 7.5004 degrees becomes 750040; one unit of difference is allowed for rounding.
        EXPECT_NEAR(at[0].first, c.lon * 100000, 1);
        EXPECT_NEAR(at[0].second, c.lat * 100000, 1);
    }
}

TEST(OsmSearchCompilerTest, PoisShowUnderTheCataloguesSubcategoriesAndNamesStayData) {
    ExtractFile file(kExtract);
    CompiledSearch set(file.Path());
    ASSERT_TRUE(set.Ready()) << set.Error();
    const std::map<std::string, PoiSubcategory> catalogue = CatalogueByName();
    // That is 7.4010, 43.7010. The restaurant lies 20 units east of it and the pharmacy 50, and
    // the limit of 20 leaves room for both, so it is the filters that must bring the result down
    // to one.
    const int32_t x = 740100, y = 4370100;

    const struct {
        // Empty means the request keeps its default category and subcategory, and the name alone
        // selects. The name fragments are cut from the middle of the names, so they also show that
        // a match need not start at the beginning.
        const char* subcategory;
        const char* name;
        double lon;
    } cases[] = {
        {"Restaurant", "", 7.4012}, {"Pharmacy", "", 7.4015}, {"Restaurant", "'Lou'; l'a", 7.4012},
        {"", "'Lou'; l'a", 7.4012}, {"", "du Port", 7.4015},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subcategory) + " / " + c.name);
        FindNearRequest request;
        request.limit = 20;
        request.name = c.name;
        if (*c.subcategory != 0) {
            // Fatal, since at() below would throw for a name the catalogue lacks.
            ASSERT_EQ(catalogue.count(c.subcategory), 1u);
            request.category = catalogue.at(c.subcategory).categoryId;
            request.subcategory = catalogue.at(c.subcategory).subcategoryId;
        }
        const auto found = set.Pois(x, y, request);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].second.first, c.lon * 100000, 1);
    }
    // A name that would end the SQL text finds nothing and changes nothing.
    FindNearRequest attack;
    attack.limit = 20;
    attack.name = "x'; delete from p; --";
    EXPECT_TRUE(set.Pois(x, y, attack).empty());
    FindNearRequest all;
    all.limit = 20;
    all.category = catalogue.at("Restaurant").categoryId;
    // Asked after the odd name: the restaurant must still be there. Only the category is set, so a
    // count of one also shows that the pharmacy belongs to another category.
    EXPECT_EQ(set.Pois(x, y, all).size(), 1u);
}

// The compiler's class table and the shipped definitions are kept separately and must agree on
// name, category and subcategory. A class changed in just one of them would store points under
// numbers the catalogue shows differently or not at all.
TEST(OsmSearchCompilerTest, EveryCompiledSubcategoryIsNamedInTheCatalogue) {
    const std::map<std::string, PoiSubcategory> catalogue = CatalogueByName();
    std::set<int32_t> listed;
    for (const auto& [name, s] : catalogue) listed.insert(s.subcategoryId);
    for (const OsmPoiClass& c : OsmPoiClasses()) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        ASSERT_EQ(catalogue.count(c.name), 1u);
        EXPECT_EQ(catalogue.at(c.name).subcategoryId, c.subcategory);
        EXPECT_EQ(catalogue.at(c.name).categoryId, c.category);
    }
    // The catch-all entries of the keys' values no row lists.
    for (const char* tag : {"amenity=shelter", "shop=books", "tourism=zoo", "leisure=dog_park"}) {
        SCOPED_TRACE(tag);
        // Splits at the equals sign: "amenity=shelter" gives the key "amenity" of 7 characters,
        // and the value is what follows from position 8.
        const std::string key = std::string(tag).substr(0, std::string(tag).find('='));
        const std::string value = std::string(tag).substr(key.size() + 1);
        const auto [category, sub] =
            OsmPoiClassOf([&](const char* k) { return k == key ? value.c_str() : nullptr; });
        // Category 0 stands for an object without a class.
        EXPECT_NE(category, 0);
        EXPECT_EQ(listed.count(sub), 1u);
    }
}

// The program's own path: the map manager opens the set and its address
// database resolves written addresses through the geocoder files.
TEST(OsmSearchCompilerTest, TheMapManagersAddressDatabaseResolvesTheAddresses) {
    ExtractFile file(kExtract);
    TempDeviceRoot root;
    root.SetProgramPath();
    root.MakeDir("\\SDMMC\\Trovika");
    OsmCompileOptions options;
    options.input = file.Path();
    options.target = root.HostPath("\\SDMMC\\Trovika\\Map");
    std::string error;
    // Compiled straight into the folder the map manager will open, without the cached variant
    // CompiledSearch uses.
    ASSERT_TRUE(CompileOsmMap(options, nullptr, error)) << error;
    ASSERT_TRUE(WritePanelStyleFile("\\SDMMC\\Trovika"));
    SettingsStore settings("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    // The factory is global to the process, so the old one is kept and put back once the set has
    // loaded.
    const GeocoderFactory previous = SetGeocoderFactory({});
    RegisterFileGeocoder();
    MapManager manager(settings);
    // The steps build on each other, and && stops at the first that fails. The outcome is kept
    // instead of asserted here, because a fatal assertion returns from the test and would leave
    // the factory changed for the tests after it.
    const bool loaded = manager.GetMapSetCount() == 1 &&
                        manager.SelectMapSetByPath("\\SDMMC\\Trovika\\Map") == 1 &&
                        manager.LoadMapSet() == 1;
    SetGeocoderFactory(previous);
    ASSERT_TRUE(loaded);
    AddressDatabase* addresses = manager.GetMapData();
    ASSERT_NE(addresses, nullptr);

    const struct {
        AddressQuery query;
        int32_t code;
        // In degrees, and read only for the cases that expect an address; the others leave the
        // loop before it.
        double lon;
    } cases[] = {
        {{kOsmSearchAreaId, "Alpha", "Rue du Port", "12"}, kAddressFound, 7.4005},
        {{kOsmSearchAreaId, "Beta", "Rue du Port", "3bis"}, kAddressFound, 7.5004},
        {{kOsmSearchAreaId, "Beta", "Rue du Port", "12"}, kAddressNoHouseNumber, 0},
        {{kOsmSearchAreaId, "Beta", "Avenue Émile", ""}, kAddressNoStreet, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.townName + " / " + c.query.streetName + " " + c.query.houseNumber);
        std::vector<AddressResult> results;
        ASSERT_EQ(addresses->ResolveAddress(c.query, results), c.code);
        if (c.code != kAddressFound) continue;
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].houseNumber.name, c.query.houseNumber);
        // These results carry degrees, so 1e-5 here is the one map unit allowed in the other
        // tests.
        EXPECT_NEAR(results[0].houseNumber.longitude, c.lon, 1e-5);
    }
}

// What a command of the build's tools folder printed; status out.
std::string RunTool(const std::string& command, int& status) {
    // The command's first word is the tool's name, as the folder is put directly before it. A
    // shell splits the rest, so arguments with spaces or quotes must arrive already quoted.
    // Standard error is not captured.
    FILE* pipe = popen((std::string(BinaryDir()) + "/tools/" + command).c_str(), "r");
    std::string out;
    if (pipe == nullptr) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // This is the wait status, not the bare exit code; 0 means the tool ended normally with exit
    // code 0.
    status = pclose(pipe);
    return out;
}

TEST(OsmSearchCompilerTest, TheShellCommandsQueryTheCompiledSet) {
    ExtractFile file(kExtract);
    TempDeviceRoot root;
    // The two arguments the query tools start with, the device root on the host and the set's path
    // on the device, ending in a space so that more can follow.
    const std::string set = "'" + root.HostRoot() + "' '\\maps\\osm' ";
    root.MakeDir("\\maps");
    int status = -1;
    RunTool("trovika_osm_compile '" + file.Path() + "' '" + root.HostPath("\\maps\\osm") + "'",
            status);
    ASSERT_EQ(status, 0);

    const struct {
        std::string args;
        // The geocoder prints name, x and y, so 7.5004, 43.7007 reads 750040 and 4370070. The POI
        // tool prints a distance in metres: the pharmacy is at the point asked for, and the
        // restaurant is 30 units to the west, at about 0.80 m each, which makes 24.
        std::string printed;  // after the id and a TAB
    } cases[] = {
        {"trovika_geocode " + set + "numbers Beta 'Rue du Port' 3", "3bis\t750040\t4370070\n"},
        {"trovika_geocode " + set + "streets Alpha 'avenue e'", "Avenue Émile\t740100\t4370200\n"},
        {"trovika_poi_near " + set + "7.4015 43.7012 6/601", "0\n"},
        {"trovika_poi_near " + set + "7.4015 43.7012 1/101 \"'Lou'\"", "24\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string out = RunTool(c.args, status);
        EXPECT_EQ(status, 0);
        const size_t tab = out.find('\t');
        ASSERT_NE(tab, std::string::npos) << out;
        // Ids are not fixed by the extract and are cut off at the first TAB. Everything after it
        // is compared, so a second line of output would fail too.
        EXPECT_EQ(out.substr(tab + 1), c.printed);
    }
}

// --- Monaco ------------------------------------------------------------------

struct MonacoCounts : osmium::handler::Handler {
    // The names of ways that carry both a highway and a name tag, gathered without the compiler as
    // the expected answer.
    std::set<std::string> streetNames;
    struct House {
        std::string street, number;
        double x, y;
    };
    // From nodes alone; addresses on buildings or in relations are not expected from here.
    std::vector<House> houses;
    std::map<std::string, std::vector<std::pair<double, double>>> amenities;  // by value
    struct Poi {
        int32_t category, subcategory;
        double x, y;
    };
    std::vector<Poi> pois;  // nodes of the classes the compiler maps

    void node(const osmium::Node& n) {
        const char* street = n.tags()["addr:street"];
        const char* number = n.tags()["addr:housenumber"];
        // In map units but not rounded, so the tests can measure how far the stored integers are
        // off.
        const double x = n.location().lon() * 100000, y = n.location().lat() * 100000;
        if (street != nullptr && number != nullptr) houses.push_back({street, number, x, y});
        if (const char* amenity = n.tags()["amenity"]) amenities[amenity].push_back({x, y});
        // The expected class comes from the shared class function, so the test on these nodes
        // checks storing and finding, not the choice of the class.
        const auto [category, sub] = OsmPoiClassOf([&n](const char* key) { return n.tags()[key]; });
        if (category != 0) pois.push_back({category, sub, x, y});
    }
    void way(const osmium::Way& w) {
        const char* name = w.tags()["name"];
        if (w.tags()["highway"] != nullptr && name != nullptr) streetNames.insert(name);
    }
};

// Compiles and reads Monaco once for all tests of the suite, which only query the shared pair.
// Without the extract both pointers stay null and each test is skipped.
class MonacoSearchTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        set_ = new CompiledSearch(MonacoExtract());
        counts_ = new MonacoCounts;
        osmium::io::Reader reader{MonacoExtract()};
        // Feeds every node and way of the extract to the handler; relations are not looked at.
        osmium::apply(reader, *counts_);
        reader.close();
    }
    static void TearDownTestSuite() {
        delete set_;
        delete counts_;
    }
    void SetUp() override {
        // Has to come first: the skip returns from SetUp before the null pointer would be used.
        if (set_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(set_->Ready()) << set_->Error();
    }
    static CompiledSearch* set_;
    static MonacoCounts* counts_;
};
CompiledSearch* MonacoSearchTest::set_ = nullptr;
MonacoCounts* MonacoSearchTest::counts_ = nullptr;

TEST_F(MonacoSearchTest, EveryNamedStreetIsFoundByTheBeginningOfItsName) {
    // Lower bounds like this keep the test from passing on an extract that was read as nearly
    // empty.
    ASSERT_GT(counts_->streetNames.size(), 300u);
    const std::vector<GeocoderRecord> towns = set_->Towns();
    ASSERT_GT(towns.size(), 5u);
    std::set<std::string> found;
    // Names that share a beginning are grouped, so each beginning is searched once per town and
    // not once per street.
    std::map<std::string, std::set<std::string>> byPrefix;
    for (const std::string& name : counts_->streetNames) {
        // The first three characters of the name, whole UTF-8 sequences.
        size_t n = 0;
        for (int chars = 0; n < name.size() && chars < 3; ++chars) {
            // Steps over one character: its first byte, then any continuation bytes, which have
            // the form 10xxxxxx. For "Émile" the É takes two bytes, so three characters end at
            // byte 4 and give "Émi".
            ++n;
            while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
        }
        byPrefix[name.substr(0, n)].insert(name);
    }
    for (const auto& [prefix, names] : byPrefix) {
        for (const GeocoderRecord& town : towns) {
            // Which town a street was filed under is not known from the tags here, so a hit in any
            // town counts.
            for (const Found& f : set_->Search(2, town, prefix)) found.insert(f.name);
        }
    }
    std::vector<std::string> missing;
    for (const std::string& name : counts_->streetNames) {
        // A longer name is expected in the set with its first 255 bytes.
        if (found.count(name.substr(0, 255)) == 0) missing.push_back(name);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(missing.empty()) << missing.size() << " streets not found, the first "
                                 << missing.front();
}

TEST_F(MonacoSearchTest, EveryAddressNodeIsFoundByStreetAndNumberWithin30Metres) {
    ASSERT_GT(counts_->houses.size(), 40u);
    size_t missing = 0;
    for (const MonacoCounts::House& h : counts_->houses) {
        bool near = false;
        // The same street and number can exist in several towns; one of them close enough will do.
        for (const auto& [x, y] : set_->Houses(h.street, h.number)) {
            // 1 map unit is 1.11 m north-south and 0.80 m east-west here.
            near = near || std::hypot((x - h.x) * 0.80, (y - h.y) * 1.11) <= 30;
        }
        // missing grows only for an address that was not found, since && stops before it
        // otherwise. The first five are named, and the rest show in the total.
        if (!near && ++missing <= 5) ADD_FAILURE() << h.street << " " << h.number;
    }
    EXPECT_EQ(missing, 0u);
}

TEST_F(MonacoSearchTest, RestaurantsAndPharmaciesAreFoundAroundThemUnderTheirSubcategory) {
    const std::map<std::string, PoiSubcategory> catalogue = CatalogueByName();
    const struct {
        const char* value;
        const char* subcategory;
    } cases[] = {{"restaurant", "Restaurant"}, {"pharmacy", "Pharmacy"}, {"cafe", "Cafe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The map's [] makes an empty list for a value the extract lacks, which the next check
        // then rejects.
        const auto& nodes = counts_->amenities[c.value];
        ASSERT_GE(nodes.size(), 3u);
        const PoiSubcategory& s = catalogue.at(c.subcategory);
        for (const auto& [x, y] : nodes) {
            FindNearRequest request;
            request.category = s.categoryId;
            request.subcategory = s.subcategoryId;
            request.limit = 20;
            const auto found =
                set_->Pois(int32_t(std::lround(x)), int32_t(std::lround(y)), request);
            ASSERT_FALSE(found.empty());
            // Only the first hit is looked at, so this also tests that the nearest comes first.
            // Rounding to whole units moves a point by at most half a unit on each axis, 0.71
            // together, which stays within 1.0.
            EXPECT_LE(std::hypot(found[0].second.first - x, found[0].second.second - y), 1.0);
        }
    }
}

TEST_F(MonacoSearchTest, EveryPoiNodeIsFoundAroundItselfWithItsCategory) {
    ASSERT_GT(counts_->pois.size(), 500u);
    size_t missing = 0;
    for (const MonacoCounts::Poi& p : counts_->pois) {
        FindNearRequest request;
        request.category = p.category;
        request.subcategory = p.subcategory;
        request.limit = 20;
        bool found = false;
        // Unlike the test above, any of the up to 20 hits may be the node itself, so the order
        // among close neighbours of one class does not matter.
        for (const auto& [id, at] :
             set_->Pois(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)), request)) {
            found = found || std::hypot(at.first - p.x, at.second - p.y) <= 1.0;
        }
        if (!found && ++missing <= 5) ADD_FAILURE() << p.subcategory << " at " << p.x << " " << p.y;
    }
    EXPECT_EQ(missing, 0u);
}

}  // namespace
