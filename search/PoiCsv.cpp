/*
 * Reads and writes the POI exchange text line by line. ParseHeader comes first, because the Header
 * it fills tells ParseLine which length limit applies and whether the texts must be decoded.
 * ParseLine splits a line into eight fields and hands them to ParseInt32 and TakeText, while
 * FormatLine builds the same layout through EscapeText. The parsers fill their result only on
 * success, except UnescapeText, which may leave a partly decoded text behind.
 */
#include "search/PoiCsv.h"

#include <algorithm>
#include <utility>

namespace poicsv {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Takes either letter case and gives -1 for any other character: 'b' is 98 - 97 + 10 = 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one integer the way "%d" does: blanks, a sign, digits. Advances
// `at`; false when no digit follows.
bool ScanInt(std::string_view text, size_t& at, int& out) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    const size_t first = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Capping at 2^40 keeps a digit run of any length from overflowing, yet stays above the
        // int32 range, so the clamp below still sees the number as too large.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 40);
        ++at;
    }
    if (at == first) return false;
    value = negative ? -value : value;
    // Saturates where ParseInt32 would refuse: 3000000000 becomes 2147483647.
    out = static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

bool TakeText(std::string_view field, bool escaped, std::string& out) {
    // Two bytes are the least a quoted field can have; with fewer, size() - 2 would wrap round. A
    // field of just two quotes gives an empty text.
    if (field.size() < 2) return false;
    const std::string_view inner = field.substr(1, field.size() - 2);
    if (escaped) {
        if (!UnescapeText(inner, out)) return false;
    } else {
        out.assign(inner);
    }
    // Checked after decoding, so an escaped ";" counts as one byte, not three.
    return out.size() <= size_t{kMaxTextBytes};
}

}  // namespace

bool ParseInt32(std::string_view text, int32_t& out) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Ten digits make at most 9999999999, which int64 holds, so the loop cannot overflow. The sign
    // is already off and does not count.
    if (text.empty() || text.size() > 10) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    // Tested with the sign applied, so -2147483648 passes and 2147483648 does not.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

int ParseHeader(std::string_view line, Header& out) {
    if (line.size() >= 3 && static_cast<uint8_t>(line[0]) == 0xEF &&
        static_cast<uint8_t>(line[1]) == 0xBB && static_cast<uint8_t>(line[2]) == 0xBF) {
        line.remove_prefix(3);
    }
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() <= 3 || line.size() > kMaxPlainLineBytes) return kNotAHeader;
    if (line.substr(0, kHeaderText.size()) != kHeaderText) return kNotAHeader;
    size_t at = kHeaderText.size();
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= line.size() || line[at] != '.') return kNotAHeader;
            ++at;
        }
        // Blanks before a number are skipped, and whatever follows the third number is ignored.
        if (!ScanInt(line, at, numbers[i])) return kNotAHeader;
    }
    // 6.1.0 packs to 0x60100, whose upper half is 6. A minor of 256 reaches into that half:
    // 6.256.0 packs to 0x70000 and is refused.
    const uint32_t version = (static_cast<uint32_t>(numbers[0]) << 16) |
                             (static_cast<uint32_t>(numbers[1]) << 8) |
                             static_cast<uint32_t>(numbers[2]);
    if ((version >> 16) != 6) return kWrongVersion;
    out.major = numbers[0];
    out.minor = numbers[1];
    out.patch = numbers[2];
    out.escaped = numbers[1] >= 1;
    return kHeaderOk;
}

// The minor version 1 makes ParseHeader report escaped texts, which is how FormatLine writes them,
// so the two must change together.
std::string WrittenHeader() { return std::string(kHeaderText) + "6.1.0\n"; }

bool ParseLine(std::string_view line, const Header& header, Poi& out) {
    // The longest line FormatLine makes from texts within the limit still fits: three texts of 300
    // escaped bytes, five numbers of up to 11, seven separators and six quotes are 968 bytes.
    const size_t limit = header.escaped ? kMaxEscapedLineBytes : kMaxPlainLineBytes;
    if (line.size() > limit) return false;
    if (std::count(line.begin(), line.end(), ';') != 7) return false;
    std::string_view fields[8];
    int count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        // The loop runs one step past the end so that the last field is closed like the others.
        if (i < line.size() && line[i] != ';' && line[i] != '\r' && line[i] != '\n') continue;
        // Empty pieces are skipped, so a trailing CR does no harm, while an empty field leaves
        // fewer than eight and fails the count below.
        if (i > start) {
            if (count == 8) return false;
            fields[count++] = line.substr(start, i - start);
        }
        start = i + 1;
    }
    if (count != 8) return false;
    Poi poi;
    if (!ParseInt32(fields[0], poi.category) || !ParseInt32(fields[1], poi.subcategory) ||
        !ParseInt32(fields[2], poi.brand)) {
        return false;
    }
    if (poi.category == 0 || poi.subcategory == 0 || poi.brand == 0) return false;
    if (!TakeText(fields[3], header.escaped, poi.name) ||
        !TakeText(fields[4], header.escaped, poi.address) ||
        !TakeText(fields[5], header.escaped, poi.information)) {
        return false;
    }
    if (!ParseInt32(fields[6], poi.x) || !ParseInt32(fields[7], poi.y)) return false;
    out = std::move(poi);
    return true;
}

std::string FormatLine(const Poi& poi) {
    std::string line = std::to_string(poi.category) + ';' + std::to_string(poi.subcategory) + ';' +
                       std::to_string(poi.brand) + ";\"";
    // Escaping removes every ";" and line break from the texts, so the line keeps exactly seven
    // separators. A quote inside a text needs no escape, since reading strips only the outer
    // bytes.
    line += EscapeText(poi.name);
    line += "\";\"";
    line += EscapeText(poi.address);
    line += "\";\"";
    line += EscapeText(poi.information);
    line += "\";" + std::to_string(poi.x) + ';' + std::to_string(poi.y) + '\n';
    return line;
}

std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "%" is escaped as well, so a text that already reads "%3B" is written "%253B" and comes
        // back unchanged.
        if (c == '%' || c == ';' || c == '\r' || c == '\n') {
            const auto byte = static_cast<uint8_t>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool UnescapeText(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text, so one ending in "%3" fails.
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits, so decoded bytes are not decoded again: "%253B" gives "%3B".
        i += 2;
    }
    return true;
}

}  // namespace poicsv
