// Writes the seed corpora of the image fuzz targets with the project's image
// writers and the libraries' encoders:
//   make_image_seeds <png corpus> <jpeg corpus> <bmp corpus> <text corpus>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "tools/ImageFixtureWriters.h"

namespace {

// True only when every byte was written and the close succeeded. fclose comes first in the
// condition so that the file is closed even after a short write, and because buffered data may
// fail only then.
bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The screenshot writers' output for a picture.
std::vector<uint8_t> Written(const std::vector<uint32_t>& picture, int32_t width, int32_t height,
                             bool png) {
    Bitmap bitmap(width, height);
    std::copy(picture.begin(), picture.end(), static_cast<uint32_t*>(bitmap.pixels.data));
    // Room for four bytes a pixel plus 4096 for headers and other overhead: 5632 bytes for 24 by
    // 16. The stream writes into this storage, so the vector must keep its size until the writer
    // is done; then it is cut to the stream's position.
    std::vector<uint8_t> bytes(size_t(width) * height * 4 + 4096);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()), true);
    if (png) {
        WritePng(bitmap, stream, "seed");
    } else {
        WriteBmp(bitmap, stream);
    }
    bytes.resize(static_cast<size_t>(stream.Tell()));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <png> <jpeg> <bmp> <text>\n", argv[0]);
        return 2;
    }
    const std::string png = argv[1], jpeg = argv[2], bmp = argv[3], text = argv[4];
    const std::vector<uint32_t> picture = MakeTestPicture(24, 16);

    PngImage palette;
    palette.width = 4;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    // Three RGB colours but two alpha values; by the PNG rules the third colour is opaque. At two
    // bits a sample each row fits one byte: 0b00011000 holds the indexes 0, 1, 2, 0, and none
    // reaches the undefined index 3.
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.transparency = {255, 128};
    palette.samples = {0b00011000, 0b10010000};
    PngImage grey16;
    grey16.width = 3;
    grey16.height = 2;
    grey16.colourType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    grey16.interlaced = true;
    // Three by two samples of 16 bits take exactly these 12 bytes.
    grey16.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    // The && chains stop at the first failed write, and ok carries that past the later groups to
    // the exit code.
    bool ok = Put(png + "/rgba-cn4.png", EncodeRgbaPng(picture, 24, 16, "cn4")) &&
              Put(png + "/palette-trns.png", EncodePng(palette)) &&
              Put(png + "/grey16-interlaced.png", EncodePng(grey16)) &&
              Put(png + "/screenshot.png", Written(picture, 24, 16, true));
    ok = ok && Put(jpeg + "/colour.jpg", EncodeJpeg(picture, 24, 16)) &&
         Put(jpeg + "/tall.jpg", EncodeJpeg(MakeTestPicture(8, 64), 8, 64, false, 50)) &&
         Put(jpeg + "/grey.jpg", EncodeJpeg(picture, 24, 16, true)) &&
         Put(jpeg + "/progressive.jpg", EncodeJpeg(picture, 24, 16, false, 75, true));
    // Width 3 gives rows of 9 bytes, which BMP pads to 12; at width 24 a row has 72 bytes and
    // needs no padding.
    ok = ok && Put(bmp + "/bottom-up.bmp", EncodeBmp24(picture, 24, 16)) &&
         Put(bmp + "/top-down-width-3.bmp", EncodeBmp24(MakeTestPicture(3, 5), 3, 5, true)) &&
         Put(bmp + "/screenshot-32.bmp", Written(picture, 24, 16, false));
    // Covers CR LF, LF, a lone CR, an empty line and a last line without an ending. The hex escape
    // stops at "l"; a following letter from a to f would become part of it.
    const std::string lines = "\x09line one\r\nline two\rthree\n\nlast";
    ok = ok && Put(text + "/lines.txt", std::vector<uint8_t>(lines.begin(), lines.end()));
    return ok ? 0 : 1;
}
