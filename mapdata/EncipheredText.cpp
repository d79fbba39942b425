#include "mapdata/EncipheredText.h"

#include <new>
#include <utility>
#include <vector>

#include "base/ByteOrder.h"
#include "base/FileStream.h"
#include "base/Stream.h"
#include "mapdata/Crc16.h"
#include "mapdata/DataKeyProvider.h"

namespace {

constexpr int32_t kChunk = 4096;
constexpr int32_t kHeaderBytes = 5;

void CrToLf(uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\r') bytes[i] = '\n';
    }
}

// Streams the source from `start` to its end through a fixed buffer.
int CopyPlainText(Stream& source, Stream& sink, int32_t start) {
    // Where the source knows its size the sink takes the room for the whole
    // text once (a style set is some 130 KB, grown 4 KB at a time otherwise).
    if (source.Seek(0, 2) == 1 && source.Tell() > start)
        sink.ReserveForWrite(source.Tell() - start);
    if (source.Seek(start, 0) != 1) return 0;
    uint8_t buffer[kChunk];
    while (!source.IsAtEnd()) {
        const int32_t n = source.Read(buffer, kChunk);
        if (n <= 0) break;
        CrToLf(buffer, static_cast<size_t>(n));
        sink.Write(buffer, n);
    }
    return 1;
}

}  // namespace

void Rc4Crypt(uint8_t* bytes, size_t n, std::string_view key) {
    if (key.empty()) return;
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[i % key.size()]));
        std::swap(s[i], s[j]);
    }
    uint8_t a = 0;
    uint8_t b = 0;
    for (size_t k = 0; k < n; ++k) {
        a = static_cast<uint8_t>(a + 1);
        b = static_cast<uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        bytes[k] ^= s[static_cast<uint8_t>(s[a] + s[b])];
    }
}

void Rc4Crypt(uint8_t* bytes, size_t n) {
    const std::string key = GetDataKeyProvider().TextFileKey();
    Rc4Crypt(bytes, n, key);
}

int ReadEncipheredText(Stream& source, Stream& sink) {
    if (source.Seek(0, 2) != 1) return 0;
    const int32_t length = source.Tell();
    if (length < kHeaderBytes || source.Seek(1, 0) != 1) return 0;
    uint8_t check[4];
    if (source.Read(check, 4) != 4) return 0;
    const uint32_t expected = ReadLe32(check);
    const int32_t bodyBytes = length - kHeaderBytes;
    std::vector<uint8_t> body;
    try {
        body.resize(static_cast<size_t>(bodyBytes));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (bodyBytes > 0 && source.Read(body.data(), bodyBytes) != bodyBytes) return 0;
    Rc4Crypt(body.data(), body.size());
    if (Crc16(body.data(), body.size()) != expected) return 0;
    CrToLf(body.data(), body.size());
    if (bodyBytes > 0) sink.Write(body.data(), bodyBytes);
    return 1;
}

int ReadTextStream(Stream& source, Stream& sink) {
    uint8_t first = 0;
    if (source.Read(&first, 1) != 1) return 0;
    if (first != kEncipheredTextMark) return CopyPlainText(source, sink, 0);
    // 0xEF also starts the UTF-8 byte-order mark EF BB BF. An enciphered
    // file has zero bytes 3 and 4 (the high half of its check); text never
    // does, so the mark followed by anything else is plain text.
    uint8_t next[4] = {};
    const int32_t got = source.Read(next, 4);
    const bool zeroHigh = got == 4 && next[2] == 0 && next[3] == 0;
    if (got >= 2 && next[0] == 0xBB && next[1] == 0xBF && !zeroHigh) {
        return CopyPlainText(source, sink, 3);
    }
    return ReadEncipheredText(source, sink);
}

int ReadTextFile(const std::string& path, Stream& sink) {
    FileStream file(path, false);
    if (!file.IsOpen()) return 0;
    const int result = ReadTextStream(file, sink);
    file.Close();
    return result;
}
