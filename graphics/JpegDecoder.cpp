// JPEG through libjpeg: DecodeJpeg and the row reader of step-wise decoding.
// The library reads through a source manager of our own over the Stream, and
// its fatal errors return by longjmp to a jump buffer kept beside the error
// manager; the function that calls into the library sets it in its own frame
// and keeps its state in memory (a job or the reader object).

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstddef>
#include <limits>
#include <memory>

#include "base/MemBlock.h"
#include "base/Stream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ScaledRowReader.h"

namespace {

constexpr size_t kSourceBufferBytes = 4096;

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so that the library's pointer is ours
    std::jmp_buf jump;
};

// Messages are not shown anywhere: a damaged image is simply not decoded.
void QuietMessage(j_common_ptr) {}

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

struct StreamSource {
    jpeg_source_mgr manager;  // first, as above
    Stream* stream;
    bool atStart;
    JOCTET buffer[kSourceBufferBytes];
};

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<StreamSource*>(cinfo->src)->atStart = true;
}

// Nothing at the very start is an empty file (fatal); running dry later is
// a warning and the image is closed with an end-of-image marker, so a cut-off
// file still gives its rows (the missing ones filled in by the library).
boolean FillInput(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    int32_t count = source->stream->Read(source->buffer, kSourceBufferBytes);
    if (count <= 0) {
        if (source->atStart) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<size_t>(count);
    source->atStart = false;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = cinfo->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInput(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Error manager and stream source of a decompressor not yet created; the
// source lives in the decompressor's permanent pool. Call inside a protected
// frame: creating may fail.
void CreateDecompressor(jpeg_decompress_struct& cinfo, JpegErrors& errors, Stream& stream) {
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.output_message = QuietMessage;
    jpeg_create_decompress(&cinfo);
    auto* source = static_cast<StreamSource*>((*cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(StreamSource)));
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillInput;
    source->manager.skip_input_data = SkipInput;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    source->stream = &stream;
    source->atStart = true;
    cinfo.src = &source->manager;
}

// Whether the header describes a colour image a bitmap can hold. Checked
// before decompressing starts, which is where the library allocates by the
// image size (a whole progressive image at once).
bool IsDecodableColourImage(const jpeg_decompress_struct& cinfo) {
    return cinfo.num_components == 3 && uint64_t{cinfo.image_width} * cinfo.image_height * 4 <=
                                            uint64_t{std::numeric_limits<int32_t>::max()};
}

// One decoded row of bytes red, green, blue as pixels with alpha 255.
void StoreRow(const JSAMPLE* row, int32_t width, uint32_t* out) {
    for (int32_t x = 0; x < width; ++x, row += 3) {
        out[x] = uint32_t{row[0]} | uint32_t{row[1]} << 8 | uint32_t{row[2]} << 16 | 0xFF000000u;
    }
}

struct JpegJob {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    MemBlock block;
    int32_t width = 0;
    int32_t height = 0;
};

bool RunJpegJob(JpegJob& job, Stream& stream, const ImageSize* expected) {
    if (setjmp(job.errors.jump)) return false;
    CreateDecompressor(job.cinfo, job.errors, stream);
    jpeg_read_header(&job.cinfo, TRUE);
    if (expected != nullptr && (static_cast<int64_t>(job.cinfo.image_width) != expected->width ||
                                static_cast<int64_t>(job.cinfo.image_height) != expected->height)) {
        return false;
    }
    if (!IsDecodableColourImage(job.cinfo)) return false;
    if (!jpeg_start_decompress(&job.cinfo)) return false;
    JSAMPARRAY row = (*job.cinfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE,
        job.cinfo.output_width * static_cast<JDIMENSION>(job.cinfo.output_components), 1);
    job.width = static_cast<int32_t>(job.cinfo.image_width);
    job.height = static_cast<int32_t>(job.cinfo.image_height);
    if (!AllocatePixels(job.block, job.width, job.height)) return false;
    auto* pixels = static_cast<uint32_t*>(job.block.data);
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        const JDIMENSION y = job.cinfo.output_scanline;
        if (jpeg_read_scanlines(&job.cinfo, row, 1) != 1) return false;
        StoreRow(row[0], job.width, pixels + static_cast<ptrdiff_t>(y) * job.width);
    }
    jpeg_finish_decompress(&job.cinfo);
    return true;
}

class JpegRowReader : public ScaledRowReader {
public:
    ~JpegRowReader() override { jpeg_destroy_decompress(&cinfo_); }

    bool Start() override { return StartDecompress(*this); }
    bool ReadRows(uint32_t* rows, int32_t count) override { return Read(*this, rows, count); }

    static bool Open(JpegRowReader& reader, Stream& stream) {
        if (setjmp(reader.errors_.jump)) return false;
        CreateDecompressor(reader.cinfo_, reader.errors_, stream);
        if (jpeg_read_header(&reader.cinfo_, TRUE) != JPEG_HEADER_OK) return false;
        if (!IsDecodableColourImage(reader.cinfo_)) return false;
        reader.width = static_cast<int32_t>(reader.cinfo_.image_width);
        reader.height = static_cast<int32_t>(reader.cinfo_.image_height);
        return true;
    }

    static bool StartDecompress(JpegRowReader& reader) {
        if (setjmp(reader.errors_.jump)) return false;
        if (!jpeg_start_decompress(&reader.cinfo_)) return false;
        reader.row_ = (*reader.cinfo_.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&reader.cinfo_), JPOOL_IMAGE,
            reader.cinfo_.output_width * static_cast<JDIMENSION>(reader.cinfo_.output_components),
            1);
        return true;
    }

    static bool Read(JpegRowReader& reader, uint32_t* rows, int32_t count) {
        if (setjmp(reader.errors_.jump)) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (reader.row_ == nullptr ||
                jpeg_read_scanlines(&reader.cinfo_, reader.row_, 1) != 1) {
                return false;
            }
            StoreRow(reader.row_[0], reader.width, rows + static_cast<ptrdiff_t>(i) * reader.width);
        }
        return true;
    }

private:
    jpeg_decompress_struct cinfo_{};
    JpegErrors errors_{};
    JSAMPARRAY row_ = nullptr;
};

}  // namespace

void DecodeJpeg(BitmapHandle& out, Stream& stream, const ImageSize* expected) {
    out = BitmapHandle();
    if (!stream.IsOpen()) return;
    JpegJob job;
    const bool ok = RunJpegJob(job, stream, expected);
    jpeg_destroy_decompress(&job.cinfo);
    if (!ok) return;
    out =
        BitmapHandle(new Bitmap(job.width, job.height, job.block, 1, kBitmapOrdinary, true), true);
}

std::unique_ptr<ScaledRowReader> OpenJpegRowReader(Stream& stream) {
    auto reader = std::make_unique<JpegRowReader>();
    if (!JpegRowReader::Open(*reader, stream)) return nullptr;
    return reader;
}
