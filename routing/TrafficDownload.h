// The road-closure data service as the traffic worker reaches it: for one
// area and map release, ask the current data version and, when it is newer
// than the device's, download the area's road event file as "tj.1.new"
// beside its "tj.1". Also the connection test of the traffic settings and
// the check every downloaded file must pass before it may replace "tj.1".
//
// The service address is configuration (TROVIKA_TRAFFIC_URL); without one
// every job ends with kTrafficNoService. Transfers go over HTTPS with the
// certificate and host name checked (plain http only to the loopback), with
// connect and whole-transfer time-outs, and end early when the worker is
// asked to stop.
//
// Threads: Download on the worker thread; TestConnection on any thread. The
// object holds only its configuration.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "routing/TrafficWorker.h"

struct TrafficServiceConfig {
    // Scheme, host and optional path prefix, without a trailing "/"; empty:
    // no service.
    std::string baseUrl;
    // Trusted certificates instead of the system's; empty for the system's.
    std::string caFile;
    int connectTimeoutMs = 15000;
    int timeoutMs = 120000;

    // baseUrl from TROVIKA_TRAFFIC_URL, caFile from TROVIKA_TRAFFIC_CA; both
    // empty when unset.
    static TrafficServiceConfig FromEnvironment();
};

class TrafficHttpDownloader : public TrafficDownloader {
public:
    static constexpr const char* kUserAgent = "Trovika/4 (road closure update)";
    // A version reply longer than this is not a version.
    static constexpr size_t kMaxVersionReply = 32;
    static constexpr size_t kMaxFileBytes = size_t{64} << 20;
    static constexpr const char* kTestPath = "/blokady/1/1/getVersion";

    explicit TrafficHttpDownloader(TrafficServiceConfig config) : config_(std::move(config)) {}

    // Sets the job's status: kTrafficNoService (no address, no connection,
    // time-out, stopped; also when the download address cannot be reached),
    // kTrafficBadReply (a status other than 200, a version reply over 32
    // bytes, a download without or short of its announced length, a file
    // failing CheckNewEventFile), -615 or -616 for the service's answers -1
    // and -2, 0 when nothing newer exists, 1 when "tj.1.new" was written
    // and passed its checks. Every failed download leaves no "tj.1.new".
    // False only for the service's answer -3 (status 0, not reported).
    bool Download(TrafficJob& job, const std::atomic<bool>& stop) override;

    // 1 when the service answers the connection-test address at all, else
    // 0 (no address, no connection, time-out).
    int TestConnection(const std::atomic<bool>* stop = nullptr) const;

    const TrafficServiceConfig& Config() const { return config_; }

    // "/blokady/AREA/MAP/getVersion" and ".../get": AREA the low byte of
    // idLo in decimal, MAP its upper 24 bits in lower-case hexadecimal.
    static std::string VersionPath(uint32_t idLo);
    static std::string DataPath(uint32_t idLo);
    // Leading blanks, an optional minus and decimal digits; anything else,
    // or a value outside 32 bits, gives 0.
    static int32_t ParseVersionReply(std::string_view text);

private:
    TrafficServiceConfig config_;
};

inline constexpr int kTrafficServiceRefused = -615;  // the service answered -1
inline constexpr int kTrafficServiceBusy = -616;     // the service answered -2

// Whether the road event file at `path` may serve as area `area` of the map
// (map id compared in its upper 24 bits): every header check of "tj.1", its
// own area number, and an index that opens. 0, or the failed check's code
// (kTrafficBadEventArea for another area, kTrafficBadHeader for an index
// that does not open).
int CheckNewEventFile(const std::string& path, uint32_t mapId, int area);
