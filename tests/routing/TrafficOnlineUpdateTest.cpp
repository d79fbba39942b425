// The online update of the road event files against the tests' own HTTP
// server on the loopback: version queries and downloads through the worker,
// the outcomes the store records as its online state, the checks a
// downloaded file must pass before it replaces "tj.1", time-outs and a stop
// request ending a transfer that hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "mapdata/MapFolderSet.h"
#include "platform/clock.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficDownload.h"
#include "routing/TrafficStore.h"
#include "routing/TrafficWorker.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tools/TrafficFileWriter.h"

namespace {

// The low byte is left clear because the area number is or-ed into it to form a job's id. The bits
// above it appear in the request paths in hexadecimal, here as "abcd".
constexpr uint32_t kTrafficOnlineUpdateMapId = 0x00ABCD00;
constexpr char kPolPrefix[] = "blokady/1/abcd/";  // area 1 ("pol")
constexpr char kCzePrefix[] = "blokady/5/abcd/";  // area 5 ("cze"), no "tj.1" yet

std::string TrafficOnlineUpdateStr(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A road event file of `area` with one closure in force on road `road`.
std::string EventFile(uint32_t area, uint32_t version, uint32_t road, uint32_t mapId = kTrafficOnlineUpdateMapId) {
    return TrafficOnlineUpdateStr(WriteClosureEventFile(area, mapId, version, road));
}

// Gives each test a temporary device root with three area folders, of which only "pol" holds a
// road event file: version 7, closing road 501. The replies of the server live in a separate
// folder under /tmp, so a test sets up a reply by writing files there and checks the result on the
// device side.
class TrafficOnlineUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* area : {"eu", "pol", "cze"}) root_.MakeDir(std::string("\\maps\\") + area);
        root_.WriteFile("\\maps\\pol\\tj.1", EventFile(1, 7, 501));
        // The scan comes after the folders and "tj.1" are in place, so that it finds them. The
        // tests then expect jobs for areas 1 and 5 only.
        folders_.Scan("\\maps");
        // mkdtemp writes the chosen name back into its argument, which therefore has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/w79-traffic-http-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        serverRoot_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(serverRoot_); }

    // A reply file of the server, with its options (".status", ".cut",
    // ".nolength", ".hang") beside it.
    void Serve(const std::string& name, const std::string& body,
               std::vector<std::string> options = {}) {
        const std::filesystem::path path = serverRoot_ + "/" + name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the reply is complete on
        // disk before a later request can read it.
        std::ofstream(path, std::ios::binary) << body;
        for (const std::string& option : options) {
            // An option turns into a file named after the reply: "status=404" for "get" writes
            // "404" into "get.status", while "cut" leaves an empty "get.cut". Option files of an
            // earlier call stay, so a test that changes the options of a name has to clear the
            // folder first.
            const auto at = option.find('=');
            std::ofstream(path.string() + "." + option.substr(0, at))
                << (at == std::string::npos ? "" : option.substr(at + 1));
        }
    }

    // The transfer time-out can be chosen because the tests need both extremes: a short one where
    // a hanging reply must run out, and a very long one where only a stop request may end it.
    TrafficServiceConfig Config(int port, int timeoutMs = 20000) {
        TrafficServiceConfig config;
        config.baseUrl = "http://127.0.0.1:" + std::to_string(port);
        config.connectTimeoutMs = 5000;
        config.timeoutMs = timeoutMs;
        return config;
    }

    // Requests an update with the store, runs the jobs and applies them.
    // The statuses of the jobs the worker reported, in order.
    std::vector<int> Update(TrafficStore& store, TrafficWorker& worker, size_t expected) {
        // The request comes before the start, so in a first round the jobs are already queued when
        // the thread begins. The worker is left running, and stopping it is up to the caller.
        store.RequestOnlineUpdate();
        EXPECT_EQ(store.OnlineState(), TrafficStore::kOnlinePending);
        // Start has to report success for a worker that already runs too, since one test calls
        // this helper three times without a stop in between.
        EXPECT_TRUE(worker.Start());
        std::vector<TrafficJob> finished;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The finished jobs are only counted here, to know when the round is over. If the deadline
        // passes first, the loop just ends and the caller's comparison of the statuses shows what
        // did not arrive.
        while (finished.size() < expected && std::chrono::steady_clock::now() < deadline) {
            worker.TakeFinished(finished);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<TrafficJob> downloads;
        // The results to apply come through this second call. Applying them, on the test's own
        // thread, is what moves the store out of its pending state and puts new files in place.
        worker.TakeDownloads(downloads);
        std::vector<int> statuses;
        for (const auto& job : downloads) statuses.push_back(job.status);
        store.ApplyDownloads(downloads);
        return statuses;
    }

    // A log that does not exist yet reads as an empty string, so this can be polled before the
    // first request has arrived.
    std::string Requests() {
        std::ifstream in(serverRoot_ + "/requests.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDeviceRoot root_;
    MapFolderSet folders_;
    TrafficSharedTable table_;
    // Built from `table_`, so it has to be declared after it.
    BlockedRoadMap blocked_{table_};
    std::string serverRoot_;
};

TEST(TrafficDownloadTest, AddressesAndVersionReplies) {
    // The low byte of the id is the area in decimal, and the id shifted right by 8 is the map part
    // in lower-case hexadecimal without leading zeros. For example 21 | 0xFF00 is 0xFF15, which
    // gives area 21 and "ff".
    const struct {
        uint32_t idLo;
        const char* path;
    } paths[] = {
        {1 | 0x100, "/blokady/1/1/getVersion"},
        {1 | 0x12345600, "/blokady/1/123456/getVersion"},
        {21 | 0xFF00, "/blokady/21/ff/getVersion"},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TrafficHttpDownloader::VersionPath(c.idLo), c.path);
    }
    EXPECT_EQ(TrafficHttpDownloader::DataPath(1 | 0x12345600), "/blokady/1/123456/get");

    // White space around the number is skipped and a minus sign is kept, as negative replies carry
    // refusals. Whatever else does not form a number in the 32-bit signed range counts as version
    // 0: an empty reply, letters, a plus sign, or 99999999999, while 2147483647 is just accepted.
    const struct {
        const char* reply;
        int32_t version;
    } replies[] = {{"8", 8},
                   {"  12\n", 12},
                   {"-3", -3},
                   {"\t-1", -1},
                   {"", 0},
                   {"abc", 0},
                   {"+5", 0},
                   {"99999999999", 0},
                   {"2147483647", 2147483647}};
    for (const auto& c : replies) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(TrafficHttpDownloader::ParseVersionReply(c.reply), c.version);
    }
    {
        // The closing slash is dropped because the request paths bring a leading one of their own.
        // The block ends this setting before the next one begins.
        ScopedEnv url("TROVIKA_TRAFFIC_URL", "https://closures.example/base/");
        EXPECT_EQ(TrafficServiceConfig::FromEnvironment().baseUrl, "https://closures.example/base");
    }
    ScopedEnv none("TROVIKA_TRAFFIC_URL", nullptr);
    EXPECT_EQ(TrafficServiceConfig::FromEnvironment().baseUrl, "");
}

// One store and one worker go through three rounds, so each round starts from the files and the
// state that the one before left behind.
TEST_F(TrafficOnlineUpdateTest, NewerVersionsReplaceTheFilesAndOthersOnlyCount) {
    HttpTestServer server(serverRoot_);
    ASSERT_NE(server.Port(), 0);
    TrafficHttpDownloader downloader(Config(server.Port()));
    TrafficWorker worker(&folders_, kTrafficOnlineUpdateMapId, &downloader);
    TrafficStore store(&folders_, &worker, blocked_, kTrafficOnlineUpdateMapId);
    store.Load();
    // Loading the device's own file already closes road 501, which the reload at the end has to
    // take back.
    EXPECT_EQ(blocked_.Take().count(RoadKey{501, 1}), 1u);
    const std::string oldPol = root_.ReadFile("\\maps\\pol\\tj.1");
    // Lower bound for the date of the last check, read before the first round.
    const int64_t before = DateTime::Now().seconds;

    // Same and older versions download nothing but count as a check.
    for (const char* reply : {"7", "5"}) {
        SCOPED_TRACE(reply);
        Serve(std::string(kPolPrefix) + "getVersion", reply);
        Serve(std::string(kCzePrefix) + "getVersion", "0");
        Serve(std::string(kPolPrefix) + "get", EventFile(1, 9, 777));
        EXPECT_EQ(Update(store, worker, 2), (std::vector<int>{0, 0}));
        EXPECT_EQ(store.OnlineState(), TrafficStore::kOnlineOk);
        EXPECT_GE(store.LastOnlineDate().seconds, before);
        EXPECT_EQ(root_.ReadFile("\\maps\\pol\\tj.1"), oldPol);
        EXPECT_FALSE(root_.Exists("\\maps\\pol\\tj.1.new"));
    }
    // The device's version and the map part go out; the agent names us.
    const std::string log = Requests();
    EXPECT_NE(log.find("/blokady/1/abcd/getVersion\tTrovika/4"), std::string::npos) << log;
    EXPECT_NE(log.find("/blokady/5/abcd/getVersion"), std::string::npos) << log;
    // The tab ends the path in the log, so this matches only a request for the file itself and not
    // "/getVersion".
    EXPECT_EQ(log.find("/get\t"), std::string::npos) << log;

    // A newer version replaces "tj.1"; an area without one gets its first.
    Serve(std::string(kPolPrefix) + "getVersion", "8");
    Serve(std::string(kCzePrefix) + "getVersion", "1");
    const std::string newPol = EventFile(1, 8, 601);
    const std::string firstCze = EventFile(5, 1, 602);
    Serve(std::string(kPolPrefix) + "get", newPol);
    Serve(std::string(kCzePrefix) + "get", firstCze);
    // Status 1 stands for a file that was fetched, against 0 for an area with nothing newer. For
    // area 5 the reply "1" is enough, since it had no file before.
    EXPECT_EQ(Update(store, worker, 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(store.OnlineState(), TrafficStore::kOnlineOk);
    EXPECT_EQ(root_.ReadFile("\\maps\\pol\\tj.1"), newPol);
    EXPECT_EQ(root_.ReadFile("\\maps\\cze\\tj.1"), firstCze);
    EXPECT_FALSE(root_.Exists("\\maps\\pol\\tj.1.new"));
    EXPECT_FALSE(root_.Exists("\\maps\\cze\\tj.1.new"));
    EXPECT_EQ(store.EventAreas(), (std::vector<int>{1, 5}));
    // The reload swapped the closures: 501 went, 601 and 602 came.
    const auto changes = blocked_.Take();
    EXPECT_EQ(changes.at(RoadKey{501, 1}), BlockedRoadMap::kRemoved);
    EXPECT_EQ(changes.at(RoadKey{601, 1}), BlockedRoadMap::kAdded);
    EXPECT_EQ(changes.at(RoadKey{602, 1}), BlockedRoadMap::kAdded);
    worker.Stop();
}

TEST_F(TrafficOnlineUpdateTest, FailuresKeepTheOldFileAndSetTheirState) {
    struct Case {
        const char* name;
        // Replies of area 1; area 5 answers "-3" throughout and is never
        // reported, so area 1 decides the state.
        std::string version;
        std::vector<std::string> versionOptions;
        std::string file;
        std::vector<std::string> fileOptions;
        int status;
        // The states follow from the statuses: 3 for no service, 4 for a bad reply, 5 for busy and
        // 6 for refused.
        int state;
    };
    const std::string good = EventFile(1, 8, 601);
    std::string badMagic = good;
    badMagic[0] ^= 0x55;
    // Keeps the first 96 bytes. The server announces the length of this shortened file, so the
    // transfer itself succeeds and only a look at the content can turn it down.
    std::string cutIndex = good.substr(0, 48 + 48);
    const Case cases[] = {
        {"version not found", "8", {"status=404"}, good, {}, kTrafficBadReply, 4},
        {"version reply over 32 bytes", std::string(33, '8'), {}, good, {}, kTrafficBadReply, 4},
        {"service refuses", "-1", {}, good, {}, kTrafficServiceRefused, 6},
        {"service busy", "-2", {}, good, {}, kTrafficServiceBusy, 5},
        {"file not found", "8", {}, good, {"status=404"}, kTrafficBadReply, 4},
        {"file without length", "8", {}, good, {"nolength"}, kTrafficBadReply, 4},
        {"file shorter than announced", "8", {}, good, {"cut"}, kTrafficBadReply, 4},
        {"file of another map", "8", {}, EventFile(1, 8, 601, 0x00ABCE00), {}, kTrafficBadReply, 4},
        {"file of another area", "8", {}, EventFile(2, 8, 601), {}, kTrafficBadReply, 4},
        {"file with a bad magic", "8", {}, badMagic, {}, kTrafficBadReply, 4},
        {"file without its index", "8", {}, cutIndex, {}, kTrafficBadReply, 4},
        // The download address does not answer in time: unreachable.
        {"file hangs", "8", {}, good, {"hang"}, kTrafficNoService, 3},
        {"version hangs", "8", {"hang"}, good, {}, kTrafficNoService, 3},
    };
    const std::string oldPol = root_.ReadFile("\\maps\\pol\\tj.1");
    HttpTestServer server(serverRoot_);
    ASSERT_NE(server.Port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server reads its folder at every request.
        std::filesystem::remove_all(serverRoot_ + "/blokady");
        Serve(std::string(kPolPrefix) + "getVersion", c.version, c.versionOptions);
        Serve(std::string(kPolPrefix) + "get", c.file, c.fileOptions);
        Serve(std::string(kCzePrefix) + "getVersion", "-3");
        // The short time-out keeps the two hanging cases brief. Downloader, worker and store are
        // new for each case, so neither the state nor the date of the last check can come from an
        // earlier one.
        TrafficHttpDownloader downloader(Config(server.Port(), 1500));
        TrafficWorker worker(&folders_, kTrafficOnlineUpdateMapId, &downloader);
        TrafficStore store(&folders_, &worker, blocked_, kTrafficOnlineUpdateMapId);
        store.Load();
        // Two finished jobs are awaited but one status is expected, as area 5 takes part in the
        // round without being reported.
        EXPECT_EQ(Update(store, worker, 2), std::vector<int>{c.status});
        EXPECT_EQ(store.OnlineState(), c.state);
        EXPECT_FALSE(store.LastOnlineDate().IsValid());
        EXPECT_EQ(root_.ReadFile("\\maps\\pol\\tj.1"), oldPol);
        EXPECT_FALSE(root_.Exists("\\maps\\pol\\tj.1.new"));
        EXPECT_EQ(store.EventAreas(), std::vector<int>{1});
        worker.Stop();
    }
}

TEST_F(TrafficOnlineUpdateTest, WithoutAServiceEveryAreaReportsItUnreachable) {
    // Plain http is accepted for the loopback, which the other tests rely on, but for another host
    // it counts as having no service. All three cases must look alike to the store, whether the
    // address is absent, refused or dead.
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"no address", ""},
        {"plain http off the loopback", "http://closures.example"},
        {"nobody listening", "http://127.0.0.1:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficServiceConfig config;
        config.baseUrl = c.url;
        // Bounds the wait for a connection, so a dead address cannot hold the test up for long.
        config.connectTimeoutMs = 2000;
        TrafficHttpDownloader downloader(config);
        EXPECT_EQ(downloader.TestConnection(), 0);
        TrafficWorker worker(&folders_, kTrafficOnlineUpdateMapId, &downloader);
        TrafficStore store(&folders_, &worker, blocked_, kTrafficOnlineUpdateMapId);
        store.Load();
        EXPECT_EQ(Update(store, worker, 2),
                  (std::vector<int>{kTrafficNoService, kTrafficNoService}));
        EXPECT_EQ(store.OnlineState(), TrafficStore::kOnlineNoService);
        EXPECT_FALSE(store.LastOnlineDate().IsValid());
        worker.Stop();
    }
    // Without a worker only the state changes.
    TrafficStore alone(&folders_, nullptr, blocked_, kTrafficOnlineUpdateMapId);
    alone.RequestOnlineUpdate();
    EXPECT_EQ(alone.OnlineState(), TrafficStore::kOnlinePending);
}

TEST_F(TrafficOnlineUpdateTest, AStopRequestEndsATransferThatHangs) {
    // Both areas hang, so the worker cannot get past whichever version query it has begun.
    Serve(std::string(kPolPrefix) + "getVersion", "8", {"hang"});
    Serve(std::string(kCzePrefix) + "getVersion", "0", {"hang"});
    HttpTestServer server(serverRoot_);
    ASSERT_NE(server.Port(), 0);
    // Far longer than any test may run: only the stop can end it.
    TrafficHttpDownloader downloader(Config(server.Port(), 3600 * 1000));
    // The connection test succeeds although the version replies hang, so it must not depend on
    // them.
    EXPECT_EQ(downloader.TestConnection(), 1);
    TrafficWorker worker(&folders_, kTrafficOnlineUpdateMapId, &downloader);
    TrafficStore store(&folders_, &worker, blocked_, kTrafficOnlineUpdateMapId);
    store.Load();
    store.RequestOnlineUpdate();
    ASSERT_TRUE(worker.Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until the request shows up in the server's log. Stopping earlier could catch the
    // worker before the transfer began, and the test would then prove nothing about ending one.
    while (Requests().find("/blokady/1/abcd/getVersion") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.Stop();
    std::vector<TrafficJob> downloads;
    worker.TakeDownloads(downloads);
    // Only the interrupted job is reported; the query for the other area must not be run or
    // reported once the stop is requested. The assertion also guards the access to the first
    // element below.
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].status, kTrafficNoService);
}

// Hands made-up jobs to a store without a worker, which makes the order of the results and the
// state of the files exact and needs neither server nor thread.
TEST_F(TrafficOnlineUpdateTest, TheLastJobDecidesAndAFailedReplaceKeepsTheOldFile) {
    // With the wall clock held still, the date of the last check can be compared for equality. The
    // second argument is in milliseconds, hence the factor of 1000.
    platform::ManualClock clock(1000, DateTime(2026, 12, 13, 5, 0, 0).seconds * 1000);
    platform::ScopedClock use(clock);
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficOnlineUpdateMapId);
    store.Load();
    auto job = [](int status, std::string path = "\\maps\\pol\\tj.1.new", uint32_t area = 1) {
        TrafficJob j;
        j.type = TrafficJob::kDownload;
        // The same layout as a real job's id: area in the low byte, map above it.
        j.idLo = area | kTrafficOnlineUpdateMapId;
        j.status = status;
        j.path = std::move(path);
        return j;
    };
    // The first two rows hold the same statuses in opposite order and end in states 4 and 1, so
    // the last job wins and not the worst. The status -609 has no state of its own and falls back
    // to 0.
    const struct {
        std::vector<int> statuses;
        int state;
    } outcomes[] = {
        {{0, kTrafficBadReply}, 4}, {{kTrafficBadReply, 0}, 1},    {{kTrafficNoService}, 3},
        {{kTrafficServiceBusy}, 5}, {{kTrafficServiceRefused}, 6}, {{-609}, 0},
    };
    for (const auto& c : outcomes) {
        SCOPED_TRACE(c.state);
        std::vector<TrafficJob> jobs;
        for (int s : c.statuses) jobs.push_back(job(s));
        store.ApplyDownloads(jobs);
        EXPECT_EQ(store.OnlineState(), c.state);
    }
    // The date comes from the jobs with status 0; the failures that followed have not cleared it.
    EXPECT_EQ(store.LastOnlineDate().seconds, DateTime(2026, 12, 13, 5, 0, 0).seconds);

    // "tj.1" cannot be replaced (a folder stands in its place): state 0, the
    // folder stays and the download is deleted.
    root_.MakeDir("\\maps\\cze\\tj.1");
    root_.WriteFile("\\maps\\cze\\tj.1.new", EventFile(5, 1, 602));
    // Status 1 makes the store try to move the file into place, which fails here because a file
    // cannot be renamed over a folder.
    store.ApplyDownloads({job(1, "\\maps\\cze\\tj.1.new", 5)});
    EXPECT_EQ(store.OnlineState(), TrafficStore::kOnlineNone);
    EXPECT_FALSE(root_.Exists("\\maps\\cze\\tj.1.new"));
    EXPECT_EQ(store.EventAreas(), std::vector<int>{1});
    // A file damaged after its download is not put in place either.
    clock.Advance(60000);
    std::string damaged = EventFile(1, 9, 777);
    damaged[32] ^= 1;  // the record area is no whole number of records
    const std::string oldPol = root_.ReadFile("\\maps\\pol\\tj.1");
    root_.WriteFile("\\maps\\pol\\tj.1.new", damaged);
    // The job still claims success, so the store has to check the file again itself before
    // replacing "tj.1". Unlike the failed replacement above, this ends as a bad reply, but the
    // download is deleted in both cases.
    store.ApplyDownloads({job(1)});
    EXPECT_EQ(store.OnlineState(), TrafficStore::kOnlineBadReply);
    EXPECT_EQ(root_.ReadFile("\\maps\\pol\\tj.1"), oldPol);
    EXPECT_FALSE(root_.Exists("\\maps\\pol\\tj.1.new"));
    EXPECT_EQ(store.LastOnlineDate().seconds, DateTime(2026, 12, 13, 5, 0, 0).seconds);
}

}  // namespace
