// Fuzz target of the label file reader: the input is taken as a whole
// "labels.mdf" in one area folder, and every offset of it is asked for as a
// label, a group and a primary label. A damaged file may give empty texts and
// errors, never a crash, a read outside its buffers or a hang.
// fuzz-max-len: 4096
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/LabelDatabase.h"
#include "tools/LabelFileWriter.h"
#include "tools/OsmSampleExtract.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("labels.mdf", data, size, "area");

    LabelDatabase db("\\", {"area"});
    const uint32_t key = size >= 12 ? data[8] : 0;
    // Offsets of the whole file and a little beyond, and the offsets the
    // file names itself (range bounds, group members).
    std::vector<uint32_t> offsets;
    const uint32_t span = static_cast<uint32_t>(size < 4096 ? size : 4096) + 8;
    for (uint32_t o = 0; o < span; ++o) offsets.push_back(o);
    for (size_t i = 0; i + 4 <= size && i < 4096; i += 4) {
        offsets.push_back(ReadLe32(data + i));
    }
    std::string text;
    std::vector<std::string> texts;
    for (uint32_t offset : offsets) {
        uint32_t low = 0;
        uint32_t high = 0;
        LabelDatabase::MakeOid(key, offset, low, high);
        db.ReadLabel(low, high, text);
        db.GetLabels(low, high, texts);
        db.GetPrimaryLabel(low, high, text);
        db.IsSingleLabel(low, high);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // Two labels sharing a prefix and a group of both (as in the writer's test).
    static const uint8_t kTwoLabels[] = {
        0x35, 0x06, 0xbd, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x1f, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 'R',  'u',  'e',  ' ',  'A',  0x04,
        0x07, 0x01, 'B',  0x02, 0x14, 0x00, 0x00, 0x00, 0x1b, 0x00, 0x00, 0x00};
    LabelFileWriter writer(0xBD);
    const int street = writer.AddLabel("Boulevard des Moulins");
    const int shorter = writer.AddLabel("Boulevard du Larvotto");
    writer.AddLabel("A8");
    writer.AddGroup({street, shorter});
    std::vector<std::string> seeds = {std::string(std::begin(kTwoLabels), std::end(kTwoLabels)),
                                      FuzzBytes(writer.Build())};
    // The names of a compiled map set.
    const auto compiled = CompiledSmallExtract();
    if (const auto labels = compiled.find("eu/labels.mdf"); labels != compiled.end()) {
        seeds.push_back(FuzzBytes(labels->second));
    }
    return seeds;
}
