// The traffic worker over a written map set: payload jobs through the areas'
// detail files, the payload budget, jobs posted while stopped, downloads, and
// stopping. Results are awaited by polling with a deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/MapFolderSet.h"
#include "routing/TrafficWorker.h"
#include "support/TempDeviceRoot.h"
#include "tools/TrafficFileWriter.h"

namespace {

// Runs a real worker against small detail files written per test into a temporary device root.
// Tests post jobs, start the worker, and poll for finished ones, since results arrive from another
// thread; each poll has a deadline, so a lost job fails the test instead of hanging it. Results
// are checked by index, which relies on jobs finishing in the order they were posted. Taking
// finished jobs also gives their bytes back to the payload budget, so the moment of taking is part
// of what the budget test checks.
constexpr uint32_t kMapId = 0x00ABCD00;
constexpr int kClass = 6;

std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A payload of n bytes: one sub-key whose items fill the rest.
std::vector<uint8_t> Payload(size_t n, uint8_t fill) {
    // The encoding costs 6 bytes besides the items, and an item is 3 bytes, so n must be at least
    // 6 and a multiple of 3: 9 gives 1 item, 1002 gives 332 and 8001 gives 2665. The check on the
    // size below catches any other n.
    std::vector<std::array<uint8_t, 3>> items((n - 6) / 3, {fill, fill, fill});
    auto bytes = EncodeTrafficPayload({{1, items}});
    EXPECT_EQ(bytes.size(), n);
    return bytes;
}

// "\maps" with "pol" (area 1: class 6 at position 1, two levels), "ukr"
// (a detail file of another map), "eu" (never searched) and "deu" (area 4,
// whose payload 40 claims more bytes than its file has).
class TrafficWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* area : {"pol", "ukr", "eu", "deu"})
            root_.MakeDir(std::string("\\maps\\") + area);
        DetailFileContents pol;
        pol.area = 1;
        // The low byte differs from the worker's map id on purpose: the file must still be
        // accepted, because only the upper 24 bits identify the map.
        pol.mapId = kMapId | 0x3C;
        pol.levels = 2;
        pol.classes = {2, kClass};
        pol.payloads[{1, 2}] = {{10, Payload(9, 7)},    {11, Payload(8001, 1)},
                                {12, Payload(8001, 2)}, {13, Payload(8001, 3)},
                                {14, Payload(8001, 4)}, {15, Payload(1002, 5)}};
        root_.WriteFile("\\maps\\pol\\ti.1", Str(WriteDetailFile(pol)));
        DetailFileContents other = pol;
        other.area = 2;
        // Adding 0x100 changes the part of the id that is compared. The rest of the file is valid,
        // so the map id alone keeps area 2 out.
        other.mapId = kMapId + 0x100;
        root_.WriteFile("\\maps\\ukr\\ti.1", Str(WriteDetailFile(other)));
        // A valid file of the right map, so only its folder name can keep area 3 from being found.
        DetailFileContents eu = pol;
        eu.area = 3;
        root_.WriteFile("\\maps\\eu\\ti.1", Str(WriteDetailFile(eu)));
        DetailFileContents deu = pol;
        deu.area = 4;
        deu.payloads = {};
        deu.payloads[{1, 2}] = {{40, Payload(9, 7)}};
        auto bytes = WriteDetailFile(deu);
        // The payload sits right after the key index table: 40 + 2 + 4 + 16.
        const size_t at = 62;
        // Confirms that offset 62 really holds the payload's leading length, 9, before it is
        // overwritten; a change in the file layout stops here instead of damaging some other
        // field.
        ASSERT_EQ(ReadLe16(bytes.data() + at), 9);
        // A length equal to the whole file, counted from offset 62, runs 62 bytes past the end.
        StoreLe16(bytes.data() + at, uint16_t(bytes.size()));
        // The length just changed lies in the summed block that starts at 46. With the sum at 42
        // renewed, the file still opens, and the job fails on the length rather than on a bad
        // checksum.
        StoreLe32(bytes.data() + 42, HeaderChecksum(bytes.data() + 46, 0, 512));
        root_.WriteFile("\\maps\\deu\\ti.1", Str(bytes));
        folders_.Scan("\\maps");
    }

    static TrafficJob Job(int area, int classCode, int level, uint32_t key) {
        const TrafficObjectId id = TrafficObjectId::Pattern(key, area, classCode, level);
        TrafficJob job;
        job.idLo = id.lo;
        job.idHi = id.hi;
        return job;
    }

    // Takes finished jobs until n have come, or 10 s have passed.
    static std::vector<TrafficJob> TakeUntil(TrafficWorker& worker, size_t n) {
        // Relies on TakeFinished appending to the vector. After a timeout the result is shorter
        // than n, so callers assert the size before they index.
        std::vector<TrafficJob> jobs;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (jobs.size() < n && std::chrono::steady_clock::now() < deadline) {
            worker.TakeFinished(jobs);
            std::this_thread::yield();
        }
        return jobs;
    }

    TempDeviceRoot root_;
    // Workers hold a pointer to this set. They are locals of the test bodies, so they are gone
    // before the fixture's members are destroyed.
    MapFolderSet folders_;
};

TEST_F(TrafficWorkerTest, PayloadJobsFindTheirElementsOrEndNotFound) {
    TrafficWorker worker(&folders_, kMapId);
    ASSERT_TRUE(worker.Start());
    struct Case {
        const char* name;
        TrafficJob job;
        int status;
        std::vector<uint8_t> data;
    } cases[] = {
        {"stored element", Job(1, kClass, 2, 10), 0, Payload(9, 7)},
        {"absent key", Job(1, kClass, 2, 9), -1, {}},
        {"level without an index", Job(1, kClass, 1, 10), -1, {}},
        {"level 0 reads the block sum as an index", Job(1, kClass, 0, 10), -1, {}},
        {"class not in the file", Job(1, 5, 2, 10), -1, {}},
        {"area without a detail file", Job(7, kClass, 2, 10), -1, {}},
        {"area of another map", Job(2, kClass, 2, 10), -1, {}},
        {"payload longer than its file", Job(4, kClass, 2, 40), -1, {}},
        {"back to the first area", Job(1, kClass, 2, 10), 0, Payload(9, 7)},
    };
    for (const Case& c : cases) worker.PostJob(c.job);
    const auto done = TakeUntil(worker, std::size(cases));
    ASSERT_EQ(done.size(), std::size(cases));
    for (size_t i = 0; i < done.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Several cases share key 10 and so may not differ here; status and data tell them apart.
        EXPECT_EQ(done[i].idLo, cases[i].job.idLo);
        EXPECT_EQ(done[i].status, cases[i].status);
        EXPECT_EQ(done[i].data, cases[i].data);
        EXPECT_EQ(done[i].length, cases[i].data.size());
    }
    // Has to be read before Stop, which empties the table. Only areas 1 and 4 are in it: the
    // damaged payload does not disqualify area 4's file.
    const auto table = worker.AreaTable();
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.count(1), 1u);
    EXPECT_EQ(table.count(4), 1u);
    EXPECT_EQ(worker.BytesHandedOut(), 0u);
    worker.Stop();
    EXPECT_TRUE(worker.AreaTable().empty());
}

TEST_F(TrafficWorkerTest, BudgetRefusesPayloadsUntilTheStoreTakesThem) {
    TrafficWorker worker(&folders_, kMapId);
    ASSERT_TRUE(worker.Start());
    // 4 * 8001 = 32004 bytes, then 1002 more: over 32768.
    for (uint32_t key : {11, 12, 13, 14, 15}) worker.PostJob(Job(1, kClass, 2, key));
    // Nothing is taken until all five have finished.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the count instead of taking, because taking would return bytes to the budget and let
    // the fifth payload through.
    while (worker.FinishedWaiting() < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(worker.BytesHandedOut(), 4u * 8001);
    auto done = TakeUntil(worker, 5);
    ASSERT_EQ(done.size(), 5u);
    // 32004 + 1002 = 33006 exceeds 32768. The refused job still finishes, with no data, and is not
    // retried, so key 15 has to be posted again below.
    EXPECT_EQ(done[4].status, -1);
    EXPECT_TRUE(done[4].data.empty());
    EXPECT_EQ(worker.BytesHandedOut(), 0u);
    worker.PostJob(Job(1, kClass, 2, 15));
    done = TakeUntil(worker, 1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, 0);
    EXPECT_EQ(done[0].length, 1002);
}

class FakeDownloader : public TrafficDownloader {
public:
    bool Download(TrafficJob& job, const std::atomic<bool>&) override {
        // Status 1 sets a finished download apart from a payload job, which ends with 0 or -1.
        job.status = 1;
        return true;
    }
};

TEST_F(TrafficWorkerTest, JobsPostedWhileStoppedRunAfterTheNextStart) {
    FakeDownloader downloader;
    TrafficWorker worker(&folders_, kMapId, &downloader);
    std::vector<TrafficJob> done;
    // Round 0 posts to a worker that was never started, the later rounds to one that was stopped.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        worker.PostJob(Job(1, kClass, 2, 10));
        TrafficJob download;
        download.type = TrafficJob::kDownload;
        download.idLo = 1 | (kMapId & 0xFFFFFF00);
        worker.PostJob(download);
        worker.TakeFinished(done);
        EXPECT_TRUE(done.empty());
        ASSERT_TRUE(worker.Start());
        done = TakeUntil(worker, 2);
        ASSERT_EQ(done.size(), 2u);
        EXPECT_EQ(done[0].status, 0);
        EXPECT_EQ(done[1].status, 1);
        std::vector<TrafficJob> downloads;
        // A finished download is reported twice, among the finished jobs and in this list. Exactly
        // one entry per round shows that taking empties the list.
        worker.TakeDownloads(downloads);
        ASSERT_EQ(downloads.size(), 1u);
        EXPECT_EQ(downloads[0].idLo, download.idLo);
        // The next round expects an empty vector before Start, and TakeFinished would only append
        // to it.
        done.clear();
        worker.Stop();
    }
    // Without a downloader the service counts as unreachable.
    TrafficWorker offline(&folders_, kMapId);
    TrafficJob download;
    download.type = TrafficJob::kDownload;
    offline.PostJob(download);
    ASSERT_TRUE(offline.Start());
    done = TakeUntil(offline, 1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, kTrafficNoService);
}

// A download that runs until the worker is told to stop.
class StopWaitingDownloader : public TrafficDownloader {
public:
    bool Download(TrafficJob& job, const std::atomic<bool>& stop) override {
        // Set on the worker's thread and polled by the test, hence atomic.
        started = true;
        while (!stop) std::this_thread::yield();
        job.status = 1;
        return true;
    }
    std::atomic<bool> started{false};
};

TEST_F(TrafficWorkerTest, JobsPostedTogetherThatAStopCutsOffRunAfterTheNextStart) {
    StopWaitingDownloader downloader;
    TrafficWorker worker(&folders_, kMapId, &downloader);
    std::vector<TrafficJob> jobs(1);
    // The download goes first so that it occupies the worker and both payload jobs are still
    // queued when Stop comes.
    jobs[0].type = TrafficJob::kDownload;
    jobs.push_back(Job(1, kClass, 2, 10));
    jobs.push_back(Job(1, kClass, 2, 11));
    worker.PostJobs(jobs);
    EXPECT_TRUE(jobs.empty());
    ASSERT_TRUE(worker.Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!downloader.started && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(downloader.started);
    worker.Stop();
    ASSERT_TRUE(worker.Start());
    // The interrupted download must not run again: it would block until the next stop, and the two
    // payloads behind it would never arrive.
    const std::vector<TrafficJob> done = TakeUntil(worker, 2);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].idLo, Job(1, kClass, 2, 10).idLo);
    EXPECT_EQ(done[0].status, 0);
    EXPECT_EQ(done[1].idLo, Job(1, kClass, 2, 11).idLo);
    EXPECT_EQ(done[1].status, 0);
    worker.Stop();
}

TEST_F(TrafficWorkerTest, JobsPostedWhileRunningFromAnotherThreadAllFinish) {
    TrafficWorker worker(&folders_, kMapId);
    ASSERT_TRUE(worker.Start());
    std::vector<TrafficJob> done;
    std::thread poster([&] {
        // Areas cycle through 1, 2 and 3, and only area 1 can be served: i = 0, 3, ..., 198 makes
        // 67 jobs. Their 67 * 9 = 603 bytes stay far below the budget, so none is refused however
        // slowly results are taken.
        for (int i = 0; i < 200; ++i) worker.PostJob(Job(1 + i % 3, kClass, 2, 10));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done.size() < 200 && std::chrono::steady_clock::now() < deadline) {
        worker.TakeFinished(done);
        std::this_thread::yield();
    }
    // Joined before the assertion, which returns from the test on failure; destroying a thread
    // that is still joinable would terminate the program.
    poster.join();
    ASSERT_EQ(done.size(), 200u);
    int found = 0;
    for (const auto& job : done) found += job.status == 0;
    EXPECT_EQ(found, 67);
    worker.Stop();
}

TEST_F(TrafficWorkerTest, WithoutAreaFoldersEveryJobFails) {
    MapFolderSet none;
    TrafficWorker worker(&none, kMapId);
    worker.PostJob(Job(1, kClass, 2, 10));
    // Starting succeeds even with no folders; the failure shows up only in the job's status.
    ASSERT_TRUE(worker.Start());
    const auto done = TakeUntil(worker, 1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, -1);
}

}  // namespace
