// The background thread that decodes blocks of map objects for the layers of
// a map set. A layer reserves cache memory for a block, queues a request
// naming that memory, goes on drawing what is decoded already and later
// collects the finished requests. Only the request's own memory is written by
// the thread; the cache bookkeeping stays on the layer's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/CriticalSection.h"
#include "base/Event.h"
#include "base/MethodCallback.h"
#include "base/Worker.h"

class ObjectContainer;
class SlotCache;

struct DecodeRequest {
    uint32_t keyLo = 0;  // bits 0-23: the block number in its container
    uint32_t keyHi = 0;
    uint8_t* output = nullptr;  // the reserved memory, at least the block's decoded size
    size_t size = 0;
    const ObjectContainer* container = nullptr;
    int result = 0;  // 0, or the decoder's negative code
};

using DecodeResults = std::vector<DecodeRequest>;

class ObjectDecoderThread : public Worker {
public:
    static constexpr uint32_t kPollMs = 50;

    // The block cache is the one the requests' memory lies in; it is kept for
    // the owner and never touched by the thread.
    explicit ObjectDecoderThread(SlotCache* blockCache);
    // The owner stops and joins the thread first; a thread still running is
    // stopped and joined here.
    ~ObjectDecoderThread() override;

    // Starts the run loop on its own thread.
    bool StartDecoding();
    // Starts it with the first request queued instead: a map set opened
    // only to be searched or routed, which decodes on its own thread, never
    // pays for a thread (and the process for the cross-processor work a
    // second thread adds to each change of its mappings).
    void StartOnFirstRequest();

    // Asks the thread to stop and wakes it, so that it ends at once rather
    // than at the end of its idle wait; the owner then joins it.
    void RequestStop();

    void Enqueue(const DecodeRequest& request);
    // Decodes the request on the calling thread; a list holding just it.
    static DecodeResults DecodeNow(DecodeRequest request);
    // The finished requests in completion order; empty (without taking the
    // lock) when none is waiting.
    DecodeResults TakeResults();
    // Finished requests that include the one for this memory: a request still
    // queued is taken back and decoded on the calling thread; otherwise the
    // results are polled until it has come. Ask only for memory of a request
    // that was queued and not yet collected.
    DecodeResults WaitFor(const uint8_t* output);

    SlotCache* BlockCache() const { return blockCache_; }
    // Requests queued and not yet taken by the thread.
    size_t PendingCount();

protected:
    // A stop asked for by RequestWorkerStop alone wakes the idle thread too.
    void OnStopRequested() override;

private:
    int RunLoop();

    SlotCache* blockCache_;
    MethodCallback<ObjectDecoderThread> callback_{this, &ObjectDecoderThread::RunLoop};
    CriticalSection lock_;
    Event requestsPending_{false};
    Event resultsReady_{false};
    std::atomic<bool> resultsPosted_{false};  // results_ not empty
    bool startWanted_ = false;  // under lock_
    std::deque<DecodeRequest> requests_;
    DecodeResults results_;
};
