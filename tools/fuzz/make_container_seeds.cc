// Writes a seed corpus for fuzz_containers: small object and tree
// containers made by the writers, each behind its selector byte.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/ObjectContainerWriter.h"
#include "tools/TreeContainerWriter.h"

namespace {

// Writes one corpus file: the selector byte first, then the image, since the fuzz target takes
// byte 0 as its choice of container and the rest as the file. An even selector leads to the object
// container and an odd one to the tree. The folder must exist already, because an ofstream doesn't
// create it.
void Save(const std::string& dir, const std::string& name, uint8_t selector,
          const std::vector<uint8_t>& image) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
}

// Draws one of five types. Types 66 and 67 carry their points in up to two parts, of type 2 and 3
// respectively, and may have no part at all; the others hold one to four points directly.
// Coordinates run from 0 to 4095.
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

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The fixed seed repeats the same random sequence on each run. One more or one fewer draw
    // changes all the content drawn after it.
    std::mt19937 rng(1);
    for (int seed = 0; seed < 6; ++seed) {
        ObjectContainerOptions o;
        o.sizeUnit = 8;
        o.coordShift = static_cast<uint32_t>(seed % 3);
        o.groupSize = 1 + static_cast<uint32_t>(seed) * 3;
        o.columns = {{"", 5, kColumnGamma, false, {}}, {"speed", 6, kColumnSignedDelta, false, {}}};
        // Odd seeds get "kind", and seeds 2 and 5 get "flag", so seed 5 has both columns. The
        // values pushed for each object below repeat these two conditions in the same order;
        // change both places together.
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
                // Clears the low coordShift bits, so that coordinates are multiples of the shift's
                // step: with shift 2, 4095 becomes 4092. Parts need their own loop because types
                // 66 and 67 leave the outer point list empty.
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
        Save(dir, "objects-" + std::to_string(seed), 0, writer.Finish());
    }
    for (int seed = 0; seed < 4; ++seed) {
        std::vector<TreeLeafEntry> entries;
        // The four trees hold 3, 28, 53 and 78 entries, each a box 50 units wide and high.
        for (int i = 0, n = 3 + seed * 25; i < n; ++i) {
            const int32_t x = static_cast<int32_t>(rng() % 10000),
                          y = static_cast<int32_t>(rng() % 10000);
            entries.push_back({{x, y, x + 50, y + 50},
                               static_cast<uint32_t>(i + 1),
                               static_cast<uint32_t>(rng()),
                               static_cast<uint32_t>(rng() % 32)});
        }
        TreeContainerOptions t;
        // Block size and leaf kind alternate together while padding covers the first two seeds, so
        // each block size is written once with a padded header and once without.
        t.blockSize = seed % 2 ? 128 : 256;
        t.leafKind = seed % 2 ? 1 : 2;
        t.padHeader = seed < 2;
        Save(dir, "tree-" + std::to_string(seed), 1, WriteTreeContainer(entries, t));
    }
    return 0;
}
