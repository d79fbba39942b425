/*
 * Fetches a newer event file for a traffic job over HTTP. Download first asks for the version,
 * requests the data only when that number exceeds the job's own, and has CheckNewEventFile examine
 * the file before reporting it. The outcome goes into job.status, while the return value is false
 * only when the service replies with the leave code. TestConnection uses the same settings but
 * merely asks whether anything answers.
 */
#include "routing/TrafficDownload.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "base/File.h"
#include "base/SlotCache.h"
#include "platform/files.h"
#include "platform/http.h"
#include "routing/TrafficSpatialIndex.h"

namespace {

// These replies arrive in place of a version number, so they are negative and are compared before
// the version is used.
constexpr int kServiceRefusedReply = -1;
constexpr int kServiceBusyReply = -2;
constexpr int kServiceLeaveReply = -3;
// Enough cache for opening an index, which reads only its header.
constexpr size_t kIndexPageSlot = 512;
constexpr size_t kIndexCheckPages = 2;

// The low byte is written in decimal and the rest in hex: idLo 0x01234507 gives a path ending in
// 7/12345/.
std::string Prefix(uint32_t idLo) {
    char text[48];
    std::snprintf(text, sizeof text, "/blokady/%u/%x/", unsigned(idLo & 0xFF), unsigned(idLo >> 8));
    return text;
}

// A failure of the version query or the download as a job status: no
// answer at all counts as an unreachable service, a wrong answer as a bad
// reply.
int StatusOf(int httpResult) {
    switch (httpResult) {
        case platform::kHttpRefusedUrl:
        case platform::kHttpFailed:
        case platform::kHttpTimedOut:
        case platform::kHttpStopped:
            return kTrafficNoService;
        default:
            return kTrafficBadReply;
    }
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

TrafficServiceConfig TrafficServiceConfig::FromEnvironment() {
    TrafficServiceConfig config;
    // Trailing slashes are dropped because the paths from Prefix begin with one.
    config.baseUrl = Environment("TROVIKA_TRAFFIC_URL");
    while (!config.baseUrl.empty() && config.baseUrl.back() == '/') config.baseUrl.pop_back();
    config.caFile = Environment("TROVIKA_TRAFFIC_CA");
    return config;
}

std::string TrafficHttpDownloader::VersionPath(uint32_t idLo) {
    return Prefix(idLo) + "getVersion";
}

std::string TrafficHttpDownloader::DataPath(uint32_t idLo) { return Prefix(idLo) + "get"; }

int32_t TrafficHttpDownloader::ParseVersionReply(std::string_view text) {
    // from_chars does not skip blanks itself. It stops at the first character that is no digit, so
    // a line end after the number does no harm; text without a number, or one too large for 32
    // bits, gives 0.
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

bool TrafficHttpDownloader::Download(TrafficJob& job, const std::atomic<bool>& stop) {
    // This status stands when no base URL is set, so an unconfigured service looks like an
    // unreachable one.
    job.status = kTrafficNoService;
    if (config_.baseUrl.empty()) return true;
    platform::HttpGetRequest request;
    request.userAgent = kUserAgent;
    request.caFile = config_.caFile;
    request.connectTimeoutMs = config_.connectTimeoutMs;
    request.timeoutMs = config_.timeoutMs;
    request.stop = &stop;
    request.url = config_.baseUrl + VersionPath(job.idLo);
    request.maxBytes = kMaxVersionReply;
    std::string reply;
    if (const int r = platform::HttpGetToMemory(request, reply); r != platform::kHttpOk) {
        job.status = StatusOf(r);
        return true;
    }
    const int32_t version = ParseVersionReply(reply);
    job.status = 0;
    if (version == kServiceRefusedReply) job.status = kTrafficServiceRefused;
    if (version == kServiceBusyReply) job.status = kTrafficServiceBusy;
    if (version == kServiceLeaveReply) return false;
    // Status 0 here means nothing newer: with idHi 12, a reply of 12 ends the job and 13 goes on
    // to the download.
    if (job.status != 0 || version <= static_cast<int32_t>(job.idHi)) return true;

    request.url = config_.baseUrl + DataPath(job.idLo);
    request.maxBytes = kMaxFileBytes;
    request.requireLength = true;
    int r = platform::HttpGetToFile(request, job.path);
    if (r == platform::kHttpOk &&
        CheckNewEventFile(job.path, job.idLo & 0xFFFFFF00u, int(job.idLo & 0xFF)) != 0) {
        // A file that fails the check takes the same way out as a failed download: it is deleted,
        // and StatusOf turns this code into a bad reply.
        r = platform::kHttpStatus;
    }
    if (r != platform::kHttpOk) {
        platform::DeleteFile(job.path);
        job.status = StatusOf(r);
        return true;
    }
    job.status = 1;
    return true;
}

int TrafficHttpDownloader::TestConnection(const std::atomic<bool>* stop) const {
    if (config_.baseUrl.empty()) return 0;
    platform::HttpGetRequest request;
    request.userAgent = kUserAgent;
    request.caFile = config_.caFile;
    request.connectTimeoutMs = config_.connectTimeoutMs;
    request.timeoutMs = config_.timeoutMs;
    request.stop = stop;
    request.url = config_.baseUrl + kTestPath;
    request.maxBytes = kMaxVersionReply;
    std::string reply;
    // Every result outside the unreachable group counts as a connection, an error answer included.
    return StatusOf(platform::HttpGetToMemory(request, reply)) == kTrafficNoService ? 0 : 1;
}

int CheckNewEventFile(const std::string& path, uint32_t mapId, int area) {
    EventHeader header;
    File file;
    int result = CheckEventHeader(path, mapId, header, file);
    // Each later check runs only if the earlier ones passed, so the first failure decides the code
    // returned.
    if (result == 0 && header.area != static_cast<uint32_t>(area)) result = kTrafficBadEventArea;
    if (result == 0) {
        SlotCache pages(kIndexCheckPages * kIndexPageSlot, kIndexPageSlot);
        TrafficSpatialIndex index(pages);
        if (index.Open(&file, header.eventsEnd, area, TrafficObjectId::kEventClass) != 0) {
            result = kTrafficBadHeader;
        }
    }
    // The index holding a pointer to the file is already destroyed, and closing here lets Download
    // delete a rejected file that is no longer open.
    file.Close();
    return result;
}
