// Which encoding a text stream is in, told by its byte-order mark.
#pragma once

#include <cstdint>

class Stream;

// Mark kinds.
constexpr int32_t kMarkNone = 0;
constexpr int32_t kMarkUtf8 = 1;     // EF BB BF
constexpr int32_t kMarkUtf16Le = 2;  // FF FE
constexpr int32_t kMarkUtf16Be = 3;  // FE FF
constexpr int32_t kMarkUtf32Le = 4;  // FF FE 00 00
constexpr int32_t kMarkUtf32Be = 5;  // 00 00 FE FF

// Encoding classes.
constexpr int32_t kEncodingClass8Bit = 1;
constexpr int32_t kEncodingClassUtf16 = 2;
constexpr int32_t kEncodingClassUtf32 = 4;

struct TextEncodingInfo {
    int32_t markKind = kMarkNone;
    int32_t defaultKind = kMarkNone;
    int32_t encodingClass = kEncodingClass8Bit;
    int32_t markLength = 0;
};

// Looks for a byte-order mark at the start of the stream and leaves the
// stream just after it (at 0 when there is none). Without a mark the class
// stays 8-bit unless useDefault asks for the default kind's class.
void DetectTextEncoding(TextEncodingInfo& info, Stream& stream, bool useDefault);

// The encoding class of a mark kind (8-bit for an unknown one).
int32_t EncodingClassOf(int32_t markKind);
