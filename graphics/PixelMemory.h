// Memory for pixel buffers. A buffer of half a megabyte or more (a 640 x
// 480 picture, its depth and stamp buffers) lies on its own reservation,
// whose pages are brought in at once: the first frame into a fresh picture
// writes each buffer whole, and a fault for every 4 KiB costs tens of
// milliseconds for a frame's buffers on a busy virtual machine. Its whole
// large pages (2 MiB each) start on a large-page boundary and ask for large
// pages; the rest, and a buffer smaller than one (a 640 x 480 picture is
// 1.2 MB), keeps small pages, since a large page for it would hold 2 MiB
// for every such buffer the screen keeps. Smaller buffers come from
// AllocatorForSize.
#pragma once

#include <cstddef>

#include "base/Allocator.h"

// The size from which pixel buffers get a reservation of their own.
inline constexpr std::size_t kLargePagePixelBytes = std::size_t{512} << 10;

// The allocator for a pixel buffer of `bytes`; never null. Free the buffer
// through it. Thread-safe.
Allocator* AllocatorForPixels(std::size_t bytes);
