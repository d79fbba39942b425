// The map renderer's process-wide frame memory, built before start-up so
// that its first blocks are taken before the application runs; every pool
// is restarted at the end of each frame.
#pragma once

#include "maprender/BlockArena.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/RenderBufferAllocator.h"
#include "maprender/WordArena.h"

// Objects and geometries that layers decode while a frame is drawn.
extern RenderBufferAllocator RenderPool;
// The renderer's draw items and its per-layer draw records (2^9 elements
// per block). An item block holds 2^15 elements: the 2^14 draw items one
// layer may have, at up to 64 bytes (two elements) each on a 64-bit host.
inline constexpr int kItemArenaLog2 = 15;
extern BlockArena ItemArena;
extern BlockArena RecordArena;
// Wall colours of extruded buildings: chunks of 2500 words.
extern FrameChunkPool WordPool;
// Vertices of extruded buildings (16 bytes each): chunks of 20000 bytes,
// 1250 vertices.
extern FrameChunkPool VertexPool;
// Extruded-building meshes: 5 per chunk.
extern FrameChunkPool MeshPool;
// Line decorations: blocks of 2^8 words.
extern WordArena DecorationArena;
// Point buffers of the polygon and polyline clipping: chunks of 2^16 bytes.
extern FrameChunkPool ClippingPool;
