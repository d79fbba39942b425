/*
 * Turns pixel arrays into complete JPEG, PNG and BMP files in memory. Pixels hold red in the low
 * byte and alpha in the top one, so the encoders reach components by shifting and keeping the low
 * byte. EncodePng is the one place that drives libpng; EncodeRgbaPng and EncodeCompactPng only
 * choose a layout, fill a PngImage and hand it over. Bad input surfaces as std::invalid_argument,
 * whether found by the checks here or reported by libpng through its error callback.
 */
#include "tools/ImageFixtureWriters.h"

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/ByteOrder.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

// The signs are tested before the casts, so a negative width and height cannot wrap to a product
// that happens to equal the pixel count.
void CheckPixels(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    Check(width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height),
          "pixels do not match the size");
}

// libpng calls this for every piece of output; the I/O pointer is the vector that EncodePng
// registered with png_set_write_fn.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng requires that an error callback does not return. Throwing from it brings errors raised
// while writing to the catch block in EncodePng, which frees the libpng structs.
[[noreturn]] void FailPng(png_structp, png_const_charp message) {
    throw std::invalid_argument(message);
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                bool grey, int quality, bool progressive) {
    CheckPixels(pixels, width, height);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates the output itself and may replace it with a larger
    // one as it grows, so `buffer` and `size` are final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // quantisation tables and the scan script, so quality and progressive mode must come after
    // this call.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Sized for three components; a grey image uses only the first `width` samples.
    std::vector<JSAMPLE> row(size_t(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which is both the loop counter and the index of
    // the source row.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* in = pixels.data() + size_t(cinfo.next_scanline) * width;
        for (int32_t x = 0; x < width; ++x) {
            if (grey) {
                row[x] = static_cast<JSAMPLE>(in[x]);
            } else {
                row[x * 3] = static_cast<JSAMPLE>(in[x]);
                row[x * 3 + 1] = static_cast<JSAMPLE>(in[x] >> 8);
                row[x * 3 + 2] = static_cast<JSAMPLE>(in[x] >> 16);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied before the free below. jpeg_destroy_compress releases the compressor's own memory but
    // not the output buffer, which belongs to the caller.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> EncodePng(const PngImage& image) {
    // Only shows that the samples split into equal rows. Whether a row has the right length
    // depends on colour type and bit depth, and is checked once libpng knows both.
    Check(image.width > 0 && image.height > 0 && !image.samples.empty() &&
              image.samples.size() % size_t(image.height) == 0,
          "samples do not match the size");
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FailPng, nullptr);
    png_infop info = png_create_info_struct(png);
    try {
        png_set_write_fn(png, &out, AppendPngBytes, nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height), image.bitDepth, image.colourType,
                     image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!image.palette.empty()) {
            // Three bytes make one entry, so a palette of 12 bytes gives 4 colours.
            std::vector<png_color> colours(image.palette.size() / 3);
            for (size_t i = 0; i < colours.size(); ++i) {
                colours[i] = {image.palette[i * 3], image.palette[i * 3 + 1],
                              image.palette[i * 3 + 2]};
            }
            png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        }
        // tRNS has two forms: a list of alphas for palette images, or a single colour key for grey
        // and RGB. libpng takes them through different arguments of the same call.
        if (!image.transparency.empty() && image.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, image.transparency.data(),
                         static_cast<int>(image.transparency.size()), nullptr);
        } else if (!image.transparency.empty()) {
            // Reads the i-th big-endian 16-bit sample: bytes 0x01, 0x2C give 300. Grey needs 2
            // bytes and RGB 6; a shorter list throws inside the try block, so the structs are
            // still freed.
            const auto sample = [&](size_t i) {
                Check(image.transparency.size() >= i * 2 + 2, "tRNS too short for the layout");
                return static_cast<png_uint_16>(image.transparency[i * 2] << 8 |
                                                image.transparency[i * 2 + 1]);
            };
            png_color_16 key{};
            if (image.colourType == PNG_COLOR_TYPE_GRAY) {
                key.gray = sample(0);
            } else {
                key.red = sample(0);
                key.green = sample(1);
                key.blue = sample(2);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
        png_text text{};
        // Set before png_write_info, so that the chunk is written ahead of the image data. The
        // const_casts are there because png_text has non-const pointers.
        if (!image.text.empty()) {
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<png_charp>("Comment");
            text.text = const_cast<png_charp>(image.text.c_str());
            png_set_text(png, info, &text, 1);
        }
        png_write_info(png, info);
        const size_t rowBytes = image.samples.size() / size_t(image.height);
        // Guards the row pointers below, since libpng reads a full row from each without knowing
        // where the samples end. For example, 10 grey pixels of 4 bits need 5 bytes per row.
        Check(rowBytes == png_get_rowbytes(png, info), "samples do not match the layout");
        std::vector<png_bytep> rows(size_t(image.height));
        for (size_t y = 0; y < rows.size(); ++y) {
            rows[y] = const_cast<png_bytep>(image.samples.data() + y * rowBytes);
        }
        // png_write_image runs the interlace passes itself, so Adam7 images are also given as
        // complete rows.
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeRgbaPng(const std::vector<uint32_t>& pixels, int32_t width,
                                   int32_t height, const std::string& text) {
    CheckPixels(pixels, width, height);
    PngImage image;
    image.width = width;
    image.height = height;
    image.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    image.text = text;
    image.samples.reserve(pixels.size() * 4);
    // Little-endian order puts the low byte first: 0x80FF2010 becomes 10 20 FF 80, which is the
    // red, green, blue, alpha order of a PNG row.
    for (uint32_t p : pixels) AppendLe32(image.samples, p);
    return EncodePng(image);
}

std::vector<uint8_t> EncodeCompactPng(const std::vector<uint32_t>& pixels, int32_t width,
                                      int32_t height, const std::string& text) {
    CheckPixels(pixels, width, height);
    // Both flags are gathered in one pass. `grey` compares only the colour bytes, so a translucent
    // grey still counts as grey and can use the grey with alpha layout.
    bool opaque = true;
    bool grey = true;
    for (uint32_t p : pixels) {
        opaque = opaque && (p >> 24) == 0xFF;
        grey = grey && (p & 0xFF) == (p >> 8 & 0xFF) && (p & 0xFF) == (p >> 16 & 0xFF);
    }
    PngImage image;
    image.width = width;
    image.height = height;
    image.text = text;
    image.samples.reserve(pixels.size() * (opaque ? 3 : 4));
    if (grey && opaque) {
        image.colourType = PNG_COLOR_TYPE_GRAY;
        for (uint32_t p : pixels) image.samples.push_back(static_cast<uint8_t>(p));
        return EncodePng(image);
    }

    // Sorted without duplicates, so its size is the number of distinct colours, and binary search
    // can find any pixel's position. Alpha is part of the value: the same RGB with two alphas
    // counts twice.
    std::vector<uint32_t> colours(pixels);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() <= 256) {
        // Palette order: translucent colours first, each group by value.
        std::vector<uint32_t> entries(colours);
        std::stable_partition(entries.begin(), entries.end(),
                              [](uint32_t c) { return (c >> 24) != 0xFF; });
        // Translates a position in `colours` to a palette index, so pixels are looked up in the
        // sorted list while the palette keeps its own order. With at most 256 colours an index
        // fits a byte.
        std::vector<uint8_t> indexOf(colours.size());  // by position in colours
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto at = std::lower_bound(colours.begin(), colours.end(), entries[i]);
            indexOf[size_t(at - colours.begin())] = static_cast<uint8_t>(i);
            image.palette.insert(image.palette.end(), {static_cast<uint8_t>(entries[i]),
                                                       static_cast<uint8_t>(entries[i] >> 8),
                                                       static_cast<uint8_t>(entries[i] >> 16)});
            // PNG treats palette entries beyond the end of tRNS as opaque. The list may therefore
            // stop after the last translucent entry, but only because those entries come first.
            if ((entries[i] >> 24) != 0xFF) {
                image.transparency.push_back(static_cast<uint8_t>(entries[i] >> 24));
            }
        }
        image.colourType = PNG_COLOR_TYPE_PALETTE;
        for (uint32_t p : pixels) {
            // The search always lands on an exact match, because `colours` was built from these
            // same pixels.
            const auto at = std::lower_bound(colours.begin(), colours.end(), p);
            image.samples.push_back(indexOf[size_t(at - colours.begin())]);
        }
        return EncodePng(image);
    }

    // From here on there are more than 256 colours, and opaque grey has already returned.
    if (opaque) {
        image.colourType = PNG_COLOR_TYPE_RGB;
        for (uint32_t p : pixels) {
            image.samples.insert(image.samples.end(),
                                 {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                  static_cast<uint8_t>(p >> 16)});
        }
    } else if (grey) {
        image.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        for (uint32_t p : pixels) {
            image.samples.insert(image.samples.end(),
                                 {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
        }
    } else {
        image.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (uint32_t p : pixels) AppendLe32(image.samples, p);
    }
    return EncodePng(image);
}

std::vector<uint8_t> EncodeBmp24(const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                 bool topDown) {
    CheckPixels(pixels, width, height);
    // Rounds the row up to a multiple of 4: width 5 needs 15 bytes, and (15 + 3) & ~3 gives 16.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    std::vector<uint8_t> out = {'B', 'M'};
    AppendLe32(out, 54 + imageBytes);
    AppendLe32(out, 0);
    // The pixel data starts right after the two headers, 14 + 40 = 54 bytes.
    AppendLe32(out, 54);
    AppendLe32(out, 40);
    AppendLe32(out, uint32_t(width));
    AppendLe32(out, uint32_t(topDown ? -height : height));
    AppendLe16(out, 1);
    AppendLe16(out, 24);
    AppendLe32(out, 0);
    AppendLe32(out, imageBytes);
    // The two resolutions and the two colour counts, all left at zero.
    for (int i = 0; i < 4; ++i) AppendLe32(out, 0);
    for (int32_t i = 0; i < height; ++i) {
        // Bottom-up files start with the last row: height 3 is written as y = 2, 1, 0.
        const int32_t y = topDown ? i : height - 1 - i;
        const uint32_t* in = pixels.data() + size_t(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            // BMP stores blue first, the reverse of the byte order in the pixel.
            out.push_back(static_cast<uint8_t>(in[x] >> 16));
            out.push_back(static_cast<uint8_t>(in[x] >> 8));
            out.push_back(static_cast<uint8_t>(in[x]));
        }
        // Appends the zero padding counted in rowBytes, one byte for width 5. Without it the next
        // row would start at the wrong place.
        out.resize(out.size() + (rowBytes - uint32_t(width) * 3), 0);
    }
    return out;
}

std::vector<uint32_t> MakeTestPicture(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Multiplying before dividing keeps the ramp smooth and makes it end at exactly 255. A
            // width of 1 divides by 1 and gives 0.
            const uint32_t r = uint32_t(x * 255 / (width > 1 ? width - 1 : 1));
            const uint32_t g = uint32_t(y * 255 / (height > 1 ? height - 1 : 1));
            // Blue forms a checkerboard of 16-pixel squares, which supplies the sharp edges: (16,
            // 0) gives 200, while (0, 0) and (16, 16) give 40.
            const uint32_t b = ((x / 16 + y / 16) % 2) != 0 ? 200 : 40;
            pixels[size_t(y) * width + x] = r | g << 8 | b << 16 | 0xFF000000u;
        }
    }
    return pixels;
}
