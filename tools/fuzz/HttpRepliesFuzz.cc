// Fuzz target of what the update services answer, as libcurl hands it over:
// a server on the loopback sends the input's bytes as raw HTTP replies
// (status line, headers and body, cut wherever the input ends). The first
// byte picks the client: even, the road-closure worker's download for one
// area; odd, the speed-camera updater's cycle. The next two bytes
// (little-endian) are the length of the reply to the version request; the
// rest is the reply to the data request. The clients must keep their word:
// the road event file "tj.1.new" is left only when the download reports it
// written, and then passes the check that lets it replace "tj.1"; the
// updater leaves no partial file and stores "gddkia.csv" only when it
// reports new data, with a POI interchange header in its first line.
// fuzz-max-len: 8192
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/File.h"
#include "base/Path.h"
#include "platform/files.h"
#include "platform/net.h"
#include "routing/TrafficDownload.h"
#include "search/DataUpdater.h"
#include "search/PoiCsv.h"
#include "tools/TrafficFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "\\replies";
constexpr uint32_t kIdLo = 0x00ABCD00u | 3u;  // map 0xabcd, area 3

void Check(bool promise) {
    if (!promise) std::abort();
}

// Answers every connection on the loopback with the reply for the path
// asked: the version reply for a path holding "Version", else the data reply.
class ReplyServer {
public:
    ReplyServer() {
        const char* error = nullptr;
        listener_ = platform::ServerSocket::Listen(0, 16, &error);
        Check(listener_ != nullptr);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ReplyServer() {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return listener_->Port(); }
    void SetReplies(std::string version, std::string data) {
        std::lock_guard<std::mutex> hold(lock_);
        version_ = std::move(version);
        data_ = std::move(data);
    }

private:
    void Serve() {
        while (!stop_) {
            const char* error = nullptr;
            std::unique_ptr<platform::Socket> client = listener_->Accept(&error);
            if (!client) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            std::string request;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (request.find("\r\n\r\n") == std::string::npos &&
                   std::chrono::steady_clock::now() < until) {
                if (!client->WaitReadable(100)) continue;
                const platform::Socket::Received got = client->ReceiveAvailable(65536);
                request += got.bytes;
                if (got.closed) break;
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> hold(lock_);
                const size_t line = request.find("\r\n");
                reply = request.substr(0, line).find("Version") != std::string::npos ? version_
                                                                                     : data_;
            }
            // Sent in pieces as far as the buffers take them; the client reads
            // meanwhile.
            size_t sent = 0;
            while (sent < reply.size() && std::chrono::steady_clock::now() < until) {
                const long n = client->Send(std::string_view(reply).substr(sent));
                if (n > 0) {
                    sent += size_t(n);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            client->Close();
        }
    }

    std::unique_ptr<platform::ServerSocket> listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::string version_;
    std::string data_;
};

ReplyServer& Server() {
    static ReplyServer server;
    return server;
}

std::string BaseUrl() { return "http://127.0.0.1:" + std::to_string(Server().Port()); }

void RoadClosures() {
    TrafficServiceConfig config;
    config.baseUrl = BaseUrl();
    config.connectTimeoutMs = 2000;
    config.timeoutMs = 5000;
    TrafficHttpDownloader downloader(config);
    TrafficJob job;
    job.idLo = kIdLo;
    job.idHi = 0;
    job.path = JoinPath(kFolder, "tj.1.new");
    const std::atomic<bool> stop{false};
    downloader.Download(job, stop);
    const bool left = IsFile(job.path);
    Check(left == (job.status == 1));
    if (left) Check(CheckNewEventFile(job.path, kIdLo & 0xFFFFFF00u, int(kIdLo & 0xFF)) == 0);
    platform::DeleteFile(job.path);
}

struct QuietHost : DataUpdaterHost {
    void AnnounceNewPoiData() override {}
    void StoreDataVersion(int32_t) override {}
};

void SpeedCameraData() {
    QuietHost host;
    DataUpdater updater(host);
    DataUpdaterConfig config;
    config.serviceUrl = BaseUrl();
    config.addinsFolder = kFolder;
    config.connectTimeoutMs = 2000;
    config.timeoutMs = 5000;
    updater.Init(config, 0);
    Check(updater.Start());
    while (updater.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    updater.Shutdown();
    const std::string data = JoinPath(kFolder, DataUpdater::kDataFile);
    const std::string version = JoinPath(kFolder, DataUpdater::kVersionFile);
    Check(!IsFile(data + ".part") && !IsFile(version + ".part"));
    Check(IsFile(data) == updater.HasNewData());
    if (updater.HasNewData()) {
        const std::string stored = ReadFuzzFile(data);
        poicsv::Header header;
        Check(poicsv::ParseHeader(stored.substr(0, stored.find('\n')), header) ==
              poicsv::kHeaderOk);
    }
    platform::DeleteFile(data);
    platform::DeleteFile(version);
}

std::string Reply(const std::string& body, bool length = true) {
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

std::string Input(char client, const std::string& version, const std::string& data) {
    return std::string{client, char(version.size() & 0xFF), char(version.size() >> 8)} +
           version + data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    FuzzDeviceRoot();
    CreateDir(kFolder);
    size_t versionSize = size_t(data[1]) | size_t(data[2]) << 8;
    if (versionSize > size - 3) versionSize = size - 3;
    const char* bytes = reinterpret_cast<const char*>(data);
    Server().SetReplies(std::string(bytes + 3, versionSize),
                        std::string(bytes + 3 + versionSize, size - 3 - versionSize));
    if (data[0] % 2 == 0) {
        RoadClosures();
    } else {
        SpeedCameraData();
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::vector<uint8_t> written =
        WriteClosureEventFile(kIdLo & 0xFF, kIdLo & 0xFFFFFF00u, 7, 1);
    const std::string eventFile = FuzzBytes(written);
    const std::string csv = "# Trovika poi interchange format 6.0.0\n5;51;0;\"Radar\";\"\";\"\";1;2\n";
    return {
        Input(0, Reply("7\n"), Reply(eventFile)),
        Input(0, Reply("-2"), ""),
        Input(0, Reply("9"), Reply(eventFile, false)),
        Input(0, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", ""),
        Input(1, Reply("12\r\n"), Reply(csv)),
        Input(1, Reply("12"), Reply("not a header\n")),
        Input(1, Reply("3"), "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n# Tro\r\n0\r\n\r\n"),
    };
}
