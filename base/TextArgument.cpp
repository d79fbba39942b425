/*
 * Joins the text before the first "%s", the argument and the text after it into a new string.
 */
#include "base/TextArgument.h"

std::string FillFirstArgument(std::string_view text, std::string_view argument) {
    const size_t at = text.find("%s");
    if (at == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + argument.size());
    out.append(text.substr(0, at)).append(argument).append(text.substr(at + 2));
    return out;
}
