/*
 * Defines the renderer's shared pools together, because C++ fixes the construction order of such
 * globals only within one source file.
 */
#include "maprender/RendererMemory.h"

#include "maprender/LandmarkMeshes.h"

// In the order they are built.
BlockArena ItemArena(kItemArenaLog2);
BlockArena RecordArena(9);
RenderBufferAllocator RenderPool(131072, 4, 10240, 1, 16384, 1);
WordArena DecorationArena(8);
FrameChunkPool WordPool(10000, 4, nullptr, FrameChunkPool::kWords);
FrameChunkPool VertexPool(20000, 16, nullptr);
FrameChunkPool MeshPool(5 * sizeof(ExtrudedMesh), alignof(ExtrudedMesh), nullptr);
FrameChunkPool ClippingPool(16, nullptr);
