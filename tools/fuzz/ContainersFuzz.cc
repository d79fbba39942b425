// Fuzz target of the map containers: the header checks, block decoding of
// object containers and searches of tree containers over arbitrary images.
//
// Input: one selector byte, then the file image. Bit 0 chooses the object
// (0) or tree (1) container. With bit 1 set the common header part and both
// sums are rewritten before opening, so that the fuzzer can spend its time
// past the header checks in the directory, records and nodes; without it
// the header is taken as it comes.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/SlotCache.h"
#include "mapdata/AttributeLayout.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/PackedGeometry.h"
#include "mapdata/TreeContainer.h"
#include "tools/ObjectContainerWriter.h"
#include "tools/OsmSampleExtract.h"
#include "tools/TreeContainerWriter.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

void Seal(std::vector<uint8_t>& image, std::string_view magic, size_t headerBytes) {
    if (image.size() < headerBytes) return;
    const uint32_t versionWord = 3u << 16;
    WriteContainerHeader(image.data(), magic, versionWord);
    WriteTailSum(image.data(), headerBytes);
}

// Reads every object of a decoded block the way the layer and the map
// objects do; a decoder that let an inconsistent block through shows up
// here as a read outside the block.
void WalkBlock(const ObjectContainer& c, const std::vector<uint8_t>& block) {
    ObjectBlockView view(block.data(), c.GroupSize());
    const AttributeLayout layout(c.ColumnWidths(), c.FileIndex());
    uint32_t sink = 0;
    for (uint32_t g = 0; g < view.GroupCount(); ++g) sink += view.Group(g).typeMask;
    for (uint32_t i = 0; i < view.ObjectCount(); ++i) {
        const uint8_t* object = view.Object(i);
        for (int32_t col = 0; col < layout.ColumnCount(); ++col) {
            sink += ReadAttributeBits(layout, object, col);
        }
        const auto* record = reinterpret_cast<const int32_t*>(ObjectGeometryRecord(object));
        const Rect r = GeometryRecordBounds(record);
        sink += static_cast<uint32_t>(r.x0);
        if (Geometry* geometry = CreateGeometryFromRecord(record, nullptr)) {
            sink += static_cast<uint32_t>(geometry->PointCount() + geometry->PartCount());
            delete geometry;
        }
    }
    volatile uint32_t keep = sink;
    (void)keep;
}

void FuzzObjectContainer(std::vector<uint8_t>& image, bool seal) {
    if (seal) Seal(image, kObjectContainerMagic, ObjectContainer::kHeaderBytes);
    ObjectContainer c;
    if (c.OpenImage(image.data(), image.size()) != 0) return;
    const uint32_t blocks = c.BlockCount() < 64 ? c.BlockCount() : 64;
    for (uint32_t b = 1; b <= blocks; ++b) {
        const int size = c.GetBlockSize(b);
        if (size < 0) continue;
        // Exactly the announced size, so that any write past it is caught.
        std::vector<uint8_t> out(static_cast<size_t>(size));
        if (c.DecodeBlock(b, out.data(), out.size()) == 0) WalkBlock(c, out);
    }
}

void CountHit(uint32_t, uint32_t, void* user) { ++*static_cast<uint32_t*>(user); }

void FuzzTreeContainer(std::vector<uint8_t>& image, bool seal) {
    if (seal) Seal(image, kTreeContainerMagic, TreeContainer::kHeaderBytes);
    // One cache for the whole run; a fresh layer id per input keeps nodes of
    // earlier inputs from being taken for this one's.
    static SlotCache cache(64 * 512, 512);
    static uint32_t layer = 0;
    layer = (layer + 1) & 0x3FFFFFFu;
    TreeContainer tree(static_cast<uint32_t>(image.size()) & 63u, layer, &cache);
    if (tree.OpenImage(image.data(), image.size()) != 0) return;
    uint32_t hits = 0;
    const Rect everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    tree.Search(everywhere, ~0u, CountHit, &hits);
    const Rect& b = tree.GetBounds();
    const Rect quarter{b.x0, b.y0, static_cast<int32_t>(b.x0 / 2 + b.x1 / 2),
                       static_cast<int32_t>(b.y0 / 2 + b.y1 / 2)};
    tree.Search(quarter, 0x0000FFFFu, CountHit, &hits);
}

// Small containers made by the writers, each behind both selectors of its
// kind: as written and resealed.
void Save(std::vector<std::string>& seeds, uint8_t selector, const std::vector<uint8_t>& image) {
    for (uint8_t seal : {0, 2}) {
        seeds.push_back(std::string(1, char(selector | seal)) + FuzzBytes(image));
    }
}

WrittenGeometry Shape(std::mt19937& rng) {
    WrittenGeometry g;
    static const uint32_t kTypes[] = {1, 2, 3, 66, 67};
    g.type = kTypes[rng() % 5];
    auto points = [&](WrittenGeometry& s) {
        for (unsigned i = 0, n = 1 + rng() % 4; i < n; ++i) {
            s.points.emplace_back(static_cast<int32_t>(rng() % 4096),
                                  static_cast<int32_t>(rng() % 4096));
        }
    };
    if (g.type == 66 || g.type == 67) {
        for (unsigned p = 0, n = rng() % 3; p < n; ++p) {
            WrittenGeometry part;
            part.type = g.type == 66 ? 2 : 3;
            points(part);
            g.parts.push_back(part);
        }
    } else {
        points(g);
    }
    return g;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    std::mt19937 rng(1);
    for (int seed = 0; seed < 6; ++seed) {
        ObjectContainerOptions o;
        o.sizeUnit = 8;
        o.coordShift = static_cast<uint32_t>(seed % 3);
        o.groupSize = 1 + static_cast<uint32_t>(seed) * 3;
        o.columns = {{"", 5, kColumnGamma, false, {}}, {"speed", 6, kColumnSignedDelta, false, {}}};
        if (seed % 2) o.columns.push_back({"kind", 12, kColumnDelta, true, {100, 200, 300}});
        if (seed % 3 == 2) o.columns.push_back({"flag", 1, kColumnBit, false, {}});
        ObjectContainerWriter writer(o);
        for (int b = 0; b < 1 + seed % 3; ++b) {
            std::vector<WrittenObject> objects(1 + rng() % 12);
            for (WrittenObject& obj : objects) {
                obj.values = {static_cast<uint32_t>(rng() % 32), static_cast<uint32_t>(rng() % 64)};
                if (seed % 2) obj.values.push_back(rng() % 2 ? 200 : 0);
                if (seed % 3 == 2) obj.values.push_back(rng() % 2);
                obj.geometry = Shape(rng);
                if (o.coordShift != 0) {
                    for (auto& [x, y] : obj.geometry.points) {
                        x &= ~((1 << o.coordShift) - 1);
                        y &= ~((1 << o.coordShift) - 1);
                    }
                    for (WrittenGeometry& part : obj.geometry.parts) {
                        for (auto& [x, y] : part.points) {
                            x &= ~((1 << o.coordShift) - 1);
                            y &= ~((1 << o.coordShift) - 1);
                        }
                    }
                }
            }
            writer.AddBlock(objects);
        }
        Save(seeds, 0, writer.Finish());
    }
    // The roads and the areas (a ring with a hole) of a compiled map set.
    const auto compiled = CompiledSmallExtract();
    for (const char* layer : {"eu/b1", "eu/b4"}) {
        const auto objects = compiled.find(std::string(layer) + ".ldf");
        const auto tree = compiled.find(std::string(layer) + ".ldf1");
        if (objects != compiled.end()) Save(seeds, 0, objects->second);
        if (tree != compiled.end()) Save(seeds, 1, tree->second);
    }
    for (int seed = 0; seed < 4; ++seed) {
        std::vector<TreeLeafEntry> entries;
        for (int i = 0, n = 3 + seed * 25; i < n; ++i) {
            const int32_t x = static_cast<int32_t>(rng() % 10000),
                          y = static_cast<int32_t>(rng() % 10000);
            entries.push_back({{x, y, x + 50, y + 50},
                               static_cast<uint32_t>(i + 1),
                               static_cast<uint32_t>(rng()),
                               static_cast<uint32_t>(rng() % 32)});
        }
        TreeContainerOptions t;
        t.blockSize = seed % 2 ? 128 : 256;
        t.leafKind = seed % 2 ? 1 : 2;
        t.padHeader = seed < 2;
        Save(seeds, 1, WriteTreeContainer(entries, t));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> image(data + 1, data + size);
    const bool seal = (data[0] & 2) != 0;
    if ((data[0] & 1) == 0) {
        FuzzObjectContainer(image, seal);
    } else {
        FuzzTreeContainer(image, seal);
    }
    return 0;
}
