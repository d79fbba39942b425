// Reading the map set's text and label files: a full style set of 400 styles
// (plain and enciphered), and label lookups that hit the labels cache against
// lookups that cycle through more names than the cache holds and so read the
// file, following the front-coded prefixes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/StyleSetReader.h"
#include "mapdata/StyleTable.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/LabelFileWriter.h"
#include "tools/StyleFileWriter.h"

namespace {

// A style load counts this many items per iteration, so the reported rate is styles per second
// rather than files per second.
constexpr int kStyles = 400;
constexpr int kLabels = 5000;

struct Fixture {
    BenchDeviceRoot root;
    std::vector<uint32_t> offsets;

    Fixture() {
        // Both maps and maps/area are made here in one call, because fopen in Write creates no
        // directories.
        std::filesystem::create_directories(root.Host() + "/maps/area");

        StyleTable header;
        header.name = "Bench";
        std::vector<MapStyle> styles(kStyles);
        for (int i = 0; i < kStyles; ++i) {
            // Colours run from 0 to 399 * 977 = 389823 without a repeat, and font sizes cycle
            // through 8 to 16, so neighbouring styles differ in both.
            styles[i].geometry.line.colour = i * 977;
            styles[i].label.SetFontFace("Vera Sans");
            styles[i].label.fontSize = 8 + i % 9;
        }
        const std::string text = WriteStyleSetText(header, styles);
        Write("/maps/plain.sty", text);
        Write("/maps/enciphered.sty", EncipherText(text));

        LabelFileWriter writer(1);
        std::vector<int> ids;
        for (int i = 0; i < kLabels; ++i) {
            // Adding 100000 keeps the number at six digits: names run from 100000 to 104999, all
            // of one length and sharing a long prefix.
            ids.push_back(writer.AddLabel("Boulevard des Moulins " + std::to_string(100000 + i)));
        }
        const std::vector<uint8_t> bytes = writer.Build();
        Write("/maps/area/labels.mdf", std::string(bytes.begin(), bytes.end()));
        // The ids keep the order of adding, so offsets[i] belongs to the name that ends in 100000
        // + i.
        for (int id : ids) offsets.push_back(writer.LabelOffset(id));
    }

    // The binary mode and the explicit size keep zero bytes and line ends as they are, which the
    // label file needs.
    void Write(const std::string& hostPath, const std::string& bytes) const {
        FILE* file = std::fopen((root.Host() + hostPath).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

void BM_LoadStyleSet(benchmark::State& state) {
    const char* path = state.range(0) != 0 ? "\\maps\\enciphered.sty" : "\\maps\\plain.sty";
    // Called for its effect alone: the first call writes the files, and doing it here keeps that
    // work out of the timed loop.
    Files();
    StyleTable table;
    for (auto _ : state) {
        StyleSetReader reader;
        benchmark::DoNotOptimize(reader.Load(path, table, false));
    }
    state.SetItemsProcessed(state.iterations() * kStyles);
}
BENCHMARK(BM_LoadStyleSet)->Arg(0)->Arg(1);

void BM_LabelLookup(benchmark::State& state) {
    // This also builds the fixture before the database is opened on the area directory.
    const std::vector<uint32_t>& offsets = Files().offsets;
    LabelDatabase db("\\maps", {"area"});
    // 64 names fit the cache; all 5000 do not.
    const size_t cycle = state.range(0) != 0 ? offsets.size() : 64;
    std::string text;
    size_t i = 0;
    for (auto _ : state) {
        uint32_t low = 0;
        uint32_t high = 0;
        // The 1 is the same number the LabelFileWriter was constructed with.
        LabelDatabase::MakeOid(1, offsets[i], low, high);
        db.ReadLabel(low, high, text);
        benchmark::DoNotOptimize(text.data());
        // With argument 0 the index goes 0 to 63 and wraps, with argument 1 it goes through all
        // 5000 before a name comes round again.
        i = (i + 1) % cycle;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LabelLookup)->Arg(0)->Arg(1);

}  // namespace
