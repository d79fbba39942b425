#include "platform/http.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/asciicase.h"
#include "platform/files.h"

namespace platform {

namespace {

struct Transfer {
    FileHandle file = kNoFile;
    std::string* memory = nullptr;
    size_t written = 0;
    size_t maxBytes = 0;
    bool fileError = false;
    bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (transfer->written + n > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    if (transfer->memory != nullptr) {
        transfer->memory->append(data, n);
        transfer->written += n;
        return n;
    }
    int error = 0;
    if (WriteFile(transfer->file, data, n, error) != static_cast<int64_t>(n)) {
        transfer->fileError = true;
        return 0;
    }
    transfer->written += n;
    return n;
}

int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop != nullptr && stop->load() ? 1 : 0;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "localhost", ::1, or a dotted IPv4 address in 127.0.0.0/8 (not a name
// that merely begins with "127.").
bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    return host.substr(0, 4) == "127." &&
           host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Runs the transfer into `transfer` (its file already open, if any).
int Perform(const HttpGetRequest& request, Transfer& transfer) {
    GlobalInit();
    transfer.maxBytes = request.maxBytes;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return kHttpFailed;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long{request.connectTimeoutMs});
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long{request.timeoutMs});
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.stop));
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_cleanup(curl);

    if (transfer.fileError) return kHttpFileError;
    if (transfer.tooLarge) return kHttpTooLarge;
    if (result == CURLE_ABORTED_BY_CALLBACK) return kHttpStopped;
    if (result == CURLE_OPERATION_TIMEDOUT) return kHttpTimedOut;
    if (result == CURLE_PARTIAL_FILE) return kHttpCut;
    if (result != CURLE_OK) return kHttpFailed;
    if (status != 200) return kHttpStatus;
    if (request.requireLength && length < 0) return kHttpNoLength;
    return kHttpOk;
}

}  // namespace

bool IsAllowedHttpUrl(std::string_view url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return false;
    bool allowed = false;
    const std::string text(url);
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = AsciiLowered(scheme);
        allowed = s == "https" || (s == "http" && IsLoopbackHost(AsciiLowered(host)));
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return allowed;
}

int HttpGetToFile(const HttpGetRequest& request, std::string_view devicePath) {
    if (!IsAllowedHttpUrl(request.url)) return kHttpRefusedUrl;
    Transfer transfer;
    if (OpenFile(devicePath, OpenDisposition::kCreateAlways, transfer.file) != 0) {
        return kHttpFileError;
    }
    const int result = Perform(request, transfer);
    CloseFile(transfer.file);
    return result;
}

int HttpGetToMemory(const HttpGetRequest& request, std::string& body) {
    body.clear();
    if (!IsAllowedHttpUrl(request.url)) return kHttpRefusedUrl;
    Transfer transfer;
    transfer.memory = &body;
    return Perform(request, transfer);
}

}  // namespace platform
