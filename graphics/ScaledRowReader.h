// The per-format half of step-wise image decoding: a reader that hands out
// the source image's rows a few at a time as 32-bit pixels (red, green, blue,
// 255), keeping its library state between calls. Each call establishes its
// own return point for library errors, so an error raised in any later call
// comes back as false instead of leaving the process. Used by ScaledImage on
// the user-interface thread; one reader per entry.
#pragma once

#include <cstdint>
#include <memory>

class Stream;

class ScaledRowReader {
public:
    virtual ~ScaledRowReader() = default;

    // Whether an image shown at fitWidth x fitHeight is to be read reduced;
    // otherwise it is decoded whole. Most formats decide by the height.
    virtual bool NeedsReduction(int32_t fitWidth, int32_t fitHeight) const {
        (void)fitWidth;
        return height > 2 * int64_t{fitHeight};
    }
    // Called once the output size is fixed; false on a library error.
    virtual bool Start() { return true; }
    // The next count rows, width pixels apart, into rows; false on a library
    // error or when the data ends early.
    virtual bool ReadRows(uint32_t* rows, int32_t count) = 0;
    // Whether the rows come bottom row first.
    virtual bool BottomUp() const { return false; }

    int32_t width = 0;
    int32_t height = 0;
};

// Each opens its format at the stream's current position and reads the
// header; null when the data is not of that format, damaged or unsupported.
std::unique_ptr<ScaledRowReader> OpenJpegRowReader(Stream& stream);
std::unique_ptr<ScaledRowReader> OpenPngRowReader(Stream& stream);
std::unique_ptr<ScaledRowReader> OpenBmpRowReader(Stream& stream);
