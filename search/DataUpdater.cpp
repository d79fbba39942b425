/*
 * Keeps a local data file in step with a web service. Start launches a worker thread that runs one
 * Cycle, and the host is told of new data only from OnTimer, never from the worker. The two sides
 * share the atomic flags and the version; config_ has no lock, so Init ends the worker before
 * replacing it.
 */
#include "search/DataUpdater.h"

#include <string_view>

#include "base/Path.h"
#include "platform/filereplace.h"
#include "platform/files.h"
#include "platform/http.h"
#include "search/PoiCsv.h"

namespace {

constexpr size_t kMaxVersionBytes = 4096;

// The file's first line (without CR), at most `limit` bytes read; false when
// the file cannot be read.
bool ReadFirstLine(const std::string& path, size_t limit, std::string& line) {
    platform::FileHandle file = platform::kNoFile;
    if (platform::OpenFile(path, platform::OpenDisposition::kReadExisting, file) != 0) return false;
    std::string text(limit, '\0');
    int error = 0;
    const int64_t n = platform::ReadFile(file, text.data(), text.size(), error);
    platform::CloseFile(file);
    if (n < 0) return false;
    text.resize(static_cast<size_t>(n));
    // Without a line feed the whole text read is taken; a line longer than limit is cut off there.
    line = text.substr(0, text.find('\n'));
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

// Only the first line counts: " 12 \r\nrest" is trimmed to "12" before parsing.
bool ParseDataVersionReply(std::string_view reply, int32_t& out) {
    std::string_view text = reply.substr(0, reply.find('\n'));
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return poicsv::ParseInt32(text, out);
}

DataUpdater::DataUpdater(DataUpdaterHost& host) : host_(host) {}

DataUpdater::~DataUpdater() { Shutdown(); }

void DataUpdater::Init(const DataUpdaterConfig& config, int32_t version) {
    Shutdown();
    config_ = config;
    version_ = version;
    newData_ = false;
}

bool DataUpdater::Start() {
    if (config_.serviceUrl.empty() || busy_.load()) return false;
    // The previous cycle has ended (busy is clear): its thread only returns.
    if (thread_.joinable()) thread_.join();
    newData_ = false;
    stop_ = false;
    // Set before the thread exists; set afterwards, it could overwrite the clearing at the end of
    // a quick Run and block later cycles.
    busy_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void DataUpdater::OnTimer() {
    if (busy_.load()) return;
    if (!newData_.load()) {
        Start();
        return;
    }
    // Cleared so that the next tick starts a new cycle instead of announcing the same data again.
    newData_ = false;
    host_.AnnounceNewPoiData();
    host_.StoreDataVersion(version_.load());
}

void DataUpdater::Shutdown() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    busy_ = false;
}

void DataUpdater::Run() {
    // The result must be set before busy_ is cleared. In the other order OnTimer could see an idle
    // updater without new data and call Start, which resets newData_ and loses the announcement.
    if (Cycle()) newData_ = true;
    busy_ = false;
}

// Both downloads go to ".part" files, so the data file in use is replaced only after a complete
// download whose header parses. Any difference in version triggers the download, a lower number
// included: with 12 held, a reply of 11 fetches too.
bool DataUpdater::Cycle() {
    const std::string versionFile = JoinPath(config_.addinsFolder, kVersionFile);
    const std::string dataFile = JoinPath(config_.addinsFolder, kDataFile);
    const std::string versionPart = versionFile + ".part";
    const std::string dataPart = dataFile + ".part";
    platform::HttpGetRequest request;
    request.userAgent = kUserAgent;
    request.caFile = config_.caFile;
    request.connectTimeoutMs = config_.connectTimeoutMs;
    request.timeoutMs = config_.timeoutMs;
    request.stop = &stop_;

    bool stored = false;
    request.url = config_.serviceUrl + kVersionPath;
    request.maxBytes = kMaxVersionBytes;
    std::string line;
    int32_t version = 0;
    if (platform::HttpGetToFile(request, versionPart) == platform::kHttpOk &&
        ReadFirstLine(versionPart, kMaxVersionBytes, line) &&
        ParseDataVersionReply(line, version) && version != version_.load()) {
        request.url = config_.serviceUrl + kDataPath;
        // The request is reused, so the small limit set for the version reply has to be put back
        // to the default.
        request.maxBytes = platform::HttpGetRequest{}.maxBytes;
        poicsv::Header header;
        if (platform::HttpGetToFile(request, dataPart) == platform::kHttpOk &&
            ReadFirstLine(dataPart, poicsv::kMaxPlainLineBytes + 4, line) &&
            poicsv::ParseHeader(line, header) == poicsv::kHeaderOk &&
            platform::ReplaceFile(dataPart, dataFile) == 0) {
            // The version file follows the data; should it fail, the data is
            // still new and the version is known.
            platform::ReplaceFile(versionPart, versionFile);
            version_ = version;
            stored = true;
        }
    }
    // Reached on success and failure alike, so no partial download is left for the next cycle.
    platform::DeleteFile(versionPart);
    platform::DeleteFile(dataPart);
    return stored;
}
