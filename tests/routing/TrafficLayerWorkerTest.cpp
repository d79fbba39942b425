/*
 * Runs a traffic-jam layer over a real worker thread to show that suspending the layer stops job
 * processing and that resuming it picks up a job posted in between. The factory hands out the
 * worker but no stores, and keeps a raw pointer so that the test can post jobs straight to it. A
 * polling helper then collects the finished jobs until a deadline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "routing/TrafficLayerWorker.h"

namespace {

// The traffic-jam layer over the real worker thread, without stores.
class WorkerOnlyEngine : public TrafficEngineFactory {
public:
    std::unique_ptr<TrafficWorkerControl> CreateWorker() override {
        auto w = std::make_unique<TrafficLayerWorker>(nullptr, 0);
        // Taken before ownership passes to the caller, so it is valid only as long as the receiver
        // keeps the worker.
        worker = w.get();
        return w;
    }
    std::unique_ptr<TrafficEventStore> CreateEventStore(TrafficWorkerControl&,
                                                        TrafficSharedTable&) override {
        return nullptr;
    }
    std::unique_ptr<BlockadeStore> CreateBlockadeStore(TrafficSharedTable&, const std::string&,
                                                       int32_t) override {
        return nullptr;
    }
    TrafficLayerWorker* worker = nullptr;
};

TrafficJob Download() {
    TrafficJob job;
    job.type = TrafficJob::kDownload;
    return job;
}

// Finished jobs taken within the deadline (at most `n`).
size_t TakeFinished(TrafficWorker& worker, size_t n, std::chrono::milliseconds within) {
    std::vector<TrafficJob> jobs;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (jobs.size() < n && std::chrono::steady_clock::now() < deadline) {
        worker.TakeFinished(jobs);
        std::this_thread::yield();
    }
    return jobs.size();
}

TEST(TrafficLayerWorkerTest, LayerSuspendStopsAndJoinsTheThreadAndResumeRestartsIt) {
    WorkerOnlyEngine engine;
    TrafficJamLayer layer(&engine, "", 200);
    ASSERT_NE(engine.worker, nullptr);
    TrafficWorker& worker = engine.worker->Worker();
    EXPECT_FALSE(layer.IsSuspended());
    worker.PostJob(Download());
    EXPECT_EQ(TakeFinished(worker, 1, std::chrono::seconds(10)), 1u);

    layer.Suspend();
    EXPECT_TRUE(layer.IsSuspended());
    // Joined: nothing runs the job now; the thread has ended and its files
    // are closed.
    worker.PostJob(Download());
    EXPECT_EQ(worker.FinishedWaiting(), 0u);
    EXPECT_TRUE(worker.AreaTable().empty());

    // No job is posted after this, so the one taken below must be the one that waited through the
    // suspension.
    layer.Resume();
    EXPECT_FALSE(layer.IsSuspended());
    EXPECT_EQ(TakeFinished(worker, 1, std::chrono::seconds(10)), 1u);
}

}  // namespace
