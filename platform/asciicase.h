// ASCII case folding for the names the platform layer compares without
// regard to case (files, libraries, drivers, registry keys). Bytes outside
// A-Z, UTF-8 sequences included, are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline void AsciiLowerInPlace(std::string& text) {
    for (char& c : text) c = AsciiLower(c);
}

inline std::string AsciiLowered(std::string_view text) {
    std::string out(text);
    AsciiLowerInPlace(out);
    return out;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace platform
