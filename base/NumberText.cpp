/*
 * Turns text into numbers and angles and back, with a few string helpers at the end. The integer
 * and decimal readers walk the text from its last character to its first and refuse values out of
 * range; hex text is read forwards. A failed number parse gives 0, and the optional ok flag or the
 * bool result tells it apart from a real 0. ParseDegMinSec builds on the decimal reader, and
 * FormatDegrees writes the notation that it reads.
 */
#include "base/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/TextEncoding.h"

namespace {

// Two bytes in UTF-8, so the text after the sign starts kDegreeSign.size() bytes further on, not
// one.
constexpr std::string_view kDegreeSign = "\xC2\xB0";
constexpr double kOneSixtieth = 0.016666666666666666;

bool IsOtherWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
T Fail(bool* ok) {
    if (ok != nullptr) *ok = false;
    return T{0};
}

template <typename T>
T Succeed(bool* ok, T value) {
    if (ok != nullptr) *ok = true;
    return value;
}

// Digits are read from the last to the first, each adding digit * place.
// A value that does not fit the type is refused instead of wrapping.
template <typename T>
T ParseSigned(std::string_view text, bool* ok) {
    using U = std::make_unsigned_t<T>;
    if (text.empty()) return Fail<T>(ok);
    // Finds the one place where a minus may stand: " -5" is read, "5-" is refused.
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;

    // Unsigned, so that the magnitude of the lowest value, one more than that of the highest, fits
    // before the sign is applied.
    U magnitude = 0;
    U place = 1;
    bool placeTooLarge = false;
    bool negative = false;
    for (size_t i = text.size(); i-- > start;) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) return Fail<T>(ok);
        if (IsDigit(c)) {
            const U digit = static_cast<U>(c - '0');
            U term;
            // Zeros pass even when place no longer fits, so leading zeros do no harm: with 32
            // bits, place overflows after the tenth digit, yet "000000000005" is still 5.
            if (digit != 0 && (placeTooLarge || __builtin_mul_overflow(digit, place, &term) ||
                               __builtin_add_overflow(magnitude, term, &magnitude))) {
                return Fail<T>(ok);
            }
            if (!placeTooLarge && __builtin_mul_overflow(place, U{10}, &place)) {
                placeTooLarge = true;
            }
        } else if (c == '-' && i == start) {
            negative = true;
        } else if (!IsOtherWhiteSpace(c)) {
            // White space does not get here: it is skipped without moving place, so "1 234" gives
            // 1234.
            return Fail<T>(ok);
        }
    }
    // For 32 bits this is 2147483647, or 2147483648 after a minus.
    const U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) return Fail<T>(ok);
    // Negating in the unsigned type avoids signed overflow for the lowest value.
    return Succeed(ok, static_cast<T>(negative ? U{0} - magnitude : magnitude));
}

// Collects digits as an integer and sets them aside as the fraction when the point is met. For
// "-12.5", 5 is collected and place becomes 10, the point moves these to fraction and divisor, 12
// follows, and 5 / 10 + 12 is negated. Blanks, a plus sign and exponents are refused, and value is
// 0 on failure.
bool ParseDecimal(std::string_view text, double& value) {
    value = 0;
    if (text.empty()) return false;
    // Zeros closing the fraction change nothing; dropping them keeps long
    // fractions such as 1.50000000000 within the digit limit.
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
    }
    // Applies to the whole digits and the fraction digits separately: 0.2147483647 is read,
    // 0.2147483648 is refused.
    constexpr double kLimit = std::numeric_limits<int32_t>::max();
    double accumulated = 0;  // an integer of at most 31 bits
    double place = 1;
    bool pointSeen = false;
    double fraction = 0;
    double divisor = 1;
    bool negative = false;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (IsDigit(c)) {
            const int digit = c - '0';
            // In a very long run of digits place can reach infinity, and 0 times infinity would
            // put NaN into the sum.
            if (digit != 0) {
                if (digit * place > kLimit - accumulated) return false;
                accumulated += digit * place;
            }
            place *= 10;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
            fraction = accumulated;
            divisor = place;
            accumulated = 0;
            place = 1;
        } else if (c == '-' && i == 0) {
            negative = true;
        } else {
            return false;
        }
    }
    const double result = pointSeen ? fraction / divisor + accumulated : accumulated;
    value = negative ? -result : result;
    return true;
}

// The text of one minutes or seconds part: from the first digit at or after
// from up to the mark (or the end when there is none). Missing or malformed
// parts count as 0.
double ReadAnglePart(std::string_view text, size_t from, size_t mark) {
    size_t first = from;
    while (first < text.size() && !IsDigit(text[first])) ++first;
    if (first >= text.size()) return 0;
    size_t last = text.size();
    if (mark != std::string_view::npos) {
        // The digit found belongs to a later part, as in 5°'30", where the minutes are empty.
        if (mark < first) return 0;
        last = mark;
    }
    double value;
    return ParseDecimal(text.substr(first, last - first), value) ? value : 0;
}

}  // namespace

int32_t ParseInt(std::string_view text, bool* ok) { return ParseSigned<int32_t>(text, ok); }

int64_t ParseInt64(std::string_view text, bool* ok) { return ParseSigned<int64_t>(text, ok); }

double ParseDouble(std::string_view text, bool* ok) {
    double value;
    if (!ParseDecimal(text, value)) return Fail<double>(ok);
    return Succeed(ok, value);
}

bool ParseDouble(std::string_view text, double& value) { return ParseDecimal(text, value); }

float ParseFloat(std::string_view text, bool* ok) {
    return static_cast<float>(ParseDouble(text, ok));
}

uint32_t ParseHex(std::string_view text, bool* ok) {
    if (text.empty()) return Fail<uint32_t>(ok);
    // Plain ASCII (every colour of a style file) is raised to capitals
    // here; the full case mapping is for the rest.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
    std::string upper;
    if (ascii) {
        upper.assign(text);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        }
    } else {
        upper = ToUpperUtf8(text);
    }
    const size_t x = upper.find('X');
    // Drops a prefix, so "0x1F" becomes "1F". What stands before the first X is not checked.
    if (x != std::string::npos) upper.erase(0, x + 1);
    size_t i = 0;
    while (i < upper.size() && upper[i] == ' ') ++i;
    uint32_t value = 0;
    for (; i < upper.size(); ++i) {
        const char c = upper[i];
        uint32_t digit;
        if (IsDigit(c)) {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return Fail<uint32_t>(ok);
        }
        // "1F" gives 1, then 16 + 15 = 31. With more than eight digits the leading ones are
        // shifted out and the last eight remain.
        value = (value << 4) | digit;
    }
    return Succeed(ok, value);
}

double ParseDegMinSec(std::string_view text) {
    const size_t degreeSign = text.find(kDegreeSign);
    if (degreeSign == std::string_view::npos) return ParseDouble(text);
    const size_t minuteMark = text.find('\'');
    const size_t secondMark = text.find('"');

    const double degrees = ParseDouble(text.substr(0, degreeSign));
    const double minutes = ReadAnglePart(text, degreeSign + kDegreeSign.size(), minuteMark);
    const double seconds =
        minuteMark == std::string_view::npos ? 0 : ReadAnglePart(text, minuteMark + 1, secondMark);
    // The parts are added to the size of the angle and the sign is applied last: 5°30'36" is 5 +
    // (30 + 0.6) / 60 = 5.51, and with a leading minus -5.51.
    const double result = std::fabs(degrees) + (minutes + seconds * kOneSixtieth) * kOneSixtieth;
    // West and south are typed with a leading "-"; "-0°30'" is negative too.
    return text.front() == '-' ? -result : result;
}

std::string IntToString(int32_t value) { return Int64ToString(value); }

std::string Int64ToString(int64_t value) {
    // Holds the longest case, the 20 characters of the lowest 64-bit value. to_chars writes no
    // closing zero, hence the string is built from the end pointer.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string HexToString(int32_t value) {
    // A negative value is written as its unsigned 32-bit pattern: -1 gives "ffffffff", and eight
    // digits are the most there can be.
    char buffer[12];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(value), 16).ptr;
    return std::string(buffer, end);
}

std::string DoubleToString(double value) {
    // Large enough for the longest double with six decimals (about 317).
    char buffer[400];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
    return std::string(buffer, end);
}

// Style 1 writes degrees and decimal minutes, style 2 degrees, minutes and seconds, and any other
// style plain degrees. 7.53125 becomes 7°31.8750' in style 1 and 7°31'52.5" in style 2.
std::string FormatDegrees(double degrees, int style) {
    const double x = std::fabs(degrees);
    // Only angles have minutes; anything else (NaN, infinities, absurd sizes)
    // is shown as the plain number.
    if ((style != 1 && style != 2) || !(x < 1e9)) {
        return DoubleToString(degrees) + std::string(kDegreeSign);
    }
    const double whole = std::floor(x);
    const double f = x - whole;
    const double minutes = f * 60;
    const double seconds = std::fmod(f * 3600, 60);

    // The sign goes in front even when the whole degrees are 0 (-0.5 is
    // written -0°30'), so that the text reads back as the same angle.
    std::string out = degrees < 0 ? "-" : "";
    // The 1e9 bound above keeps this cast within range.
    out += Int64ToString(static_cast<int64_t>(whole));
    out += kDegreeSign;
    if (style == 1) {
        // Cuts the six decimals down to four: 6 characters with one digit before the point, 7 with
        // two.
        out += DoubleToString(minutes).substr(0, minutes < 10 ? 6 : 7);
        out += '\'';
    } else {
        out += Int64ToString(static_cast<int64_t>(std::floor(minutes)));
        out += '\'';
        // Keeps two decimals in the same way, then drops one closing zero: 52.50 becomes 52.5, and
        // 30.00 becomes 30.0.
        std::string s = DoubleToString(seconds).substr(0, seconds < 10 ? 4 : 5);
        if (!s.empty() && s.back() == '0') s.pop_back();
        out += s;
        out += '"';
    }
    return out;
}

// Empty pieces are kept, so n separators found give n + 1 pieces. Empty text gives no piece at
// all.
std::vector<std::string> SplitString(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    pieces.reserve(25);
    if (text.empty()) return pieces;
    // An empty separator would be found at the same pos again and again, and the loop would not
    // end.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t pos = 0;
    for (;;) {
        const size_t found = text.find(separator, pos);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(pos));
            break;
        }
        pieces.emplace_back(text.substr(pos, found - pos));
        pos = found + separator.size();
        if (pos >= text.size()) {
            // A separator at the very end leaves an empty last piece: "a;b;" split at ";" gives
            // "a", "b" and "".
            pieces.emplace_back();
            break;
        }
    }
    return pieces;
}

void ReplaceChar(std::string& text, char oldChar, char newChar) {
    for (char& c : text) {
        if (c == oldChar) c = newChar;
    }
}

// Removes one marker, either as the first character or as the second together with the character
// before it: with '&', both "&Open" and "x&Open" become "Open". A marker in front is taken first,
// so "&&a" becomes "&a". Returns 1 when something was removed, otherwise 0 with the text
// unchanged.
int StripLeadingMarker(char marker, std::string& text) {
    if (!text.empty() && text[0] == marker) {
        text.erase(0, 1);
        return 1;
    }
    if (text.size() >= 2 && text[1] == marker) {
        text.erase(0, 2);
        return 1;
    }
    return 0;
}
