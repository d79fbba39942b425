// A cursor over the faces of a mesh whose faces all have the same number of
// vertices: it hands the 3D rasteriser the current face's vertex indices,
// colours and texture. Mesh classes derive from it and override what they
// keep elsewhere (a part's single texture, say); scene code builds plain
// streams on the stack over its own arrays. Every array is borrowed and may
// be null. Used on the drawing thread of the rasteriser that walks it.
#pragma once

#include <cstdint>

struct RasterTarget;

// The ten mip levels of a face's texture; level k halves the size k times.
struct MipSet {
    const RasterTarget* levels[10] = {};
};

class VertexStream {
public:
    VertexStream() = default;
    virtual ~VertexStream() = default;
    VertexStream(const VertexStream&) = default;
    VertexStream& operator=(const VertexStream&) = default;

    // Vertices per face.
    virtual int32_t VertexCount() const { return verticesPerFace; }
    // Back to face 0.
    virtual void Rewind();
    virtual void NextFace();
    // The current face's position indices (VertexCount entries), or null
    // without the array.
    virtual const int32_t* VertexIndices() const;
    // The current face's texture-coordinate indices, or null.
    virtual const int32_t* TexCoordIndices() const;
    // The current face's entry of the normal-index array, or null.
    virtual const int32_t* NormalIndex() const;
    // The face's fill colour (0x00BBGGRR), 0 without the array.
    virtual uint32_t FaceColour() const;
    // The face's outline colour, 0 without the array.
    virtual uint32_t FaceColour2() const;
    // The face's texture, or null.
    virtual const RasterTarget* FaceTexture() const;
    // The face's mip levels, or null.
    virtual const MipSet* FaceMipSet() const;
    // One edge flag byte per vertex of the face, or null (no edge drawn).
    virtual const uint8_t* EdgeFlags() const { return nullptr; }

    const int32_t* positionIndices = nullptr;  // VertexCount per face
    const int32_t* texCoordIndices = nullptr;  // VertexCount per face
    const uint32_t* faceColours = nullptr;     // one per face
    const uint32_t* outlineColours = nullptr;  // one per face
    const int32_t* normalIndices = nullptr;    // one per face
    const RasterTarget* textures = nullptr;    // one per face
    const MipSet* mipSets = nullptr;           // one per face
    int32_t verticesPerFace = 0;
    int32_t currentFace = 0;
    int32_t currentOffset = 0;  // currentFace * verticesPerFace
};
