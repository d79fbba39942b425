// Writes map object containers: the header, the directory of columns and the
// bit-coded block records that ObjectContainer reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/ObjectContainer.h"
#include "mapdata/Rect.h"
#include "tools/TreeContainerWriter.h"

// A shape as written: a point record (type 1, 2, 3, 5 or 6) with its points,
// or a type 66/67 record with its parts (each a point record).
struct WrittenGeometry {
    uint32_t type = 1;
    std::vector<std::pair<int32_t, int32_t>> points;
    std::vector<WrittenGeometry> parts;
};

// Points of the shape and of all its parts.
size_t PointCount(const WrittenGeometry& g);
// Grows r (empty: starts it) by every point of the shape and its parts.
void Hull(const WrittenGeometry& g, Rect& r);

struct WrittenObject {
    // One value per column, fitting the column's width; column 0 is the
    // object type (0..31). With a lookup table the value must be one of the
    // table's values or 0.
    std::vector<uint32_t> values;
    WrittenGeometry geometry;
};

struct WrittenColumn {
    std::string name;  // ignored for column 0, which is always "typ_mm"
    uint32_t width = 0;
    uint32_t code = kColumnGamma;
    bool lookup = false;
    std::vector<uint32_t> lookupValues;
};

struct ObjectContainerOptions {
    uint32_t sizeUnit = 16;
    uint32_t coordShift = 0;
    uint32_t groupSize = 16;
    uint32_t fileIndex = 0;
    std::array<uint32_t, 32> kindWords{};
    // Columns in order; the first is the type column (5 bits).
    std::vector<WrittenColumn> columns;
};

// Encodes one block's record (the u16 length first). The decoded size it
// announces is the least that lets the block decode in place. Returns false
// (leaving record empty) when the objects cannot form one block: more than
// 256 objects, a value that its column cannot carry, a point off the grid
// of the coordinate shift, a record longer than
// 65535 bytes, a decoded block of 1 MiB or more, or an object that lies too
// far from its offset-table entry.
bool EncodeObjectBlock(const ObjectContainerOptions& options,
                       const std::vector<WrittenObject>& objects, std::vector<uint8_t>& record);
// Test hook: the same for up to 4095 objects (all the count field holds), to
// make records that a reader must refuse only for their object count.
bool EncodeOversizedBlockForTest(const ObjectContainerOptions& options,
                                 const std::vector<WrittenObject>& objects,
                                 std::vector<uint8_t>& record);

class ObjectContainerWriter {
public:
    explicit ObjectContainerWriter(ObjectContainerOptions options);

    // Appends a block; its number (from 1), or 0 when the objects cannot form
    // one block (see EncodeObjectBlock).
    uint32_t AddBlock(const std::vector<WrittenObject>& objects);
    // Appends the objects in as few blocks as fit, in order; the numbers of
    // the blocks made (empty when one object alone cannot form a block).
    std::vector<uint32_t> AddObjects(const std::vector<WrittenObject>& objects);

    // Bounds of every point written so far ({0, 0, -1, -1} before any).
    const Rect& Bounds() const { return bounds_; }
    // Bounds and type mask of a block written so far (from 1).
    Rect BlockBounds(uint32_t block) const { return blockBounds_[block - 1]; }
    uint32_t BlockTypeMask(uint32_t block) const { return blockMasks_[block - 1]; }
    uint32_t BlockCount() const { return static_cast<uint32_t>(records_.size()); }
    // One leaf entry per block (bounds, number, type mask) for the tree
    // container written beside this one.
    std::vector<TreeLeafEntry> TreeEntries() const;

    // The whole file.
    std::vector<uint8_t> Finish() const;
    // The whole file written at a device path (its folders made), a block at
    // a time: a country's layer is not copied whole into one buffer first.
    bool WriteFile(const std::string& devicePath) const;

private:
    // The header, the directory and the block table.
    std::vector<uint8_t> Head() const;

    ObjectContainerOptions options_;
    std::vector<std::vector<uint8_t>> records_;
    std::vector<Rect> blockBounds_;
    std::vector<uint32_t> blockMasks_;
    Rect bounds_;
};
