// Memory with several owners, each holding it as a MemBlock of its own: a
// share keeps a reference to the memory's owner (any std::shared_ptr) and
// drops it when the block is released, so the memory lives until the last
// share and the owner's other holders let go. Bitmaps handed out over
// pixels a cache keeps are made this way, and then cannot outlive them.
// Sharing takes no lock beyond the shared_ptr's own count; each block
// belongs to one thread at a time, as every MemBlock does.
#pragma once

#include <cstdint>
#include <memory>

#include "base/MemBlock.h"

// Releases share, then points it at size bytes at data, held alive by
// keeper until share is released (freeing through it drops the reference,
// never the memory). A null data or keeper leaves share empty.
void ShareBlock(MemBlock& share, void* data, int32_t size, std::shared_ptr<const void> keeper);
