#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/ObjectDecoderThread.h"
#include "tools/MapSetBuilder.h"
#include "tools/ObjectContainerWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A container image of a few blocks and the memory to decode them into.
struct Blocks {
    Bytes image;
    ObjectContainer container;
    std::vector<Bytes> memory;

    explicit Blocks(uint32_t count) {
        ObjectContainerOptions options;
        options.columns = {{"", 5, kColumnGamma, false, {}}};
        ObjectContainerWriter writer(options);
        for (uint32_t b = 0; b < count; ++b) {
            writer.AddBlock(GridObjects(20, static_cast<int32_t>(b) * 1000, 0, 900, 4, b));
        }
        image = writer.Finish();
        EXPECT_EQ(container.OpenImage(image.data(), image.size()), 0);
        for (uint32_t b = 1; b <= count; ++b) {
            memory.emplace_back(static_cast<size_t>(container.GetBlockSize(b)), 0xCD);
        }
    }

    DecodeRequest Request(uint32_t block) {
        DecodeRequest r;
        r.keyLo = block | 0x5000000u;  // bits above the block number are not the block's
        r.output = memory[block - 1].data();
        r.size = memory[block - 1].size();
        r.container = &container;
        r.result = 99;
        return r;
    }
};

DecodeResults TakeAll(ObjectDecoderThread& decoder, size_t count) {
    DecodeResults all;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (all.size() < count && std::chrono::steady_clock::now() < until) {
        DecodeResults some = decoder.TakeResults();
        all.insert(all.end(), some.begin(), some.end());
        if (all.size() < count) SleepMs(5);
    }
    return all;
}

TEST(ObjectDecoderThreadTest, RequestsFinishInQueueOrderAndAreTakenTogether) {
    Blocks blocks(3);
    ObjectDecoderThread decoder(nullptr);
    EXPECT_TRUE(decoder.TakeResults().empty());
    // Queue before the thread runs, so all three wait and finish in order.
    for (uint32_t b = 1; b <= 3; ++b) decoder.Enqueue(blocks.Request(b));
    ASSERT_TRUE(decoder.StartDecoding());
    const DecodeResults results = TakeAll(decoder, 3);
    ASSERT_EQ(results.size(), 3u);
    for (uint32_t b = 1; b <= 3; ++b) {
        EXPECT_EQ(results[b - 1].output, blocks.memory[b - 1].data());
        EXPECT_EQ(results[b - 1].result, 0);
        EXPECT_EQ(ReadLe32(blocks.memory[b - 1].data()) & 0xFFFu, 20u);
    }
    EXPECT_TRUE(decoder.TakeResults().empty());
    decoder.RequestStop();
    EXPECT_TRUE(decoder.Join());
}

// A decoder set to start with its first request runs no thread until one
// is queued, then decodes it on its own; one stopped first never starts.
TEST(ObjectDecoderThreadTest, AThreadStartedByTheFirstRequestDecodesIt) {
    Blocks blocks(2);
    {
        ObjectDecoderThread decoder(nullptr);
        decoder.StartOnFirstRequest();
        SleepMs(20);
        EXPECT_FALSE(decoder.IsRunning());
        decoder.Enqueue(blocks.Request(1));
        decoder.Enqueue(blocks.Request(2));
        const DecodeResults results = TakeAll(decoder, 2);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].result, 0);
        EXPECT_EQ(results[1].output, blocks.memory[1].data());
        decoder.RequestStop();
        EXPECT_TRUE(decoder.Join());
    }
    ObjectDecoderThread stopped(nullptr);
    stopped.StartOnFirstRequest();
    stopped.RequestStop();
    stopped.Enqueue(blocks.Request(1));
    SleepMs(20);
    EXPECT_FALSE(stopped.IsRunning());
    EXPECT_EQ(stopped.PendingCount(), 1u);
}

TEST(ObjectDecoderThreadTest, AQueuedRequestIsDecodedByTheCallerWhenWaitedFor) {
    Blocks blocks(2);
    ObjectDecoderThread decoder(nullptr);
    decoder.Enqueue(blocks.Request(1));
    decoder.Enqueue(blocks.Request(2));
    // The thread is not running: only the caller can decode it.
    const DecodeResults now = decoder.WaitFor(blocks.memory[1].data());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].output, blocks.memory[1].data());
    EXPECT_EQ(now[0].result, 0);
    EXPECT_EQ(decoder.PendingCount(), 1u);

    // Once the thread runs it decodes only the request left in the queue;
    // waiting for that one polls the results until it has come.
    ASSERT_TRUE(decoder.StartDecoding());
    SleepMs(20);
    const DecodeResults later = decoder.WaitFor(blocks.memory[0].data());
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].output, blocks.memory[0].data());
    EXPECT_TRUE(decoder.TakeResults().empty());
}

TEST(ObjectDecoderThreadTest, FailedDecodesAreReportedInTheirResult) {
    Blocks blocks(1);
    DecodeRequest tooSmall = blocks.Request(1);
    tooSmall.size = 4;
    DecodeRequest noBlock = blocks.Request(1);
    noBlock.keyLo = 7;
    for (const DecodeRequest& r : {tooSmall, noBlock}) {
        const DecodeResults results = ObjectDecoderThread::DecodeNow(r);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_LT(results[0].result, 0);
    }
}

TEST(ObjectDecoderThreadTest, StopEndsTheIdleThreadAtOnce) {
    struct Case {
        bool wake;
        int withinMs;
    };
    // A bare stop request is seen at the end of the idle wait; RequestStop
    // also wakes the thread.
    for (const Case& c : {Case{false, 2500}, Case{true, 500}}) {
        ObjectDecoderThread decoder(nullptr);
        ASSERT_TRUE(decoder.StartDecoding());
        SleepMs(20);
        const auto start = std::chrono::steady_clock::now();
        if (c.wake) {
            decoder.RequestStop();
        } else {
            RequestWorkerStop(decoder);
        }
        EXPECT_TRUE(decoder.Join(5000));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        EXPECT_LT(ms, c.withinMs);
    }
}

}  // namespace
