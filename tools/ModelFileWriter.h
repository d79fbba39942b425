// Writes 3D model files (".dx") for tests, benchmarks, fuzz seeds and the
// demo device: the layout read by graphics/ModelFile.h. Values are given in
// the file's own order (vertices and box corners a, b, c; the transform's 16
// floats column by column). The writer lays the file out as: the 8-byte
// header, then per object its record, its part records and, after them, each
// part's material block and texture in part order. Throws
// std::invalid_argument on counts that do not fit their fields.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct ModelFilePart {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int16_t, 2>> texCoords;  // 1/1024 units
    // Three corners per face: vertex index, texture-coordinate index.
    std::vector<std::array<uint16_t, 6>> faces;
    std::array<float, 3> boundsMin{};
    std::array<float, 3> boundsMax{};
    std::vector<uint8_t> texture;  // PNG bytes
};

struct ModelFileObject {
    std::array<float, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t x = 0;  // hundredths
    int32_t z = 0;  // hundredths
    uint8_t kind = 0;
    std::vector<ModelFilePart> parts;
};

std::vector<uint8_t> BuildModelFile(const std::vector<ModelFileObject>& objects);

// A box over file coordinates a0..a1, b0..b1, c0..c1 (twelve triangles, two
// per side, each side mapping the whole texture), with its bounds.
ModelFilePart MakeBoxPart(const std::array<float, 3>& min, const std::array<float, 3>& max,
                          std::vector<uint8_t> png);
