// libFuzzer target for the map containers: block decoding of object
// containers and searches of tree containers over arbitrary file images.
//
// Input: one selector byte (even: object container, odd: tree container),
// then the file image. The common header part and both sums are rewritten
// before opening, so that the fuzzer spends its time past the header checks
// (which the unit tests cover) in the directory, records and nodes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/SlotCache.h"
#include "mapdata/AttributeLayout.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/PackedGeometry.h"
#include "mapdata/TreeContainer.h"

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

void FuzzObjectContainer(std::vector<uint8_t>& image) {
    Seal(image, kObjectContainerMagic, ObjectContainer::kHeaderBytes);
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

void FuzzTreeContainer(std::vector<uint8_t>& image) {
    Seal(image, kTreeContainerMagic, TreeContainer::kHeaderBytes);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> image(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        FuzzObjectContainer(image);
    } else {
        FuzzTreeContainer(image);
    }
    return 0;
}
