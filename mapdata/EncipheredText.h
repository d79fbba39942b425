// Text configuration files of the map data (style sets, the geoset) stored
// plain or enciphered. The readers here hand the plain text to a sink with
// every CR turned into LF, whatever the stored form.
//
// Enciphered form: the byte 0xEF, a 32-bit little-endian check (the Crc16 of
// the plain body in the low half, 0 in the high half), then the body
// enciphered with RC4 under the text file key of DataKeyProvider.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Stream;

inline constexpr uint8_t kEncipheredTextMark = 0xEF;

// Reads the file at the UTF-8 device path into the sink: 1, or 0 when the
// file cannot be opened or read (see ReadTextStream).
int ReadTextFile(const std::string& path, Stream& sink);

// 1 when the source's text reached the sink, 0 when nothing did: an empty
// source, or an enciphered one that is short, too large or fails its check.
// A plain text that starts with the UTF-8 byte-order mark is read as plain
// text without the mark; an enciphered file never starts with it followed by
// two non-zero bytes, since the high half of its check is 0.
int ReadTextStream(Stream& source, Stream& sink);

// The enciphered path: the whole body is read, deciphered and checked before
// anything is written, so a damaged body leaves the sink untouched.
int ReadEncipheredText(Stream& source, Stream& sink);

// RC4 in place with the program's text file key; the same call enciphers and
// deciphers.
void Rc4Crypt(uint8_t* bytes, size_t n);
// RC4 in place with the given key (nothing happens for an empty key).
void Rc4Crypt(uint8_t* bytes, size_t n, std::string_view key);
