// Readers of the style files: ".sty" style sets and the "mm.rn" panel styles.
// Both are plain or enciphered "key=value" texts whose keys come in a fixed
// order; a key may be left out, and its reader then keeps the default.
//
// Each getter reads the next line. When its key is the expected one the value
// is taken; when it is another key the getter steps back, so that a later
// getter (of this record or of the next one) reads the line. Records are not
// delimited otherwise: a key that comes at or before the last key read
// begins the next record. A key that is none of the file's keys is skipped
// and reported on the "LIBMAP2" channel, so that it cannot hold up the rest.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/StringStream.h"

class StyleFileReader {
public:
    StyleFileReader() : text_(true) {}
    virtual ~StyleFileReader() = default;
    StyleFileReader(const StyleFileReader&) = delete;
    StyleFileReader& operator=(const StyleFileReader&) = delete;

    // Stores the number's bits 16-23, 8-15, 0-7 and 24-31 as the colour bytes
    // red, green, blue and extra (as a little-endian word: 0xXXBBGGRR).
    virtual void ToColourBytes(int32_t& destination, uint32_t number) const;

    // Set by the owner when the screen is larger than 639 pixels either way:
    // pens and fonts are then drawn larger.
    bool largeScreen = false;

protected:
    // Reads the file's text (plain or enciphered) and goes to its start; false
    // when it cannot be read.
    bool OpenText(const std::string& path, const std::vector<std::string_view>& knownKeys);
    // The keys that may stand from here on; any other key is skipped.
    void SetKnownKeys(const std::vector<std::string_view>& knownKeys);

    // The next line that is neither empty nor a ";" comment, cut before its
    // first ";"; false at the end of the text.
    bool ReadNextLine(std::string& line);
    // See the file comment. false at the end of the text or on a line without
    // "="; absent is set when the line holds another known key (the stream is
    // then back before it). With anyKey the line's key and value are taken
    // whatever the key is.
    bool ReadPair(std::string_view key, std::string& value, bool& absent,
                  std::string* anyKey = nullptr);

    // Typed getters: false on failure; an absent key leaves `out` unchanged.
    bool GetInt(std::string_view key, int32_t& out);
    bool GetBool(std::string_view key, bool& out);
    bool GetByte(std::string_view key, uint8_t& out);
    bool GetColour(std::string_view key, int32_t& out);
    // (int)(64 × the decimal value), in single precision.
    bool GetScaled(std::string_view key, int32_t& out);
    // A text for a 64-byte field: false when it has 64 bytes or more.
    bool GetFace(std::string_view key, char (&out)[64]);
    bool GetText(std::string_view key, std::string& out, bool& absent);
    // The header colours: the next key line is taken when it has the key;
    // otherwise the stream goes back and `out` becomes the default.
    void GetHeaderColour(std::string_view key, int32_t& out, int32_t fallback);

    // The font size of a large screen: 1.8 times, made even.
    int32_t ScaleFontSize(int32_t size) const;

    StringStream text_;
    std::string path_;

private:
    std::set<std::string, std::less<>> knownKeys_;
};

// The colour made paler so that traffic colours stand out: saturation above
// 0.8 is lowered by 0.35, above 0.4 by 0.25. Greys and the extra byte stay.
int32_t AdjustForTraffic(int32_t colour);
