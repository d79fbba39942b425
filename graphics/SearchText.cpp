/*
 * Brings text into one comparable form by chaining the UTF-8 helpers, then collapsing and trimming
 * spaces, and shortens names by whole characters.
 */
#include "graphics/SearchText.h"

#include "base/TextEncoding.h"

std::string TrimSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string NormaliseSearchText(std::string_view text, std::string_view separators,
                                ptrdiff_t& invalidIndex) {
    // Checked on the original bytes, so the index refers to the caller's text, not to the
    // transliterated one.
    invalidIndex = FindInvalidUtf8(text.data(), text.size());
    const std::string upper = ToUpperUtf8(TransliterateToLatin(text));
    std::string out;
    out.reserve(upper.size());
    for (char c : upper) {
        if (separators.find(c) != std::string_view::npos) c = ' ';
        // With the separator "-", the text "A - B" becomes "A B".
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return TrimSpaces(out);
}

std::string CutFirstChars(std::string_view name, int32_t count) {
    const char* pos = name.data();
    const char* end = pos + name.size();
    for (int32_t i = 0; i < count && pos < end; ++i) NextUtf8Char(pos, end);
    return std::string(pos, end);
}
