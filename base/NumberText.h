#pragma once
// Numbers written as text in settings, configuration and style files,
// histories and dialog fields. The rules are narrow and locale-free: no
// exponent, no "+", no thousands separators.
//
// Every parser returns 0 and clears *ok on failure (malformed text, or a value
// too large for its type) and sets *ok on success; ok may be null.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Decimal integer. Leading blanks are skipped, a "-" may stand first, and
// white space anywhere else is ignored ("4 2" is 42).
int32_t ParseInt(std::string_view text, bool* ok = nullptr);
int64_t ParseInt64(std::string_view text, bool* ok = nullptr);
// Decimal number with an optional point and an optional "-" as the very first
// character; nothing else, not even a blank. At most nine significant digits
// on either side of the point.
double ParseDouble(std::string_view text, bool* ok = nullptr);
bool ParseDouble(std::string_view text, double& value);
float ParseFloat(std::string_view text, bool* ok = nullptr);
// Hexadecimal digits, upper or lower case, after an optional prefix ending in
// "x" ("0x1F", "#x1F") and leading blanks. Only the last eight digits count.
uint32_t ParseHex(std::string_view text, bool* ok = nullptr);
// An angle such as 52°13'55.6" (degree sign, apostrophe, double quotation
// mark); a text without the degree sign is read as a plain decimal number
// (0 when it is none). A leading "-" makes the angle negative. Malformed
// minutes or seconds count as 0.
double ParseDegMinSec(std::string_view text);

std::string IntToString(int32_t value);
std::string Int64ToString(int64_t value);
// Lower-case hexadecimal digits without a prefix; negative values as their
// 32-bit two's complement.
std::string HexToString(int32_t value);
// Six decimals, as "%f" in the C locale.
std::string DoubleToString(double value);

// Style 1: degrees and decimal minutes (52°30.0000'); style 2: degrees,
// minutes and seconds (52°30'0.0"); any other style: decimal degrees with the
// degree sign.
std::string FormatDegrees(double degrees, int style);

// The pieces between separators, empty pieces kept; a separator at the very
// end gives a final empty piece and an empty text gives no pieces.
std::vector<std::string> SplitString(std::string_view text, std::string_view separator);
void ReplaceChar(std::string& text, char oldChar, char newChar);
// Removes the marker when it is the first byte, or the first two bytes when
// the marker is the second; returns 1 when something was removed, else 0.
int StripLeadingMarker(char marker, std::string& text);
