// Uncompressed 24-bit BMP: DecodeBmp and the row reader of step-wise
// decoding. Both read the headers through one check that refuses every field
// that could make a size, a seek or an allocation go wrong.
//
// Layout (all fields little-endian): a 14-byte file header (offset 10: the
// pixel data offset from the start of the file) and a 40-byte information
// header (4: width, 8: height, signed, negative for rows stored top-down,
// 14: bits per pixel, 16: compression). Rows hold 3 bytes per pixel (blue,
// green, red) padded to a multiple of 4 bytes.
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "base/ByteOrder.h"
#include "base/MemBlock.h"
#include "base/Stream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ScaledRowReader.h"

namespace {

struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;  // as stored
    int32_t rows = 0;    // |height|
    int32_t rowBytes = 0;
    int32_t bitCount = 0;
    uint32_t compression = 0;
};

// Reads both headers and checks them; on success the stream stands at the
// pixel data. Refused: a header cut short, width 0 or less, height 0 or
// INT32_MIN, an image larger than a bitmap can hold, pixel data that starts
// or ends beyond the end of the stream, and a stream that cannot seek there.
// The bit count and compression are left to the caller.
bool ReadLayout(Stream& stream, BmpLayout& layout) {
    uint8_t fileHeader[14];
    uint8_t info[40];
    if (stream.Read(fileHeader, 14) != 14 || stream.Read(info, 40) != 40) return false;
    layout.width = static_cast<int32_t>(ReadLe32(info + 4));
    layout.height = static_cast<int32_t>(ReadLe32(info + 8));
    layout.bitCount = ReadLe16(info + 14);
    layout.compression = ReadLe32(info + 16);
    if (layout.width <= 0 || layout.height == 0 ||
        layout.height == std::numeric_limits<int32_t>::min()) {
        return false;
    }
    layout.rows = std::abs(layout.height);
    constexpr int64_t kMaxBytes = std::numeric_limits<int32_t>::max();
    // Divided rather than multiplied by 4: two 31-bit sides times 4 would
    // overflow even 64 bits.
    if (int64_t{layout.width} * layout.rows > kMaxBytes / 4) return false;
    // Below the bitmap's 4 bytes per pixel, so it fits too.
    layout.rowBytes = (layout.width * 3 + 3) & ~3;

    // The file must hold every row; the last one may lack its padding.
    const int64_t dataOffset = ReadLe32(fileHeader + 10);
    const int64_t dataEnd =
        dataOffset + int64_t{layout.rowBytes} * (layout.rows - 1) + int64_t{layout.width} * 3;
    if (stream.Seek(0, 2) != 1) return false;
    const int64_t streamBytes = stream.Tell();
    if (dataOffset > kMaxBytes || dataEnd > streamBytes) return false;
    return stream.Seek(static_cast<int32_t>(dataOffset), 0) == 1;
}

bool IsPlain24Bit(const BmpLayout& layout) {
    return layout.bitCount == 24 && layout.compression == 0;
}

// Reads up to bytes into buffer; whether at least need bytes came.
bool ReadAtLeast(Stream& stream, uint8_t* buffer, int32_t bytes, int32_t need) {
    return stream.Read(buffer, bytes) >= need;
}

class BmpRowReader : public ScaledRowReader {
public:
    explicit BmpRowReader(Stream& stream, const BmpLayout& layout)
        : stream_(stream), layout_(layout) {
        width = layout.width;
        height = layout.height;
    }

    bool NeedsReduction(int32_t fitWidth, int32_t fitHeight) const override {
        return width > 2 * int64_t{fitWidth} || height > 2 * int64_t{fitHeight};
    }
    bool BottomUp() const override { return true; }

    // Reads count file rows at once. Pixels keep their colour: white is not
    // made transparent in step-wise decoding.
    bool ReadRows(uint32_t* rows, int32_t count) override {
        const size_t bytes = size_t{static_cast<uint32_t>(layout_.rowBytes)} * count;
        if (bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        if (buffer_.size() < bytes) buffer_.resize(bytes);
        const int32_t need = layout_.rowBytes * (count - 1) + layout_.width * 3;
        if (!ReadAtLeast(stream_, buffer_.data(), static_cast<int32_t>(bytes), need)) return false;
        for (int32_t r = 0; r < count; ++r) {
            const uint8_t* in = buffer_.data() + static_cast<size_t>(r) * layout_.rowBytes;
            uint32_t* out = rows + static_cast<ptrdiff_t>(r) * width;
            for (int32_t x = 0; x < width; ++x, in += 3) {
                out[x] =
                    uint32_t{in[2]} | uint32_t{in[1]} << 8 | uint32_t{in[0]} << 16 | 0xFF000000u;
            }
        }
        return true;
    }

private:
    Stream& stream_;
    BmpLayout layout_;
    std::vector<uint8_t> buffer_;
};

}  // namespace

void DecodeBmp(BitmapHandle& out, Stream& stream, const ImageSize* expected) {
    out = BitmapHandle();
    if (!stream.IsOpen()) return;
    BmpLayout layout;
    if (!ReadLayout(stream, layout)) return;
    if (expected != nullptr &&
        (expected->width != layout.width || expected->height != layout.height)) {
        return;
    }
    if (!IsPlain24Bit(layout)) return;

    MemBlock block;
    if (!AllocatePixels(block, layout.width, layout.rows)) return;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[layout.rowBytes]);
    if (row == nullptr) return;
    auto* pixels = static_cast<uint32_t*>(block.data);
    const bool bottomUp = layout.height > 0;
    for (int32_t i = 0; i < layout.rows; ++i) {
        if (!ReadAtLeast(stream, row.get(), layout.rowBytes, layout.width * 3)) return;
        const int32_t y = bottomUp ? layout.rows - 1 - i : i;
        uint32_t* outRow = pixels + static_cast<ptrdiff_t>(y) * layout.width;
        const uint8_t* in = row.get();
        for (int32_t x = 0; x < layout.width; ++x, in += 3) {
            const uint32_t pixel =
                uint32_t{in[2]} | uint32_t{in[1]} << 8 | uint32_t{in[0]} << 16 | 0xFF000000u;
            // White is the transparent colour of BMP images.
            outRow[x] = pixel == 0xFFFFFFFFu ? 0 : pixel;
        }
    }
    out =
        BitmapHandle(new Bitmap(layout.width, layout.rows, block, 1, kBitmapOrdinary, true), true);
}

std::unique_ptr<ScaledRowReader> OpenBmpRowReader(Stream& stream) {
    BmpLayout layout;
    // Only bottom-up files are read step-wise.
    if (!ReadLayout(stream, layout) || !IsPlain24Bit(layout) || layout.height <= 0) return nullptr;
    return std::make_unique<BmpRowReader>(stream, layout);
}
