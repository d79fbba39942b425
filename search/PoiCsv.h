// The POI interchange CSV: the text files in which user POIs are exported,
// imported and delivered. Line 1 is the header
// "# Trovika poi interchange format MAJOR.MINOR.PATCH" (an optional UTF-8
// byte-order mark before it); every further line up to the first empty one
// is a POI:
//   category;subcategory;brand;"name";"address";"information";x;y
// with x and y in map units of 100000 per degree. A data line has exactly
// seven ";" and is split at ";", CR and LF; the three ids are non-zero
// integers, each quoted field loses its first and last byte and keeps 0 to
// 100 bytes of text.
//
// Version 6.0 files hold their texts as they are, so a text with ";", CR or
// LF cannot be read back. We write 6.1.0, whose texts escape those bytes and
// "%" itself as "%3B", "%0D", "%0A", "%25"; only files of minor version 1 or
// more are decoded, and the 100-byte limit applies to the decoded text. A
// 6.0 line is at most 303 bytes, a 6.1 line at most 1023.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace poicsv {

inline constexpr std::string_view kHeaderText = "# Trovika poi interchange format ";
inline constexpr int kMaxTextBytes = 100;
inline constexpr size_t kMaxPlainLineBytes = 303;
inline constexpr size_t kMaxEscapedLineBytes = 1023;
// The category of POIs that came with downloaded speed-camera data.
inline constexpr int32_t kDownloadedCategory = 88;

struct Header {
    int major = 0;
    int minor = 0;
    int patch = 0;
    // Whether the texts of the data lines are escaped (minor 1 or more).
    bool escaped = false;
};

// Results of ParseHeader (the import's codes).
inline constexpr int kHeaderOk = 0;
inline constexpr int kNotAHeader = 1;
inline constexpr int kWrongVersion = 2;

// Reads a header line (line break excluded): kNotAHeader for a line of 3
// bytes or less, longer than the plain limit, without the header text or
// without three integers after it; kWrongVersion unless
// (major << 16) | (minor << 8) | patch has 6 in its upper 16 bits;
// otherwise kHeaderOk and `out` filled.
int ParseHeader(std::string_view line, Header& out);
// The header we write, with its line break: version 6.1.0.
std::string WrittenHeader();

struct Poi {
    int32_t category = 0;
    int32_t subcategory = 0;
    int32_t brand = 0;
    std::string name;
    std::string address;
    std::string information;
    int32_t x = 0;
    int32_t y = 0;
};

// Parses a data line (line break excluded) by the rules above; false when it
// breaks any of them (the catalogue check is the caller's).
bool ParseLine(std::string_view line, const Header& header, Poi& out);
// The line we write for the POI, with its line break; the texts escaped.
std::string FormatLine(const Poi& poi);

// An optional "-" and 1 to 10 decimal digits that fit in int32, nothing
// else; false otherwise.
bool ParseInt32(std::string_view text, int32_t& out);

// "%", ";", CR and LF as "%25", "%3B", "%0D", "%0A"; every other byte as is.
std::string EscapeText(std::string_view text);
// The inverse; false for a "%" not followed by two hex digits.
bool UnescapeText(std::string_view text, std::string& out);

}  // namespace poicsv
