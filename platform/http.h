// HTTP GET into a file over libcurl: the stand-in of the device's internet
// functions. The library is loaded with the first call; where it cannot be,
// every URL counts as refused and every transfer fails (kHttpFailed). Only https is fetched from other hosts; plain http is refused
// unless the host is the loopback (a local service, the tests' servers).
// Certificates and host names are checked; a reply counts only with status
// 200 and a body as long as announced. Time-outs bound every wait, and a stop
// flag set from another thread ends a transfer within about a second.
//
// Any thread; one call per transfer, nothing shared between calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kHttpOk = 0;
inline constexpr int kHttpRefusedUrl = 1;  // not http(s), or plain http off the loopback
inline constexpr int kHttpFailed = 2;      // no connection, TLS refused, reply cut
inline constexpr int kHttpStatus = 3;      // a status other than 200
inline constexpr int kHttpFileError = 4;   // the target file could not be written
inline constexpr int kHttpStopped = 5;     // the stop flag was set
inline constexpr int kHttpTooLarge = 6;    // more than maxBytes
inline constexpr int kHttpTimedOut = 7;
inline constexpr int kHttpNoLength = 8;  // no Content-Length though one was required
inline constexpr int kHttpCut = 9;       // the body ended before its announced length

struct HttpGetRequest {
    std::string url;
    std::string userAgent;
    // A PEM file of trusted certificates to use instead of the system's;
    // empty for the system's.
    std::string caFile;
    int connectTimeoutMs = 15000;
    int timeoutMs = 120000;
    size_t maxBytes = size_t{32} << 20;
    // A reply without a Content-Length header fails with kHttpNoLength.
    bool requireLength = false;
    const std::atomic<bool>* stop = nullptr;
};

// Fetches the URL into `devicePath` (created or truncated; left with what
// arrived when the call fails, so callers fetch into a temporary file). One
// of the codes above.
int HttpGetToFile(const HttpGetRequest& request, std::string_view devicePath);

// The same into memory: `body` holds what arrived (all of it on kHttpOk).
int HttpGetToMemory(const HttpGetRequest& request, std::string& body);

// Whether the URL may be fetched: https anywhere, http only on the loopback.
bool IsAllowedHttpUrl(std::string_view url);

}  // namespace platform
