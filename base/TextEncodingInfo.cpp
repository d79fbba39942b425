/*
 * Compares the first bytes of a stream with a table of byte-order marks. The kind of the mark
 * found gives the encoding class, and its length gives the position where the stream is left for
 * the caller.
 */
#include "base/TextEncodingInfo.h"

#include <cstring>

#include "base/Stream.h"

namespace {

struct Mark {
    int32_t kind;
    int32_t length;
    uint8_t bytes[4];
};

// Longest marks first: FF FE 00 00 must win over FF FE.
constexpr Mark kMarks[] = {
    {kMarkUtf32Le, 4, {0xFF, 0xFE, 0x00, 0x00}}, {kMarkUtf32Be, 4, {0x00, 0x00, 0xFE, 0xFF}},
    {kMarkUtf8, 3, {0xEF, 0xBB, 0xBF, 0}},       {kMarkUtf16Le, 2, {0xFF, 0xFE, 0, 0}},
    {kMarkUtf16Be, 2, {0xFE, 0xFF, 0, 0}},
};

}  // namespace

int32_t EncodingClassOf(int32_t markKind) {
    switch (markKind) {
        case kMarkUtf16Le:
        case kMarkUtf16Be:
            return kEncodingClassUtf16;
        case kMarkUtf32Le:
        case kMarkUtf32Be:
            return kEncodingClassUtf32;
        default:
            return kEncodingClass8Bit;
    }
}

void DetectTextEncoding(TextEncodingInfo& info, Stream& stream, bool useDefault) {
    info = TextEncodingInfo{};
    if (!stream.IsOpen()) return;
    uint8_t head[40];
    stream.Seek(0, 0);
    const int32_t n = stream.Read(head, sizeof head);
    for (const Mark& mark : kMarks) {
        // Testing n first keeps bytes that the read did not fill out of the comparison: a stream
        // of just FF FE gives n = 2, passes over the longer marks and matches UTF-16 LE.
        if (n >= mark.length && std::memcmp(head, mark.bytes, mark.length) == 0) {
            info.markKind = mark.kind;
            info.markLength = mark.length;
            break;
        }
    }
    stream.Seek(info.markLength, 0);
    if (info.markKind != kMarkNone || useDefault) {
        info.encodingClass =
            EncodingClassOf(info.markKind != kMarkNone ? info.markKind : info.defaultKind);
    }
}
