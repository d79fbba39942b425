// Fuzz target of the geocoder files: the input is a selector byte and the
// bytes of "d.geo" (its header made valid, so that the records, the area
// table and the indexes are reached) or of "i.geo" beside a written "d.geo".
// Opening, every level's search and the decoding of what they find must
// neither crash nor read outside the data.
// fuzz-max-len: 65536
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapdata/ContainerHeader.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "search/FileGeocoder.h"
#include "tools/GeocoderWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// The three switches go straight into the writer's options while the places stay the same. These
// cover awkward cases: two streets named "Długa" in one town, a street without houses, names
// outside ASCII, a house number with a letter ("10A") and one too large for 16 bits ("70000").
GeocoderSource SeedSource(int charWidth, bool compressed, bool compact) {
    GeocoderSource s;
    s.areaCode = 1;
    s.charWidth = charWidth;
    s.compressedKeys = compressed;
    s.compactHouseIndexes = compact;
    s.enumLimit = 2;
    GeoWriterArea area;
    area.id = 1;
    area.separators = " -";
    area.towns.push_back({"Region", 100, 100, -1, 4, 0, {}});
    GeoWriterTown town{"Nowe Miasto", 200, 200, 0, 9, 1, {}};
    town.streets.push_back({"Długa", 300, 300, 1, {{"1", 300, 300}, {"10A", 310, 320}}});
    town.streets.push_back({"Długa", 400, 400, 1, {{"70000", 9000, 9000}}});
    town.streets.push_back({"Łąkowa", 500, 500, 0, {}});
    area.towns.push_back(town);
    area.towns.push_back({"Nowe", 200, 200, 1, 13, 0, {}});
    s.areas.push_back(area);
    s.crossRefs = {{10, 0, 1}};
    return s;
}

// Built at the first call and kept for the whole run, because it supplies the partner of the file
// under test, the labels and the first 20 header bytes.
const GeocoderOutput& Written() {
    static const GeocoderOutput out = WriteGeocoder(SeedSource(1, false, false));
    return out;
}

// Walks down from areas to towns, streets and houses. Levels 2 and 3 are opened with numbers read
// from a record of the level above, so damaged links get followed too. At most 16 towns, 16
// streets of each and 16 houses of each are decoded, up to 4096 houses an area, which limits the
// time spent on one input.
void Exercise(FileGeocoder& g) {
    std::set<int32_t> areas;
    g.GetAreaIds(areas);
    for (int32_t area : areas) {
        if (g.SelectArea(static_cast<uint16_t>(area)) != 0) continue;
        g.SetLevel(1, 0, 0);
        uint32_t count = 0;
        std::vector<uint32_t> ids, next;
        for (const char* text : {"", "N", "NO", "D", "X"}) {
            g.Search(text, &next, count, ids, true, false, false);
        }
        g.Search("", &next, count, ids, false, true, false);
        // A copy, because the searches further down put their own results into ids.
        std::vector<uint32_t> towns = ids;
        if (towns.size() > 16) towns.resize(16);
        for (uint32_t town : towns) {
            const GeocoderRecord t = g.ReadObject(town);
            if (g.SetLevel(2, t.streetIndex1, t.id) != 0) continue;
            g.Search("", &next, count, ids, true, true, false);
            std::vector<uint32_t> streets = ids;
            if (streets.size() > 16) streets.resize(16);
            for (uint32_t street : streets) {
                const GeocoderRecord s = g.ReadObject(street);
                if (g.SetLevel(3, s.levelData, s.id) != 0) continue;
                g.Search("1", &next, count, ids, false, false, true);
                g.Search("", &next, count, ids, false, true, false);
                for (size_t i = 0; i < ids.size() && i < 16; ++i) {
                    g.ReadObject(ids[i]);
                }
            }
        }
    }
    // Runs even when no area could be selected; 10 is the first number of the cross reference in
    // SeedSource.
    std::vector<GeocoderName> chain;
    g.OtherMapTownName(10, 1);
    g.OtherMapTownChain(10, 1, chain);
}

std::string Seed(uint8_t selector, const std::vector<uint8_t>& bytes) {
    std::string seed(1, static_cast<char>(selector));
    seed.append(bytes.begin(), bytes.end());
    return seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool asIndex = data[0] & 1;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const GeocoderOutput& w = Written();
    std::vector<uint8_t> geoData = asIndex ? w.data : bytes;
    const std::vector<uint8_t>& geoIndex = asIndex ? bytes : w.index;
    // The second sum fills bytes 40 to 43, hence the limit of 44; a shorter file is written as it
    // came.
    if (!asIndex && geoData.size() >= 44) {
        // A valid header over the fuzzed fields.
        std::memcpy(geoData.data(), w.data.data(), 20);
        // Has to precede the second sum, which starts at this byte: a change made afterwards would
        // no longer match it.
        if (geoData[24] == 0) geoData[24] = 1;
        const uint32_t first = HeaderChecksum(geoData.data(), 0, 20);
        const uint32_t second = HeaderChecksum(geoData.data(), 24, 39);
        std::memcpy(geoData.data() + 20, &first, 4);
        std::memcpy(geoData.data() + 40, &second, 4);
    }
    // The three files replace those of the previous input. Writing them also sets the device root,
    // on which the device paths below depend, so it comes before the scan.
    WriteFuzzFile("d.geo", geoData.data(), geoData.size(), "pol");
    WriteFuzzFile("i.geo", geoIndex.data(), geoIndex.size(), "pol");
    WriteFuzzFile("labels.mdf", w.labels.data(), w.labels.size(), "pol");

    MapFolderSet folders;
    folders.Scan("\\");
    folders.SetFolders({"pol"});
    LabelDatabase labels("\\", {"pol"});
    labels.Load();
    // Holds the address of labels, which is declared earlier and so outlives it.
    FileGeocoder geocoder(folders, &labels);
    geocoder.IndexMapFolders();
    Exercise(geocoder);
    return 0;
}

// Seeds: the written files of a few variants, each as "d.geo" and as "i.geo".
std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (int width : {1, 2}) {
        for (bool compressed : {false, true}) {
            // Exactly one of compressed and compact is set, which gives four variants and eight
            // seeds. Each index seed later runs beside the "d.geo" of Written, which has neither
            // set.
            const GeocoderOutput out = WriteGeocoder(SeedSource(width, compressed, !compressed));
            seeds.push_back(Seed(0, out.data));
            seeds.push_back(Seed(1, out.index));
        }
    }
    return seeds;
}
