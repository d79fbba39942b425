// Fuzz target of the web-address check that stands between map data and the
// desktop's opener: the input is an object's text. Whatever it is, the
// answer is refused (empty) or an http or https address without blanks or
// control characters, so the opener can never take it for a file, another
// scheme or an option.
// fuzz-max-len: 1024
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string address = platform::WebAddressFor(text);
    if (address.empty()) return 0;
    if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
        std::abort();
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F) std::abort();
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {"www.example.org",    "HTTP://x",    "https://example.org/a?b=c",
            "example.org:8080/x", "file:///etc", "xttp://x",
            "mailto:a@b.c",       "a b"};
}
