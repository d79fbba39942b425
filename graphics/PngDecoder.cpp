// PNG through libpng: DecodePng, DecodePngPixels, DecodePngCentred and the
// row reader of step-wise decoding. Every function that calls into libpng sets the jump
// buffer in its own frame and touches its state only through a job or reader
// object in memory, so that a libpng error (which leaves by longjmp) finds
// the state as it was and no C++ object is skipped.
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "base/MemBlock.h"
#include "base/NumberText.h"
#include "base/Stream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ScaledRowReader.h"

namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// A short read is an error at once: libpng would otherwise go on over bytes
// that were never read.
void OnPngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* stream = static_cast<Stream*>(png_get_io_ptr(png));
    if (length > static_cast<png_size_t>(std::numeric_limits<int32_t>::max()) ||
        stream->Read(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        png_error(png, "truncated");
    }
}

// The largest block libpng may take at once. Its biggest genuine blocks are
// two rows of the widest image it accepts (a million pixels of 8 bytes);
// without a cap, one chunk that claims nearly 2 GB in a file of a few hundred
// bytes has libpng allocate and clear all of it before the read fails.
constexpr png_alloc_size_t kMaxLibraryBlock = png_alloc_size_t{16} << 20;

png_voidp AllocateForLibrary(png_structp, png_alloc_size_t size) {
    return size <= kMaxLibraryBlock ? std::malloc(size) : nullptr;
}
void FreeForLibrary(png_structp, png_voidp block) { std::free(block); }

// Reads 8 bytes and compares them with the PNG signature.
bool ReadSignature(Stream& stream) {
    png_byte signature[8];
    return stream.Read(signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}

// The read and info structures, reading from stream; false (nothing left to
// free) when libpng has no room for them.
bool CreateReader(Stream& stream, png_structp& png, png_infop& info) {
    png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning,
                                   nullptr, AllocateForLibrary, FreeForLibrary);
    if (png == nullptr) return false;
    info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &stream, OnPngRead);
    // Every image chunk's stored bytes are already checked against the
    // chunk's CRC, so zlib's second checksum over the inflated rows (a tenth
    // of a large picture's decoding time) finds nothing that one missed.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    return true;
}

// Asks libpng for 8-bit red, green, blue, alpha rows whatever the file holds:
// palettes, low-bit grey and tRNS expanded, 16 bits stripped, grey made RGB,
// alpha 255 added where there is none. Raises a libpng error when a row is
// not 4 bytes per pixel after all. Call inside a protected frame.
void SetRgbaTransforms(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(png_get_image_width(png, info)) * 4) {
        png_error(png, "unexpected row layout");
    }
}

// For an 8-bit palette or an 8-bit grey image, the program's pixel for each
// of the 256 byte values, tRNS applied; false for every other layout. Such an
// image is read as its bare bytes and looked up in the table, one pass per
// pixel, where libpng's own expansion takes two passes (palette or grey to
// RGB, then the filler) and copies four bytes a pixel into the rows instead
// of one. Indices past the palette come out opaque black, as libpng's own
// expansion gives them. Call inside a protected frame, before any
// transformation is set.
bool ByteLookupTable(png_structp png, png_infop info, uint32_t (&table)[256]) {
    if (png_get_bit_depth(png, info) != 8) return false;
    const int colourType = png_get_color_type(png, info);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    const bool hasTrns = png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        int colourCount = 0;
        if (png_get_PLTE(png, info, &colours, &colourCount) == 0) return false;
        for (int i = 0; i < 256; ++i) {
            uint32_t pixel = 0xFF000000u;
            if (i < colourCount) {
                pixel = uint32_t{colours[i].red} | uint32_t{colours[i].green} << 8 |
                        uint32_t{colours[i].blue} << 16;
                const bool translucent = hasTrns && alphas != nullptr && i < alphaCount;
                pixel |= uint32_t{translucent ? alphas[i] : png_byte{0xFF}} << 24;
            }
            table[i] = pixel;
        }
        return true;
    }
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        // A grey tRNS names the one value that is fully transparent.
        const int transparent = hasTrns && key != nullptr ? int(key->gray) : -1;
        for (int i = 0; i < 256; ++i) {
            table[i] = uint32_t(i) * 0x010101u | (i == transparent ? 0u : 0xFF000000u);
        }
        return true;
    }
    return false;
}

// Widens each row of bytes, read into the last quarter of its own row of
// width pixels, to the table's pixels in place; rows start stride bytes
// apart. Going forward is safe: the pixel written at x ends before the byte
// of x + 1 begins.
void ExpandBytesInPlace(uint8_t* pixels, size_t stride, int32_t width, int32_t height,
                        const uint32_t (&table)[256]) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(y) * stride;
        const uint8_t* bytes = row + size_t(width) * 3;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = table[bytes[x]];
            std::memcpy(row + size_t(x) * 4, &pixel, 4);
        }
    }
}

// The frame count named in a text: the decimal number at the first digit
// after "cn". 0 (a single frame) without "cn", without a digit after it, for
// a number too large for int32 and for more frames than the image has rows.
int32_t FrameCountFromText(const char* text, int32_t height) {
    if (text == nullptr) return 0;
    const std::string_view view(text);
    const size_t cn = view.find("cn");
    if (cn == std::string_view::npos) return 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t begin = cn + 2;
    while (begin < view.size() && !isDigit(view[begin])) ++begin;
    size_t end = begin;
    while (end < view.size() && isDigit(view[end])) ++end;
    bool ok = false;
    const int32_t count = ParseInt(view.substr(begin, end - begin), &ok);
    return ok && count <= height ? count : 0;
}

// Whether width x height 32-bit pixels fit the 2^31 - 1 bytes of a bitmap.
bool FitsBitmap(png_uint_32 width, png_uint_32 height) {
    return uint64_t{width} * height <= uint64_t{std::numeric_limits<int32_t>::max()} / 4;
}

struct PngJob {
    Stream* stream = nullptr;
    const ImageSize* expected = nullptr;
    bool intoBitmap = true;  // pixels into block (DecodePng) or into array (DecodePngPixels)
    Bitmap* centredIn = nullptr;  // or straight into the middle of this (DecodePngCentred)
    png_structp png = nullptr;
    png_infop info = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    int32_t frameCount = 0;
    MemBlock block;
    uint32_t* array = nullptr;
    png_bytep* rows = nullptr;
};

// The whole decode after the signature; false on any failure. What it
// allocated stays in the job for the caller to free.
bool RunPngJob(PngJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    if (job.intoBitmap || job.centredIn != nullptr) {
        // The chunk list is ignored with a count of 0: every unknown chunk,
        // critical ones included, is kept instead of failing the image.
        png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_ALWAYS,
                                    reinterpret_cast<png_const_bytep>("mmfr"), 0);
    }
    png_read_info(job.png, job.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(job.png, job.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr,
                 nullptr);
    if (!FitsBitmap(width, height)) return false;
    job.width = static_cast<int32_t>(width);
    job.height = static_cast<int32_t>(height);
    job.bitDepth = bitDepth;
    if (job.expected != nullptr &&
        (job.expected->width != job.width || job.expected->height != job.height)) {
        return false;
    }
    uint32_t table[256];
    const bool byTable = ByteLookupTable(job.png, job.info, table);
    if (byTable) {
        png_set_interlace_handling(job.png);
        png_read_update_info(job.png, job.info);
        if (png_get_rowbytes(job.png, job.info) != width) png_error(job.png, "unexpected rows");
    } else {
        SetRgbaTransforms(job.png, job.info);
    }

    uint8_t* pixels = nullptr;
    size_t stride = size_t{width} * 4;
    if (job.centredIn != nullptr) {
        Bitmap& into = *job.centredIn;
        if (into.Pixels() == nullptr || job.width > into.width || job.height > into.height) {
            return false;
        }
        // A strip of frames is not a still picture to centre.
        png_textp texts = nullptr;
        int textCount = 0;
        if (png_get_text(job.png, job.info, &texts, &textCount) > 0 && textCount > 0 &&
            FrameCountFromText(texts[0].text, job.height) > 1) {
            return false;
        }
        stride = size_t(into.width) * 4;
        const size_t x0 = size_t(into.width - job.width) / 2;
        const size_t y0 = size_t(into.height - job.height) / 2;
        pixels = reinterpret_cast<uint8_t*>(into.Pixels()) + y0 * stride + x0 * 4;
    } else if (job.intoBitmap) {
        if (!AllocatePixels(job.block, job.width, job.height)) return false;
        pixels = static_cast<uint8_t*>(job.block.data);
        png_textp texts = nullptr;
        int textCount = 0;
        if (png_get_text(job.png, job.info, &texts, &textCount) > 0 && textCount > 0) {
            job.frameCount = FrameCountFromText(texts[0].text, job.height);
        }
    } else {
        job.array = new (std::nothrow) uint32_t[size_t{width} * height];
        if (job.array == nullptr) return false;
        pixels = reinterpret_cast<uint8_t*>(job.array);
    }
    job.rows = new (std::nothrow) png_bytep[height];
    if (job.rows == nullptr) return false;
    const size_t firstByte = byTable ? size_t{width} * 3 : 0;
    for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = pixels + y * stride + firstByte;
    png_read_image(job.png, job.rows);
    png_read_end(job.png, nullptr);
    if (byTable) ExpandBytesInPlace(pixels, stride, job.width, job.height, table);
    return true;
}

// Signature, structures and the decode; the job's stream is left after the
// image or anywhere on failure.
bool DecodeInto(PngJob& job) {
    const int32_t start = job.stream->Tell();
    if (!ReadSignature(*job.stream)) return false;
    if (!CreateReader(*job.stream, job.png, job.info)) return false;
    // libpng reads the signature again; from where it started, so that an
    // image inside a larger stream decodes too.
    const bool ok = job.stream->Seek(start, 0) == 1 && RunPngJob(job);
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    delete[] job.rows;
    job.rows = nullptr;
    return ok;
}

class PngRowReader : public ScaledRowReader {
public:
    ~PngRowReader() override {
        if (png_ != nullptr) png_destroy_read_struct(&png_, &info_, nullptr);
    }
    bool ReadRows(uint32_t* rows, int32_t count) override { return Read(*this, rows, count); }

    // Signature, header and transformations at the stream's position; null
    // on failure.
    static std::unique_ptr<ScaledRowReader> Create(Stream& stream) {
        const int32_t start = stream.Tell();
        if (!ReadSignature(stream)) return nullptr;
        auto reader = std::make_unique<PngRowReader>();
        if (!CreateReader(stream, reader->png_, reader->info_)) return nullptr;
        if (!Open(*reader, stream, start)) return nullptr;
        return reader;
    }

private:
    static bool Open(PngRowReader& reader, Stream& stream, int32_t start) {
        if (setjmp(png_jmpbuf(reader.png_))) return false;
        if (stream.Seek(start, 0) != 1) return false;
        png_read_info(reader.png_, reader.info_);
        const png_uint_32 width = png_get_image_width(reader.png_, reader.info_);
        const png_uint_32 height = png_get_image_height(reader.png_, reader.info_);
        if (width > png_uint_32{std::numeric_limits<int32_t>::max()} / 4 ||
            height > png_uint_32{std::numeric_limits<int32_t>::max()}) {
            return false;
        }
        reader.width = static_cast<int32_t>(width);
        reader.height = static_cast<int32_t>(height);
        SetRgbaTransforms(reader.png_, reader.info_);
        return true;
    }

    static bool Read(PngRowReader& reader, uint32_t* rows, int32_t count) {
        if (setjmp(png_jmpbuf(reader.png_))) return false;
        for (int32_t i = 0; i < count; ++i) {
            png_read_row(
                reader.png_,
                reinterpret_cast<png_bytep>(rows + static_cast<ptrdiff_t>(i) * reader.width),
                nullptr);
        }
        return true;
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

void DecodePng(BitmapHandle& out, Stream& stream, const ImageSize* expected) {
    out = BitmapHandle();
    if (!stream.IsOpen()) return;
    PngJob job;
    job.stream = &stream;
    job.expected = expected;
    if (!DecodeInto(job)) return;
    out = BitmapHandle(
        new Bitmap(job.width, job.height, job.block, job.frameCount, kBitmapOrdinary, true), true);
}

int DecodePngPixels(Stream& stream, uint32_t*& pixels, int32_t& width, int32_t& height,
                    int32_t& bitDepth) {
    if (!stream.IsOpen()) return 0;
    PngJob job;
    job.stream = &stream;
    job.intoBitmap = false;
    if (!DecodeInto(job)) {
        delete[] job.array;
        return 0;
    }
    pixels = job.array;
    width = job.width;
    height = job.height;
    bitDepth = job.bitDepth;
    return 1;
}

bool DecodePngCentred(Stream& stream, Bitmap& into) {
    if (!stream.IsOpen()) return false;
    PngJob job;
    job.stream = &stream;
    job.intoBitmap = false;
    job.centredIn = &into;
    return DecodeInto(job);
}

std::unique_ptr<ScaledRowReader> OpenPngRowReader(Stream& stream) {
    return PngRowReader::Create(stream);
}
