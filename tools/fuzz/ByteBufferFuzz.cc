// Fuzz target of the byte-buffer line reader: the first byte chooses the
// line buffer's size (2 to 65 bytes), the rest is the text. Every line must
// fit its buffer and the cursor must never pass the end.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/ByteBuffer.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const int32_t maxLength = 2 + data[0] % 64;
    ByteBuffer buffer(data + 1, static_cast<int32_t>(size - 1));
    // Exactly maxLength bytes, so that AddressSanitizer sees any write beyond.
    std::vector<char> text(static_cast<size_t>(maxLength));
    // Each call moves at least one byte on, so size calls reach the end.
    for (size_t i = 0; i <= size; ++i) {
        buffer.ReadLine(text.data(), maxLength);
        if (std::strlen(text.data()) >= static_cast<size_t>(maxLength)) std::abort();
        if (buffer.Cursor() > buffer.End()) std::abort();
        if (buffer.Cursor() == buffer.End()) break;
    }
    if (buffer.Cursor() != buffer.End()) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // The first byte chooses a 11-byte line buffer.
    return {"\x09line one\r\nline two\rthree\n\nlast", std::string("\x3F") + std::string(200, 'x')};
}
