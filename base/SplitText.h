// Cutting a text at every occurrence of one separator character, for the
// line and field formats of the stored lists.
#pragma once

#include <string_view>
#include <vector>

// The pieces between separators, empty ones included: "a##b" gives "a", "",
// "b"; an empty text gives one empty piece. The pieces view `text`.
inline std::vector<std::string_view> SplitText(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}
