#include "graphics/ImageDecoders.h"

#include "base/FileStream.h"
#include "base/MemoryStream.h"
#include "base/SystemQueries.h"
#include "graphics/ImageFileKind.h"

std::string ImageExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    ToLower(extension);
    return extension;
}

void LoadBitmapFile(BitmapHandle& out, const std::string& path, const ImageSize* expected) {
    out = BitmapHandle();
    const std::string extension = ImageExtension(path);
    FileStream stream(path, false);
    if (extension == "png") {
        DecodePng(out, stream, expected);
    } else if (extension == "bmp") {
        DecodeBmp(out, stream, expected);
    } else if (extension == "jpg") {
        DecodeJpeg(out, stream, expected);
    }
    stream.Close();
}

void LoadBitmapFromMemory(BitmapHandle& out, const void* data, int32_t size) {
    MemoryStream stream(data, size);
    DecodePng(out, stream, nullptr);
    if (!out.IsEmpty()) return;
    if (stream.Seek(0, 0) == 1) DecodeBmp(out, stream, nullptr);
}
