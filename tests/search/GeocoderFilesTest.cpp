/*
 * Fixes the byte layout of the address files and the error codes for bad ones. A tiny source is
 * written and its bytes are compared with values worked out by hand, then the same source is read
 * back through FileGeocoder, so writer and reader can't drift apart together. The later tests
 * damage one part of that file at a time, or leave a file out, and expect a definite code from the
 * opening functions. The fixed offsets 126, 143 and 155 hold only for the shape of TinySource.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/ContainerHeader.h"
#include "search/GeocoderFiles.h"
#include "search/GeocoderFixture.h"
#include "tools/LabelFileWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One area (id 7) with one town "A", one street "B" and one house "12".
GeocoderSource TinySource() {
    GeocoderSource s;
    s.areaCode = 1;
    GeoWriterArea area;
    area.id = 7;
    GeoWriterTown town{"A", 100, 200, -1, 5, 3, {}};
    // The house lies exactly on its street, which makes the position bytes of its record zero.
    GeoWriterStreet street{"B", 10, 20, 0, {{"12", 10, 20}}};
    town.streets.push_back(street);
    area.towns.push_back(town);
    s.areas.push_back(area);
    return s;
}

void PutLe32(Bytes& b, uint32_t v) {
    // Writes the low byte first whatever the host's byte order: 126 becomes 126, 0, 0, 0.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEST(GeocoderFiles, HandMadeRecordsMatchWriterAndReader) {
    // Header worked out by hand: magic bytes sum to 910, the mark adds 509
    // and the version 3: 1422 * 117 = 166374 = 0x000289E6. Town region at
    // 44 + 82 = 126, streets at 143, houses at 155, cross-references at 159;
    // second sum (1 + 143 + 155 + 159 + 1) * 117 = 53703 = 0xD1C7.
    const Bytes header = {'V',  'E', 'L', '_',  'G',  'E', 'O', 'C',  'O',  'D',  'E',
                          'R',  0,   0,   0xFE, 0xFF, 0,   0,   3,    0,    0xE6, 0x89,
                          0x02, 0,   1,   143,  0,    0,   0,   155,  0,    0,    0,
                          159,  0,   0,   0,    1,    0,   0,   0xC7, 0xD1, 0,    0};
    // The same area code and labels as in TinySource give the label offsets the records must hold.
    // The offsets are read only after Build.
    LabelFileWriter labels(1);
    const int a = labels.AddLabel("A");
    const int b = labels.AddLabel("B");
    labels.Build();
    Bytes records;
    PutLe32(records, labels.LabelOffset(a));
    PutLe32(records, 100);
    PutLe32(records, 200);
    // The town has no enclosing unit: -1 in the source is stored as 0.
    PutLe32(records, 0);
    // Both values share one byte, 5 * 16 + 3 = 0x53; the reader splits it into levelData 5 and
    // extra 3.
    records.push_back(0x53);  // kind code 5, second value 3
    PutLe32(records, labels.LabelOffset(b));
    PutLe32(records, 10);
    PutLe32(records, 20);
    records.insert(records.end(), {0, 0, 0, 12});  // number 12 at the base position

    const GeocoderOutput out = WriteGeocoder(TinySource());
    // The slices below reach up to byte 159, so a shorter result must stop the test here.
    ASSERT_GE(out.data.size(), 159u);
    EXPECT_EQ(Bytes(out.data.begin(), out.data.begin() + 44), header);
    // The area record: id 7, town region 126, separator " "; the index
    // offsets point into "i.geo".
    EXPECT_EQ(out.data[44], 7);
    EXPECT_EQ(out.data[45], 0);
    EXPECT_EQ(Bytes(out.data.begin() + 54, out.data.begin() + 58), Bytes({126, 0, 0, 0}));
    EXPECT_EQ(out.data[44 + 62], ' ');
    EXPECT_EQ(out.data[44 + 63], 0);
    for (size_t field = 6; field < 62; field += 4) {
        // Field 10 is the town region in the data file, checked above; the fields visited must lie
        // inside the index file.
        if (field == 10 || field == 42) continue;
        uint32_t offset = 0;
        // Copied rather than cast, since 44 + 6 = 50 is not aligned for a 32-bit read.
        std::memcpy(&offset, out.data.data() + 44 + field, 4);
        EXPECT_GT(offset, 0u) << field;
        EXPECT_LT(offset, out.index.size()) << field;
    }
    EXPECT_EQ(Bytes(out.data.begin() + 126, out.data.begin() + 159), records);

    TempDeviceRoot root;
    WriteGeoFolder(root, "pol", TinySource());
    GeoSet set({"pol"});
    FileGeocoder& g = *set.geocoder;
    ASSERT_EQ(g.IndexMapFolders(), 0);
    EXPECT_EQ(g.GetCurrentArea(), 7);
    // The ids used here are offsets in d.geo: 126 for the town, then 126 + 17 = 143 for the street
    // and 143 + 12 = 155 for the house.
    const GeocoderRecord town = g.ReadObject(126);
    EXPECT_EQ(town.kind, 1);
    EXPECT_EQ(town.name, "A");
    EXPECT_EQ(town.x, 100);
    EXPECT_EQ(town.y, 200);
    EXPECT_EQ(town.levelData, 5);
    EXPECT_EQ(town.extra, 3u);
    EXPECT_EQ(town.areaId, 7);
    EXPECT_EQ(town.streetIndex1, static_cast<int32_t>(out.streetIndexes[0][0]));
    const GeocoderRecord street = g.ReadObject(143);
    // The street record holds just a label offset and a position, so its kind and parent have to
    // be found outside the record.
    EXPECT_EQ(street.kind, 2);
    EXPECT_EQ(street.name, "B");
    EXPECT_EQ(street.parent, 126u);
    EXPECT_EQ(street.extra, 0u);
    EXPECT_GT(street.levelData, 0);
    const GeocoderRecord house = g.ReadObject(155);
    EXPECT_EQ(house.kind, 3);
    EXPECT_EQ(house.name, "12");
    EXPECT_EQ(house.parent, 143u);
    EXPECT_EQ(house.x, 10);
    EXPECT_EQ(house.y, 20);
}

// A name's label id puts the area code from bit 30 up, across the two
// words of the id: codes of 4 and more reach into the high word.
TEST(GeocoderFiles, NamesComeFromTheLabelFileOfTheMapsAreaCode) {
    // Code 37 is 9 * 4 + 1, so it puts 1 into the top two bits of the low word and 9 into the high
    // word. Code 3 is the largest that fits the low word alone.
    for (uint16_t code : {1, 3, 4, 37, 63}) {
        SCOPED_TRACE(code);
        TempDeviceRoot root;
        GeocoderSource source = TinySource();
        source.areaCode = code;
        WriteGeoFolder(root, "pol", source);
        GeoSet set({"pol"});
        ASSERT_EQ(set.geocoder->IndexMapFolders(), 0);
        EXPECT_EQ(set.geocoder->ReadObject(126).name, "A");
        EXPECT_EQ(set.geocoder->ReadObject(143).name, "B");
    }
}

// Sets both checksums of a damaged header again, so that only the damage
// under test is seen.
void Resum(Bytes& d, bool second = true) {
    // The end of the range is excluded: bytes 0 to 19 are summed here and 24 to 38 below. Neither
    // sum covers the other, so their order doesn't matter.
    const uint32_t first = HeaderChecksum(d.data(), 0, 20);
    std::memcpy(d.data() + 20, &first, 4);
    if (second) {
        const uint32_t tail = HeaderChecksum(d.data(), 24, 39);
        std::memcpy(d.data() + 40, &tail, 4);
    }
}

TEST(GeocoderFiles, DamagedHeadersGiveTheirCodes) {
    const Bytes good = WriteGeocoder(TinySource()).data;
    // The two openings differ in two cases. The other-map opening accepts a wrong second sum but
    // refuses a foreign area code; the main opening does the reverse.
    struct Case {
        const char* name;
        void (*damage)(Bytes&);
        int code;
        int otherCode;  // what the other-map opening says (expecting code 1)
    } cases[] = {
        {"intact", [](Bytes&) {}, 0, 0},
        {"short header", [](Bytes& d) { d.resize(30); }, -404, -404},
        {"empty file", [](Bytes& d) { d.clear(); }, -404, -404},
        {"first sum", [](Bytes& d) { d[21] ^= 1; }, -404, -404},
        {"magic",
         [](Bytes& d) {
             // Without new sums this damage would be reported as -404, the checksum code, and the
             // magic check would not be reached.
             d[0] = 'W';
             Resum(d);
         },
         -405, -405},
        {"padding after magic",
         [](Bytes& d) {
             d[13] = 'X';
             Resum(d);
         },
         -405, -405},
        {"mark",
         [](Bytes& d) {
             d[14] = 0xFD;
             Resum(d);
         },
         -405, -405},
        {"second sum", [](Bytes& d) { d[41] ^= 1; }, -404, 0},
        {"version 2",
         [](Bytes& d) {
             d[18] = 2;
             Resum(d);
         },
         -406, -406},
        {"version 4",
         [](Bytes& d) {
             d[18] = 4;
             Resum(d);
         },
         -406, -406},
        {"no area",
         [](Bytes& d) {
             d[24] = 0;
             Resum(d);
         },
         -407, -407},
        {"area record cut", [](Bytes& d) { d.resize(44 + 40); }, -404, -404},
        {"bytes 16 and 17 are free",
         [](Bytes& d) {
             // These bytes may hold anything but still count in the first sum, so it has to be set
             // again. Byte 39 lies outside both sums and needs no such step.
             d[16] = 0xAB;
             d[17] = 0xCD;
             Resum(d);
         },
         0, 0},
        {"byte 39 is free", [](Bytes& d) { d[39] = 0x5A; }, 0, 0},
        {"other area code",
         [](Bytes& d) {
             d[37] = 2;
             Resum(d);
         },
         0, -412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        Bytes d = good;
        c.damage(d);
        root.WriteFile("\\m\\d.geo", AsText(d));
        // An empty index file is enough, as the intact case shows: opening doesn't look into its
        // contents.
        root.WriteFile("\\m\\i.geo", "");
        File data, index;
        GeocoderHeader header;
        GeocoderAreaTable areas;
        EXPECT_EQ(OpenGeocoderFiles("\\m", data, index, header, areas), c.code);
        if (c.code == 0) {
            EXPECT_EQ(areas.count(7), 1u);
        }
        File other;
        uint32_t first = 0;
        std::map<uint32_t, uint16_t> starts;
        EXPECT_EQ(OpenOtherMapData("\\m", header, first, 1, other, starts), c.otherCode);
        if (c.otherCode == 0) {
            // The first town region starts at 126, and the map leads from that start to area id 7.
            EXPECT_EQ(first, 126u);
            EXPECT_EQ(starts.at(126), 7);
        }
    }
}

TEST(GeocoderFiles, MissingFilesGiveTheirCodes) {
    TempDeviceRoot root;
    // The folder must exist, so that the code stands for the missing file. Without d.geo the code
    // is -402; once it is there, the missing i.geo gives -403.
    root.MakeDir("\\m");
    File data, index;
    GeocoderHeader header;
    GeocoderAreaTable areas;
    EXPECT_EQ(OpenGeocoderFiles("\\m", data, index, header, areas), -402);
    root.WriteFile("\\m\\d.geo", AsText(WriteGeocoder(TinySource()).data));
    File data2, index2;
    EXPECT_EQ(OpenGeocoderFiles("\\m", data2, index2, header, areas), -403);
}

}  // namespace
