/*
 * Decodes an image file in resumable steps, shrinking it by powers of two to a bitmap near the
 * display size. LoadScaledImage opens the stream once and picks the format by extension;
 * ScaledStep then opens a row reader, has ChooseOutput fix the output size, and turns each group
 * of source rows into one output row. The ImageEntry holds all progress, so a later call resumes
 * at rowsDone.
 */
#include "graphics/ScaledImage.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "base/FileStream.h"
#include "base/Stream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ImageFileKind.h"
#include "graphics/ScaledRowReader.h"
#include "platform/clock.h"

namespace {

using OpenReader = std::unique_ptr<ScaledRowReader> (*)(Stream&);
using WholeDecoder = void (*)(BitmapHandle&, Stream&, const ImageSize*);

// First pass: chooses the output size and either decodes the whole file at
// once (answers true with decodedWhole set) or creates the reduced result.
// False on failure.
bool ChooseOutput(ImageEntry& entry, WholeDecoder whole, bool& decodedWhole) {
    ScaledRowReader& reader = *entry.decoder;
    ImageSize fit;
    FitSize(fit, reader.width, reader.height, entry.targetWidth, entry.targetHeight, entry.cover);
    entry.sourceWidth = reader.width;
    entry.sourceHeight = reader.height;
    if (!reader.NeedsReduction(fit.width, fit.height)) {
        // The reader has already consumed the header, so it is dropped and the stream rewound
        // before the whole-file decoder starts at byte 0.
        entry.decoder.reset();
        decodedWhole = true;
        if (entry.stream->Seek(0, 0) != 1) return false;
        whole(entry.result, *entry.stream, nullptr);
        if (entry.result.IsEmpty()) return false;
        entry.rowsDone = entry.result.Get()->FrameHeight();
        return true;
    }
    // Halving stops before a side would vanish, for images far wider or
    // taller than the box.
    int32_t r = 1, k = 0, w = reader.width, h = reader.height;
    // Both sides are halved until the height is at most twice the fitted one: 4000 x 3000 for a
    // fitted height of 200 ends at 500 x 375 with r = 8 and k = 3. Odd sizes round down, so up to
    // r - 1 source rows stay unread.
    while (h > 2 * int64_t{fit.height} && h >= 2 && w >= 2) {
        h >>= 1;
        w >>= 1;
        r <<= 1;
        ++k;
    }
    entry.reduction = r;
    entry.halvings = k;
    entry.result = BitmapHandle(new Bitmap(w, h, 1, kBitmapOrdinary), true);
    entry.rowsDone = 0;
    if (entry.result.Get()->pixels.IsEmpty()) {
        entry.result = BitmapHandle();
        return false;
    }
    return reader.Start();
}

int ScaledStep(ImageEntry& entry, uint32_t budgetMs, OpenReader open, WholeDecoder whole) {
    Stream* stream = entry.stream.get();
    if (stream == nullptr || !stream->IsOpen()) return 0;
    if (!entry.result.IsEmpty() && entry.rowsDone >= entry.result.Get()->FrameHeight()) return 0;
    const uint32_t start = GetTickCountMs();
    if (entry.decoder == nullptr) {
        // A decode abandoned half way is not taken up again: the stream is
        // somewhere inside the file, where another image could begin.
        if (!entry.result.IsEmpty()) return -1;
        entry.decoder = open(*stream);
        if (entry.decoder == nullptr) return -1;
    }
    if (entry.result.IsEmpty()) {
        bool decodedWhole = false;
        const bool ok = ChooseOutput(entry, whole, decodedWhole);
        if (!ok) {
            entry.decoder.reset();
            return -1;
        }
        if (decodedWhole) return static_cast<int>(budgetMs);
    }

    ScaledRowReader& reader = *entry.decoder;
    Bitmap& out = *entry.result.Get();
    const int32_t r = entry.reduction;
    // One half holds r full source rows. The two halves take 8 bytes per unit of halfPixels, hence
    // the limit that keeps the buffer below 2^31 bytes.
    const int64_t halfPixels = int64_t{r} * entry.sourceWidth;
    if (halfPixels > std::numeric_limits<int32_t>::max() / 8) {
        entry.decoder.reset();
        return -1;
    }
    // Two halves used in turn by the halvings.
    std::unique_ptr<uint32_t[]> work(new (std::nothrow) uint32_t[halfPixels * 2]);
    if (work == nullptr) {
        entry.decoder.reset();
        return -1;
    }
    auto* pixels = static_cast<uint32_t*>(out.pixels.data);
    uint32_t usedMs = 0;
    while (entry.rowsDone < out.height) {
        uint32_t* src = work.get();
        uint32_t* dst = src + halfPixels;
        if (!reader.ReadRows(src, r)) {
            entry.decoder.reset();
            return -1;
        }
        // The swap makes each pass's output the next input, so src holds the finished row after
        // the loop, even with no halvings. With r = 8 the block shrinks to 4, 2 and 1 rows.
        for (int32_t i = 0; i < entry.halvings; ++i) {
            HalveImage(entry.sourceWidth >> i, r >> i, src, dst);
            std::swap(src, dst);
        }
        // Bottom-up rows fill the bitmap from its last line: of 375 lines, the first one read goes
        // to 374.
        const int32_t y = reader.BottomUp() ? out.height - 1 - entry.rowsDone : entry.rowsDone;
        std::memcpy(pixels + static_cast<ptrdiff_t>(y) * out.width, src,
                    static_cast<size_t>(out.width) * 4);
        ++entry.rowsDone;
        // Tested only after a row is stored, so even the smallest budget gets one row further.
        if (budgetMs != 0) {
            usedMs = GetTickCountMs() - start;  // unsigned: survives the tick count's wrap
            if (usedMs >= budgetMs) break;
        }
    }
    if (entry.rowsDone >= out.height) entry.decoder.reset();
    return static_cast<int>(usedMs);
}

}  // namespace

// Defined here, where Stream and ScaledRowReader are complete types, as unique_ptr needs to delete
// them. Members die in reverse order, so the decoder goes before the stream it was opened on.
ImageEntry::ImageEntry() = default;
ImageEntry::~ImageEntry() = default;

int DecodeJpegScaledStep(ImageEntry& entry, uint32_t budgetMs) {
    return ScaledStep(entry, budgetMs, OpenJpegRowReader, DecodeJpeg);
}

int DecodePngScaledStep(ImageEntry& entry, uint32_t budgetMs) {
    return ScaledStep(entry, budgetMs, OpenPngRowReader, DecodePng);
}

int DecodeBmpScaledStep(ImageEntry& entry, uint32_t budgetMs) {
    return ScaledStep(entry, budgetMs, OpenBmpRowReader, DecodeBmp);
}

int LoadScaledImage(const std::string& path, ImageEntry& entry, uint32_t budgetMs) {
    if (path.empty() || entry.targetWidth <= 0 || entry.targetHeight <= 0) return 0;
    // A file that fails to open keeps its closed stream, so later calls answer 0 without trying
    // again.
    if (entry.stream == nullptr) entry.stream = std::make_unique<FileStream>(path, false);
    if (!entry.stream->IsOpen()) return 0;
    const std::string extension = ImageExtension(path);
    if (extension == "jpg" || extension == "jpeg") return DecodeJpegScaledStep(entry, budgetMs);
    if (extension == "png") return DecodePngScaledStep(entry, budgetMs);
    if (extension == "bmp") return DecodeBmpScaledStep(entry, budgetMs);
    return 0;
}

void ReleaseImageDecoder(const std::string& path, ImageEntry& entry) {
    if (!path.empty() && entry.stream != nullptr) entry.decoder.reset();
}
