#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <thread>

extern char** environ;

namespace platform {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr char kOpener[] = "xdg-open";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text begins with a scheme ("name:"); a name followed by digits up
// to the end or a "/" is a host and its port instead.
bool HasScheme(std::string_view text) {
    if (text.empty() || !IsAlpha(text[0])) return false;
    size_t i = 1;
    while (i < text.size() && (IsAlpha(text[i]) || IsDigit(text[i]) || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.'))
        ++i;
    if (i >= text.size() || text[i] != ':') return false;
    size_t j = i + 1;
    while (j < text.size() && IsDigit(text[j])) ++j;
    const bool port = j > i + 1 && (j == text.size() || text[j] == '/');
    return !port;
}

}  // namespace

std::string WebAddressFor(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F) return {};
    }
    if (StartsWithNoCase(text, kHttp)) return text.size() > kHttp.size() ? std::string(text) : "";
    if (StartsWithNoCase(text, kHttps)) return text.size() > kHttps.size() ? std::string(text) : "";
    if (text.empty() || HasScheme(text)) return {};
    // "//host" has no scheme but would make "http:////host".
    if (text[0] == '/') return {};
    return std::string(kHttp) + std::string(text);
}

bool ShellOpen(std::string_view text) {
    const std::string address = WebAddressFor(text);
    if (address.empty()) return false;
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ) != 0) return false;
    // The opener may outlive the call (some wait for the browser); reaped
    // aside so that the caller never blocks and no zombie stays.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool MakePhoneCall(std::string_view number) {
    std::fprintf(stderr, "phone call to %.*s: no phone on this host\n", int(number.size()),
                 number.data());
    std::fflush(stderr);
    return false;
}

}  // namespace platform
