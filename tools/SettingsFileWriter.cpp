/*
 * Collects settings lines in memory and renders them on demand. Section, Key and Line add to the
 * list, Text joins it with the chosen line end, and Bytes passes that text through Encode.
 * Rendering changes nothing, so one writer can give several encodings.
 */
#include "tools/SettingsFileWriter.h"

#include "base/TextEncoding.h"

SettingsFileWriter& SettingsFileWriter::Section(std::string_view name) {
    // The empty line closes the previous section, so lines ahead of the first section get none
    // after them.
    if (inSection_) lines_.emplace_back();
    lines_.push_back("[" + std::string(name) + "]");
    inSection_ = true;
    return *this;
}

SettingsFileWriter& SettingsFileWriter::Key(std::string_view name, std::string_view value) {
    lines_.push_back(std::string(name) + "=" + std::string(value));
    return *this;
}

SettingsFileWriter& SettingsFileWriter::Line(std::string_view line) {
    lines_.emplace_back(line);
    return *this;
}

std::string SettingsFileWriter::Text(std::string_view lineEnd) const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += lineEnd;
    }
    // Section "a" with key k=1 gives "[a]", "k=1" and an empty line.
    if (inSection_) text += lineEnd;
    return text;
}

std::string SettingsFileWriter::Bytes(SettingsFileEncoding encoding,
                                      std::string_view lineEnd) const {
    return Encode(Text(lineEnd), encoding);
}

std::string SettingsFileWriter::Encode(std::string_view text, SettingsFileEncoding encoding) {
    using E = SettingsFileEncoding;
    if (encoding == E::kUtf8WithMark) return "\xEF\xBB\xBF" + std::string(text);
    if (encoding == E::kUtf8) return std::string(text);

    const std::u16string wide = Utf8ToWide(text);
    std::string out;
    // Writes one 16-bit unit: "A" becomes 41 00 in little-endian order and 00 41 in big-endian.
    const auto put16 = [&](char16_t u, bool bigEndian) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    switch (encoding) {
        case E::kUtf16LeWithMark:
        case E::kUtf16Le:
            if (encoding == E::kUtf16LeWithMark) out += "\xFF\xFE";
            for (char16_t u : wide) put16(u, false);
            break;
        case E::kUtf16BeWithMark:
            out += "\xFE\xFF";
            for (char16_t u : wide) put16(u, true);
            break;
        case E::kUtf32LeWithMark:
            // The length is given because the mark holds zero bytes, at which a plain C string
            // would end.
            out += std::string("\xFF\xFE\0\0", 4);
            for (char16_t u : wide) {
                put16(u, false);
                out += std::string(2, '\0');
            }
            break;
        case E::kUtf32BeWithMark:
            out += std::string("\0\0\xFE\xFF", 4);
            for (char16_t u : wide) {
                // The zero upper half comes first in big-endian order: "A" becomes 00 00 00 41.
                out += std::string(2, '\0');
                put16(u, true);
            }
            break;
        default:
            break;
    }
    return out;
}
