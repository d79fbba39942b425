// The decoded form of one block of map objects: a flat, pointer-free image
// that lives in a cache slot and is read in place.
//
//   u32        size word: bits 0-11 object count n, bits 12-31 size in bytes
//   20 bytes   per group of G objects: bounds {x0, y0, x1, y1} of the group's
//              points and origin, u32 mask of the object types in the group
//   u16        per object: distance from the entry itself to the object,
//              the table padded to a multiple of 4 bytes
//   objects    each: packed attribute words, then its geometry record
//
// An object's first byte holds its type in bits 0-4 and, in bits 5-7, the
// number of its packed attribute words minus 1; its geometry record follows
// those words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ByteOrder.h"
#include "mapdata/Rect.h"

struct GroupEntry {
    Rect bounds;
    uint32_t typeMask = 0;
};
static_assert(sizeof(GroupEntry) == 20);

// Objects a block may hold: their index in the block is 8 bits of their id.
inline constexpr uint32_t kMaxBlockObjects = 256;
// The size word keeps the decoded size in 20 bits.
inline constexpr uint32_t kMaxDecodedBlockSize = (1u << 20) - 1;

inline uint32_t GroupCountFor(uint32_t objects, uint32_t groupSize) {
    if (groupSize == 0) return 0;
    return static_cast<uint32_t>((uint64_t{objects} + groupSize - 1) / groupSize);
}

// Byte offset of the object offset table in a block of that many groups.
inline size_t BlockTableOffset(uint32_t groups) { return 4 + size_t{20} * groups; }

// Byte offset of the first object's data.
inline size_t BlockObjectsOffset(uint32_t objects, uint32_t groups) {
    return BlockTableOffset(groups) + ((size_t{2} * objects + 3) & ~size_t{3});
}

// The type of an object (low 5 bits of its first byte).
inline uint32_t ObjectTypeOf(const uint8_t* object) { return object[0] & 31u; }

// Packed attribute words of an object (1..8).
inline uint32_t ObjectAttributeWords(const uint8_t* object) { return (object[0] >> 5) + 1u; }

// The geometry record of an object, after its attribute words.
inline const uint8_t* ObjectGeometryRecord(const uint8_t* object) {
    return object + 4 * ObjectAttributeWords(object);
}

// Reads a block that this program decoded; the block is trusted (the decoder
// checked every length while writing it).
class ObjectBlockView {
public:
    ObjectBlockView(const uint8_t* block, uint32_t groupSize)
        : block_(block),
          objects_(ReadLe32(block) & 0xFFFu),
          groups_(GroupCountFor(objects_, groupSize)),
          groupSize_(groupSize) {}

    uint32_t ObjectCount() const { return objects_; }
    uint32_t GroupCount() const { return groups_; }
    uint32_t GroupSize() const { return groupSize_; }
    uint32_t DecodedSize() const { return ReadLe32(block_) >> 12; }

    GroupEntry Group(uint32_t g) const {
        GroupEntry e;
        std::memcpy(&e, block_ + 4 + size_t{20} * g, sizeof e);
        return e;
    }

    const uint8_t* Object(uint32_t i) const {
        const uint8_t* entry = block_ + BlockTableOffset(groups_) + size_t{2} * i;
        return entry + ReadLe16(entry);
    }

private:
    const uint8_t* block_;
    uint32_t objects_;
    uint32_t groups_;
    uint32_t groupSize_;
};
