// Encodes the records of one routing-graph block exactly as
// routing/GraphRecords.h reads them: the 84-byte header, border records,
// the class-mask table, both restriction lists, the length table, edge
// records and node groups with their node records, first part then second
// part (whose tables lie behind the first part's bytes). Lengths that no
// length code holds exactly go to the length table.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "routing/GraphRecords.h"

struct EncoderNode {
    uint8_t flags = 0;  // 4 bits
    int32_t x = 0;
    int32_t y = 0;
    uint8_t detailBlock = 0;
    std::vector<uint16_t> edges;  // element numbers, 1..16 of them
};

struct EncoderEdge {
    uint16_t first = 0;
    uint16_t second = 0;
    uint32_t length = 0;  // metres
    uint8_t flags = 0;    // 6 record bits
    uint8_t classCode = 0;
    uint32_t speed = 1;  // detailed: multiples of 5 up to 315
    uint8_t kind = 0;
};

struct EncoderBorder {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t node = 0;
};

struct EncoderBlock {
    bool overview = false;
    bool oldCoordinates = false;  // plain 24-bit coordinates (format code below 0x80000)
    uint32_t stateBit0 = 0;
    std::vector<uint32_t> classMasks = std::vector<uint32_t>(32, 0xFFFFFFFF);
    std::vector<EncoderBorder> borders;
    std::vector<std::vector<uint16_t>> restrictions;  // 3 or 4 element numbers each
    std::vector<EncoderEdge> firstEdges;
    std::vector<EncoderEdge> secondEdges;
    std::vector<EncoderNode> firstNodes;
    std::vector<EncoderNode> secondNodes;
};

// The length code of a length; false when only the length table holds it.
bool EncodeLengthCode(uint32_t metres, bool overview, uint16_t& code);

// The block's first and second part. Throws std::invalid_argument for a
// node without edges or with more than 16, or a restriction of another size.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> EncodeGraphBlock(const EncoderBlock& block);
