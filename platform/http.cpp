/*
 * Both fetch functions first put the URL through the same check, then run a blocking libcurl
 * transfer whose body arrives in pieces at a write callback. A Transfer on the caller's stack
 * carries the target, the byte count and the failure flags between that callback and the code that
 * picks the result. The libcurl function table is the state that calls share; it is filled once,
 * on first use, and only read afterwards. Each transfer has its own easy handle, so calls on
 * different threads do not meet.
 */
#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

#include "platform/asciicase.h"
#include "platform/files.h"

namespace platform {

namespace {

// One target per transfer: a non-null memory wins, otherwise the bytes go to file. The two flags
// record why WriteBody refused a piece, which libcurl's own result code cannot tell.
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
    // A piece that would pass the limit is refused whole: with maxBytes 100 and 90 written, 16
    // more bytes give 106 and nothing of them is stored, while 10 more are accepted. Returning
    // less than n makes libcurl end the transfer.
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
    // A short write counts as an error just like a failed one.
    if (WriteFile(transfer->file, data, n, error) != static_cast<int64_t>(n)) {
        transfer->fileError = true;
        return 0;
    }
    transfer->written += n;
    return n;
}

int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    // Non-zero makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which Perform turns into
    // kHttpStopped.
    return stop != nullptr && stop->load() ? 1 : 0;
}

// libcurl and the thirty libraries behind it (TLS, Kerberos, LDAP ...) are
// loaded with the first transfer rather than with the program: most runs
// fetch nothing, and loading them at start costs tens of milliseconds.
struct Curl {
    // decltype takes only the type from curl's header, so no function is referenced and the
    // program needs no link to the library.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_free) free = nullptr;
};

template <typename F>
bool Bind(void* library, const char* name, F& to) {
    to = reinterpret_cast<F>(dlsym(library, name));
    return to != nullptr;
}

// The library, loaded and initialised once (never unloaded); null when it
// is missing or lacks a function, and every transfer then fails.
const Curl* LoadCurl() {
    // Initialising a local static makes concurrent first callers wait for one load. A null result
    // is kept as well, so a failed load is not tried again.
    static const Curl* const loaded = []() -> const Curl* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Curl curl;
        const bool all = Bind(library, "curl_global_init", curl.globalInit) &&
                         Bind(library, "curl_easy_init", curl.easyInit) &&
                         Bind(library, "curl_easy_setopt", curl.easySetopt) &&
                         Bind(library, "curl_easy_perform", curl.easyPerform) &&
                         Bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                         Bind(library, "curl_easy_cleanup", curl.easyCleanup) &&
                         Bind(library, "curl_url", curl.url) &&
                         Bind(library, "curl_url_set", curl.urlSet) &&
                         Bind(library, "curl_url_get", curl.urlGet) &&
                         Bind(library, "curl_url_cleanup", curl.urlCleanup) &&
                         Bind(library, "curl_free", curl.free);
        if (!all || curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &curl;
    }();
    return loaded;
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
    const Curl* lib = LoadCurl();
    if (lib == nullptr) return kHttpFailed;
    transfer.maxBytes = request.maxBytes;
    CURL* curl = lib->easyInit();
    if (curl == nullptr) return kHttpFailed;
    lib->easySetopt(curl, CURLOPT_URL, request.url.c_str());
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect could lead to a URL that IsAllowedHttpUrl never saw. Left unfollowed, a 302 ends
    // as kHttpStatus.
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib->easySetopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) lib->easySetopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    // easySetopt is variadic and reads a long here, so the int has to be widened explicitly.
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long{request.connectTimeoutMs});
    lib->easySetopt(curl, CURLOPT_TIMEOUT_MS, long{request.timeoutMs});
    // Keeps libcurl from using signals for time-outs, which would not suit transfers on several
    // threads.
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress reporting is off by default, and CheckStop would then never be called.
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.stop));
    const CURLcode result = lib->easyPerform(curl);
    long status = 0;
    // The status and length belong to the handle and must be read before easyCleanup.
    lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    lib->easyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    lib->easyCleanup(curl);

    // The flags come before libcurl's result: a piece refused by WriteBody shows up there only as
    // a write error, which would end as kHttpFailed.
    if (transfer.fileError) return kHttpFileError;
    if (transfer.tooLarge) return kHttpTooLarge;
    if (result == CURLE_ABORTED_BY_CALLBACK) return kHttpStopped;
    if (result == CURLE_OPERATION_TIMEDOUT) return kHttpTimedOut;
    if (result == CURLE_PARTIAL_FILE) return kHttpCut;
    if (result != CURLE_OK) return kHttpFailed;
    // The body of such a reply has already gone to the target, and one beyond maxBytes was
    // reported above as too large.
    if (status != 200) return kHttpStatus;
    // libcurl gives -1 when the reply announced no length; an announced length of 0 passes.
    if (request.requireLength && length < 0) return kHttpNoLength;
    return kHttpOk;
}

}  // namespace

bool IsAllowedHttpUrl(std::string_view url) {
    const Curl* lib = LoadCurl();
    if (lib == nullptr) return false;
    CURLU* parsed = lib->url();
    if (parsed == nullptr) return false;
    bool allowed = false;
    const std::string text(url);
    char* scheme = nullptr;
    char* host = nullptr;
    // With no flags set, a URL without a scheme fails to parse and is refused, not completed by a
    // guess.
    if (lib->urlSet(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        lib->urlGet(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        lib->urlGet(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = AsciiLowered(scheme);
        allowed = s == "https" || (s == "http" && IsLoopbackHost(AsciiLowered(host)));
    }
    // Either pointer may still be null when an earlier step failed; curl_free accepts that.
    lib->free(scheme);
    lib->free(host);
    lib->urlCleanup(parsed);
    return allowed;
}

int HttpGetToFile(const HttpGetRequest& request, std::string_view devicePath) {
    // Checked before the file is opened, so a refused URL leaves an existing file untouched.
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
    // Cleared before the check, so a refused URL does not leave the caller's old content in place.
    body.clear();
    if (!IsAllowedHttpUrl(request.url)) return kHttpRefusedUrl;
    Transfer transfer;
    transfer.memory = &body;
    return Perform(request, transfer);
}

}  // namespace platform
