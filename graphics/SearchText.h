// Text normalisation of the search: the form in which typed text and stored
// names are compared, and the name shown in a composite-label box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text without leading and trailing ' ' characters.
std::string TrimSpaces(std::string_view text);

// The text transliterated to Latin letters and upper-cased, every byte of
// `separators` turned into ' ', runs of ' ' made one, and trimmed.
// invalidIndex: the byte index of the text's first sequence that is not
// UTF-8, -1 when it is valid.
std::string NormaliseSearchText(std::string_view text, std::string_view separators,
                                ptrdiff_t& invalidIndex);

// The name without its first `count` characters (UTF-8 sequences); a count
// below 0 removes nothing and one beyond the name removes everything.
std::string CutFirstChars(std::string_view name, int32_t count);
