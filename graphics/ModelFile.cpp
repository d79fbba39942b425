/*
 * Reads a model file in two stages. ReadModelFile follows the chain of object records and keeps,
 * for each part, only its counts, offsets and bounds, checked against the file size. The bulk data
 * stays on disk until GetArrays or GetStream makes the part call Load, which opens the file again
 * by name, reads at those offsets and decodes the texture. A part's loaded flag and its share of
 * the global byte total change together under ModelLoader.modelsLock.
 */
#include "graphics/ModelFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

#include "base/ByteOrder.h"
#include "base/CriticalSection.h"
#include "base/File.h"
#include "base/MemoryStream.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ModelLoaderQueue.h"

namespace {

// Offset of the next record, 16 transform floats, x, z, part count and kind: 79 bytes.
constexpr uint32_t kObjectHeaderBytes = 4 + 64 + 4 + 4 + 2 + 1;
// Vertex, texture coordinate and face counts, the material's offset, then two box corners: 34
// bytes.
constexpr uint32_t kPartHeaderBytes = 2 + 2 + 2 + 4 + 12 + 12;
constexpr uint32_t kMaterialBytes = 12;

// Load and Unload clamp this total at both ends instead of letting it wrap; guarded by modelsLock.
int32_t g_loadedBytes = 0;

// Coordinates and transform entries beyond this (or not finite) are damage:
// through the transform they would reach the rasteriser's integer screen
// positions as overflows. A model in hundredths of map units stays far below.
constexpr float kMaxModelValue = 1e9f;

// NaN fails both comparisons, so it is refused without a test of its own.
bool IsSane(float f) { return f >= -kMaxModelValue && f <= kMaxModelValue; }

bool IsSane(const MeshPosition& p) { return IsSane(p.x) && IsSane(p.y) && IsSane(p.z); }

// A short read counts as failure. Zero bytes succeed without touching the file, so the buffer of
// an empty block may be null.
bool ReadAt(File& file, uint64_t offset, void* buffer, uint64_t n) {
    if (n == 0) return true;
    if (n > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
    return file.Seek(static_cast<int64_t>(offset), 0) == File::kOk &&
           file.Read(buffer, static_cast<int>(n)) == static_cast<int>(n);
}

// Goes through memcpy because p is a place in a byte buffer and need not be aligned for a float.
float FloatAt(const uint8_t* p) {
    const uint32_t bits = ReadLe32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A corner stored (a, b, c) is (x, z, y).
MeshPosition CornerAt(const uint8_t* p) { return {FloatAt(p), FloatAt(p + 8), FloatAt(p + 4), 0}; }

// Reads one part record at pos into layout; the position after it, or 0
// when the record, its material block or its texture leaves the file.
uint64_t ReadPartRecord(File& file, uint64_t size, uint64_t pos, ModelPartLayout& layout) {
    uint8_t h[kPartHeaderBytes];
    if (pos + kPartHeaderBytes > size || !ReadAt(file, pos, h, sizeof h)) return 0;
    // The fields are widened to 64 bits so that the sums below cannot wrap: in 32 bits, a material
    // offset of 0xFFFFFFFF plus 12 would give 11 and pass the size check.
    const uint64_t v = ReadLe16(h);
    const uint64_t t = ReadLe16(h + 2);
    const uint64_t f = ReadLe16(h + 4);
    const uint64_t material = ReadLe32(h + 6);
    layout.vertexCount = static_cast<int32_t>(v);
    layout.texCoordCount = static_cast<int32_t>(t);
    layout.faceCount = static_cast<int32_t>(f);
    layout.bounds.corners[0] = CornerAt(h + 10);
    layout.bounds.corners[1] = CornerAt(h + 22);
    if (!IsSane(layout.bounds.corners[0]) || !IsSane(layout.bounds.corners[1])) return 0;
    const uint64_t vertices = pos + kPartHeaderBytes;
    const uint64_t texCoords = vertices + v * 12;
    // After the texture coordinates come 2 bytes per vertex that are stepped over. With pos 100, 3
    // vertices, 3 texture coordinates and 1 face, the vertices start at 134, the texture
    // coordinates at 170 and the faces at 188, and the record ends at 200.
    const uint64_t faces = texCoords + t * 4 + v * 2;
    const uint64_t end = faces + f * 12;
    if (end > size) return 0;
    uint8_t m[kMaterialBytes];
    if (material + kMaterialBytes > size || !ReadAt(file, material, m, sizeof m)) return 0;
    // The material's last word points to a 4-byte length with the image bytes right behind it.
    const uint64_t texture = ReadLe32(m + 8);
    uint8_t sizeBytes[4];
    if (texture + 4 > size || !ReadAt(file, texture, sizeBytes, 4)) return 0;
    const uint64_t textureSize = ReadLe32(sizeBytes);
    if (texture + 4 + textureSize > size) return 0;
    layout.vertexOffset = static_cast<uint32_t>(vertices);
    layout.texCoordOffset = static_cast<uint32_t>(texCoords);
    layout.faceOffset = static_cast<uint32_t>(faces);
    layout.textureOffset = static_cast<uint32_t>(texture + 4);
    layout.textureSize = static_cast<uint32_t>(textureSize);
    // The end lies past a 34-byte header, so it is never 0 and 0 is free to mean failure.
    return end;
}

// The object record at offset with its parts, or null when it leaves the
// file; next receives the offset of the following record.
std::unique_ptr<ModelObject> ReadObject(File& file, const std::string& fileName, uint64_t size,
                                        uint64_t offset, uint32_t& next) {
    uint8_t h[kObjectHeaderBytes];
    if (offset + kObjectHeaderBytes > size || !ReadAt(file, offset, h, sizeof h)) return nullptr;
    auto object = std::make_unique<ModelObject>();
    next = ReadLe32(h);
    // Value 4i + j of the file is row j, column i; then the second and
    // third element of each row change places, and the 0.01 scale applies
    // to the first three columns.
    float* m = object->transform.m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[4 * j + i] = FloatAt(h + 4 + 4 * (4 * i + j));
            if (!IsSane(m[4 * j + i])) return nullptr;
        }
    }
    // Swapping columns 1 and 2 matches CornerAt, which exchanges y and z in the vertices. Column 3
    // holds the translation and stays unscaled. File value 4 lands in m[1], moves to m[2] and is
    // multiplied by 0.01; file value 12 lands in m[3] and is left alone.
    for (int r = 0; r < 4; ++r) {
        std::swap(m[4 * r + 1], m[4 * r + 2]);
        for (int c = 0; c < 3; ++c) m[4 * r + c] *= 0.01f;
    }
    // Positions are signed hundredths: a stored -250 becomes -2.5.
    object->x = static_cast<int32_t>(ReadLe32(h + 68)) * 0.01;
    object->y = 0.0;
    object->z = static_cast<int32_t>(ReadLe32(h + 72)) * 0.01;
    const int32_t parts = ReadLe16(h + 76);
    object->kind = h[78];
    uint64_t pos = offset + kObjectHeaderBytes;
    for (int32_t p = 0; p < parts; ++p) {
        ModelPartLayout layout;
        // Part records lie end to end, so each starts where the last one ended. One bad record
        // rejects the object and, through ReadModelFile, the whole file.
        pos = ReadPartRecord(file, size, pos, layout);
        if (pos == 0) return nullptr;
        object->AddPart(std::make_unique<ModelPart>(fileName, layout));
    }
    return object;
}

}  // namespace

ModelPart::ModelPart(std::string fileName, const ModelPartLayout& layout)
    : fileName_(std::move(fileName)), layout_(layout) {
    stream_.verticesPerFace = 3;
}

// The pointer is not null even when the load fails; it then leads to an empty record with
// vertexCount 0, so failure has to be told from IsLoaded.
const MeshArrays* ModelPart::GetArrays() {
    if (!IsLoaded()) Load();
    return &arrays_;
}

VertexStream* ModelPart::GetStream() {
    if (!IsLoaded()) Load();
    return &stream_;
}

bool ModelPart::IsLoaded() const {
    ScopedCriticalSection lock(ModelLoader.modelsLock);
    return loaded_;
}

int32_t ModelPart::GetLoadedBytes() const {
    ScopedCriticalSection lock(ModelLoader.modelsLock);
    return loaded_ ? loadedBytes_ : 0;
}

int ModelPart::Load() {
    if (IsLoaded()) return 0;
    File file;
    if (file.Open(fileName_, File::kModeRead) != File::kOk) return -1;
    const auto v = static_cast<size_t>(layout_.vertexCount);
    const auto t = static_cast<size_t>(layout_.texCoordCount);
    const auto f = static_cast<size_t>(layout_.faceCount);
    // One buffer serves the three blocks in turn, so it takes the largest: 100 vertices, 120
    // texture coordinates and 150 faces need max(1200, 480, 1800) = 1800 bytes.
    std::vector<uint8_t> bytes(std::max({v * 12, t * 4, f * 12}));

    bool ok = ReadAt(file, layout_.vertexOffset, bytes.data(), v * 12);
    if (ok) {
        vertices_.resize(v);
        for (size_t k = 0; k < v && ok; ++k) {
            vertices_[k] = CornerAt(&bytes[12 * k]);
            ok = IsSane(vertices_[k]);
        }
    }
    if (ok) ok = ReadAt(file, layout_.faceOffset, bytes.data(), f * 12);
    if (ok) {
        // An index beyond the counts would be read (and cached) by the
        // rasteriser as if it were a vertex: the whole part is refused.
        vertexIndices_.resize(3 * f);
        texCoordIndices_.resize(3 * f);
        for (size_t c = 0; c < 3 * f && ok; ++c) {
            // A corner is a position index and a texture coordinate index, 2 bytes each. Corner c
            // = 4, the second of the second face, starts at byte 16.
            const uint16_t vi = ReadLe16(&bytes[4 * c]);
            const uint16_t ti = ReadLe16(&bytes[4 * c + 2]);
            ok = vi < v && ti < t;
            vertexIndices_[c] = vi;
            texCoordIndices_[c] = ti;
        }
    }
    if (ok) ok = ReadAt(file, layout_.texCoordOffset, bytes.data(), t * 4);
    if (ok) {
        texCoords_.resize(t);
        for (size_t k = 0; k < t; ++k) {
            // The factor is 1/1024, so a stored 512 gives 0.5 and, through the signed cast, -256
            // gives -0.25.
            texCoords_[k].u = static_cast<int16_t>(ReadLe16(&bytes[4 * k])) * 0.0009765625f;
            texCoords_[k].v = static_cast<int16_t>(ReadLe16(&bytes[4 * k + 2])) * 0.0009765625f;
        }
    }
    int64_t total = 0;
    if (ok) {
        std::vector<uint8_t> png(layout_.textureSize);
        ok = ReadAt(file, layout_.textureOffset, png.data(), png.size());
        uint32_t* pixels = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t depth = 0;
        MemoryStream stream(png.data(), static_cast<int32_t>(png.size()));
        ok = ok && !png.empty() && DecodePngPixels(stream, pixels, width, height, depth) == 1;
        if (ok) {
            // texels_ takes the pixels at once, so that FreeData also drops them if the size check
            // below refuses the part.
            texels_.reset(pixels);
            // Summed in 64 bits so that a large image cannot wrap before the limit check. Vertices
            // count at their 12 stored bytes, not the 16 of a MeshPosition.
            total = static_cast<int64_t>(v) * 12 + static_cast<int64_t>(f) * 12 +
                    static_cast<int64_t>(t) * 4 + static_cast<int64_t>(width) * height * 4;
            ok = total <= std::numeric_limits<int32_t>::max();
            texture_ = std::make_unique<RasterTarget>();
            texture_->width = width;
            texture_->height = height;
            texture_->stride = width * 4;
            texture_->bitsPerPixel = static_cast<uint16_t>(depth);
            texture_->pixels = texels_.get();
        }
    }
    if (!ok) {
        FreeData();
        return -1;
    }
    // Pointers are taken only now, when no vector will be resized again.
    arrays_.positions = vertices_.empty() ? nullptr : vertices_.data();
    arrays_.texCoords = texCoords_.empty() ? nullptr : texCoords_.data();
    arrays_.vertexCount = static_cast<int32_t>(v);
    arrays_.texCoordCount = static_cast<int32_t>(t);
    stream_.positionIndices = vertexIndices_.empty() ? nullptr : vertexIndices_.data();
    stream_.texCoordIndices = texCoordIndices_.empty() ? nullptr : texCoordIndices_.data();
    stream_.texture = texture_.get();

    // The part is marked loaded last, once its data and pointers are complete.
    ScopedCriticalSection lock(ModelLoader.modelsLock);
    loadedBytes_ = static_cast<int32_t>(total);
    // Subtracting from the limit avoids overflowing the sum: with 2147483000 counted and 1000 to
    // add, the threshold is 2147482647, so the total stops at 2147483647.
    g_loadedBytes = g_loadedBytes > std::numeric_limits<int32_t>::max() - loadedBytes_
                        ? std::numeric_limits<int32_t>::max()
                        : g_loadedBytes + loadedBytes_;
    loaded_ = true;
    return 0;
}

void ModelPart::Unload() {
    {
        ScopedCriticalSection lock(ModelLoader.modelsLock);
        // A second call returns here, so a part's bytes are subtracted once per load.
        if (!loaded_) return;
        loaded_ = false;
        // A total that was capped can be smaller than the sum of its parts, hence the floor at 0.
        g_loadedBytes = g_loadedBytes < loadedBytes_ ? 0 : g_loadedBytes - loadedBytes_;
        loadedBytes_ = 0;
    }
    FreeData();
}

// Serves Unload and also a Load that failed halfway. verticesPerFace is kept, so the stream is
// ready for another load, and texture_ goes before texels_, whose memory it borrows.
void ModelPart::FreeData() {
    arrays_ = MeshArrays{};
    stream_.positionIndices = nullptr;
    stream_.texCoordIndices = nullptr;
    stream_.texture = nullptr;
    vertices_ = {};
    texCoords_ = {};
    vertexIndices_ = {};
    texCoordIndices_ = {};
    texture_.reset();
    texels_.reset();
}

bool ReadModelFile(const std::string& fileName, std::vector<std::unique_ptr<ModelObject>>& out) {
    File file;
    if (file.Open(fileName, File::kModeRead) != File::kOk) return false;
    const uint64_t size = file.GetSize();
    uint8_t header[8];
    if (!ReadAt(file, 0, header, sizeof header) || ReadLe16(header) != kModelFileMagic) {
        return false;
    }
    // Objects are gathered here first, so a failure leaves out untouched; success appends to what
    // it already holds.
    std::vector<std::unique_ptr<ModelObject>> objects;
    std::set<uint32_t> visited;
    // Offset 0 ends the chain, so a file with a valid header and no objects succeeds and adds
    // nothing.
    for (uint32_t next = ReadLe32(header + 4); next != 0;) {
        // A chain back to a record already read would never end.
        if (!visited.insert(next).second) return false;
        // The offset is passed by value, so the call can read this record while writing the
        // following one's offset into next.
        auto object = ReadObject(file, fileName, size, next, next);
        if (object == nullptr) return false;
        objects.push_back(std::move(object));
    }
    for (auto& object : objects) out.push_back(std::move(object));
    return true;
}

int32_t LoadedModelBytes() {
    ScopedCriticalSection lock(ModelLoader.modelsLock);
    return g_loadedBytes;
}

void SetLoadedModelBytesForTests(int32_t bytes) {
    ScopedCriticalSection lock(ModelLoader.modelsLock);
    g_loadedBytes = bytes;
}
