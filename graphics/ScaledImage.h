// Step-wise decoding of photographs (JPEG, PNG, BMP files) straight to about
// the size they are shown at: the source is read a few rows at a time and
// averaged down by powers of two, optionally stopping after a time budget so
// that several thumbnails fill in over successive calls while the user
// interface stays responsive. Memory stays at the output bitmap plus a few
// source rows. All state lives in the caller's ImageEntry. User-interface
// thread only; an entry is never shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/BitmapHandle.h"

class ScaledRowReader;
class Stream;

struct ImageEntry {
    ImageEntry();
    // Deletes the stream, the result and any decoder state still open.
    ~ImageEntry();
    ImageEntry(const ImageEntry&) = delete;
    ImageEntry& operator=(const ImageEntry&) = delete;

    std::unique_ptr<Stream> stream;  // opened by the first call
    // The box the image is shown in; set before the first call.
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    BitmapHandle result;  // empty until the output size is chosen
    int32_t rowsDone = 0;
    std::unique_ptr<ScaledRowReader> decoder;  // null when there is none
    int32_t reduction = 0;  // source rows (and columns) per output row, a power of two
    int32_t halvings = 0;   // log2 of reduction
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    bool cover = false;  // fit inside the box (false) or cover it (true)
};

// Decodes the next rows of the file at path (a device path) into
// entry.result, for budgetMs milliseconds of the tick count (0: to the end).
// The format follows the lower-cased extension: "jpg" or "jpeg", "png",
// "bmp". Answers:
//   0   an empty path, a target of 0 or less, a file that cannot be opened,
//       an unknown extension, or an entry already complete;
//   -1  failure, final: damaged or unsupported data (greyscale JPEG, BMP
//       other than bottom-up 24-bit), no room for the result; the decoder is
//       released and rows decoded so far stay in the result. A decode whose
//       decoder was released before it was complete answers -1 again;
//   otherwise the milliseconds used (0 without a budget; budgetMs when an
//       image that needs no reduction was decoded whole at once).
// Decoding is complete when rowsDone reaches the result's height. A step may
// overrun the budget by the work of one output row.
int LoadScaledImage(const std::string& path, ImageEntry& entry, uint32_t budgetMs);

// The steps of LoadScaledImage, one per format, for an entry whose stream is
// open; the same answers.
int DecodeJpegScaledStep(ImageEntry& entry, uint32_t budgetMs);
int DecodePngScaledStep(ImageEntry& entry, uint32_t budgetMs);
int DecodeBmpScaledStep(ImageEntry& entry, uint32_t budgetMs);

// Releases the entry's decoder state, when a path is given and the entry has
// a stream; for owners abandoning a decode.
void ReleaseImageDecoder(const std::string& path, ImageEntry& entry);
