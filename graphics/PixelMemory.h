// Memory for pixel buffers. A buffer of half a megabyte or more (a 640 x
// 480 picture, its depth and stamp buffers) lies on its own reservation
// aligned to the host's large pages and asks for them: the first frame into
// a fresh picture writes each buffer whole, and small pages cost one fault
// for every 4 KiB (tens of milliseconds for a frame's buffers on a busy
// virtual machine) where a large page costs one. Smaller buffers come from
// AllocatorForSize.
#pragma once

#include <cstddef>

#include "base/Allocator.h"

// The size from which pixel buffers get large pages.
inline constexpr std::size_t kLargePagePixelBytes = std::size_t{512} << 10;

// The allocator for a pixel buffer of `bytes`; never null. Free the buffer
// through it. Thread-safe.
Allocator* AllocatorForPixels(std::size_t bytes);
