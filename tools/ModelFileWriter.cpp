#include "tools/ModelFileWriter.h"

#include <cstring>
#include <stdexcept>

#include "base/ByteOrder.h"

namespace {

void AppendFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    AppendLe32(out, bits);
}

uint16_t Count16(size_t n) {
    if (n > 0xFFFF) throw std::invalid_argument("model file: count beyond 65535");
    return static_cast<uint16_t>(n);
}

size_t PartRecordSize(const ModelFilePart& p) {
    return 34 + p.vertices.size() * 14 + p.texCoords.size() * 4 + p.faces.size() * 12;
}

}  // namespace

std::vector<uint8_t> BuildModelFile(const std::vector<ModelFileObject>& objects) {
    std::vector<uint8_t> out;
    AppendLe16(out, 0x5844);
    AppendLe16(out, 0);
    AppendLe32(out, objects.empty() ? 0 : 8);
    for (size_t o = 0; o < objects.size(); ++o) {
        const ModelFileObject& object = objects[o];
        const size_t start = out.size();
        size_t partsEnd = start + 79;
        for (const ModelFilePart& p : object.parts) partsEnd += PartRecordSize(p);
        // Material blocks and textures follow the part records.
        std::vector<uint32_t> materials;
        size_t end = partsEnd;
        for (const ModelFilePart& p : object.parts) {
            materials.push_back(static_cast<uint32_t>(end));
            end += 12 + 4 + p.texture.size();
        }
        AppendLe32(out, o + 1 < objects.size() ? static_cast<uint32_t>(end) : 0);
        for (float f : object.transform) AppendFloat(out, f);
        AppendLe32(out, static_cast<uint32_t>(object.x));
        AppendLe32(out, static_cast<uint32_t>(object.z));
        AppendLe16(out, Count16(object.parts.size()));
        out.push_back(object.kind);
        for (size_t i = 0; i < object.parts.size(); ++i) {
            const ModelFilePart& p = object.parts[i];
            AppendLe16(out, Count16(p.vertices.size()));
            AppendLe16(out, Count16(p.texCoords.size()));
            AppendLe16(out, Count16(p.faces.size()));
            AppendLe32(out, materials[i]);
            for (float f : p.boundsMin) AppendFloat(out, f);
            for (float f : p.boundsMax) AppendFloat(out, f);
            for (const auto& v : p.vertices) {
                for (float f : v) AppendFloat(out, f);
            }
            for (const auto& t : p.texCoords) {
                AppendLe16(out, static_cast<uint16_t>(t[0]));
                AppendLe16(out, static_cast<uint16_t>(t[1]));
            }
            for (size_t k = 0; k < p.vertices.size(); ++k) AppendLe16(out, 0);
            for (const auto& face : p.faces) {
                for (uint16_t c : face) AppendLe16(out, c);
            }
        }
        for (size_t i = 0; i < object.parts.size(); ++i) {
            const ModelFilePart& p = object.parts[i];
            AppendLe32(out, 0);
            AppendLe32(out, 0);
            AppendLe32(out, materials[i] + 12);
            AppendLe32(out, static_cast<uint32_t>(p.texture.size()));
            out.insert(out.end(), p.texture.begin(), p.texture.end());
        }
    }
    return out;
}

ModelFilePart MakeBoxPart(const std::array<float, 3>& min, const std::array<float, 3>& max,
                          std::vector<uint8_t> png) {
    ModelFilePart part;
    // Corner k has bit 0 for a, bit 1 for b, bit 2 for c.
    for (int k = 0; k < 8; ++k) {
        part.vertices.push_back(
            {(k & 1) ? max[0] : min[0], (k & 2) ? max[1] : min[1], (k & 4) ? max[2] : min[2]});
    }
    part.texCoords = {{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}};
    const uint16_t sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                                  {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
    for (const auto& s : sides) {
        part.faces.push_back({s[0], 0, s[1], 1, s[2], 2});
        part.faces.push_back({s[0], 0, s[2], 2, s[3], 3});
    }
    part.boundsMin = min;
    part.boundsMax = max;
    part.texture = std::move(png);
    return part;
}
