/*
 * Walks a mesh with two cursors that move together: currentFace indexes the arrays with one entry
 * per face, currentOffset the index arrays with verticesPerFace entries per face. The stream holds
 * no face count, so its user must know when to stop.
 */
#include "graphics/VertexStream.h"

#include "graphics/RasterTarget.h"

void VertexStream::Rewind() {
    currentFace = 0;
    currentOffset = 0;
}

void VertexStream::NextFace() {
    ++currentFace;
    // With 3 vertices per face, face 2 starts at entry 6.
    currentOffset += verticesPerFace;
}

const int32_t* VertexStream::VertexIndices() const {
    // Adding the offset to a null array would hide its absence from the caller.
    return positionIndices == nullptr ? nullptr : positionIndices + currentOffset;
}

const int32_t* VertexStream::TexCoordIndices() const {
    return texCoordIndices == nullptr ? nullptr : texCoordIndices + currentOffset;
}

const int32_t* VertexStream::NormalIndex() const {
    return normalIndices == nullptr ? nullptr : normalIndices + currentFace;
}

uint32_t VertexStream::FaceColour() const {
    return faceColours == nullptr ? 0 : faceColours[currentFace];
}

uint32_t VertexStream::FaceColour2() const {
    return outlineColours == nullptr ? 0 : outlineColours[currentFace];
}

const RasterTarget* VertexStream::FaceTexture() const {
    return textures == nullptr ? nullptr : textures + currentFace;
}

const MipSet* VertexStream::FaceMipSet() const {
    return mipSets == nullptr ? nullptr : mipSets + currentFace;
}
