// Filling a UI text from the language package with one value. The texts are
// the translators' words, never a printf format: only the first "%s" is
// replaced, literally, and every other '%' (a "%d", a "%n", a lone '%')
// stays as it is, so a text that carries more conversions than the value
// cannot make the program read what was never passed.
#pragma once

#include <string>
#include <string_view>

// The text with its first "%s" replaced by the argument; a text without
// "%s" comes back unchanged. The argument is inserted as it is (a "%s" in
// the argument is not replaced again).
std::string FillFirstArgument(std::string_view text, std::string_view argument);
