#include "mapdata/ObjectDecoderThread.h"

#include <algorithm>
#include <utility>

#include "mapdata/ObjectContainer.h"

namespace {

int Decode(const DecodeRequest& r) {
    if (r.container == nullptr) return kObjectContainerBadBlock;
    return r.container->DecodeBlock(r.keyLo & 0xFFFFFFu, r.output, r.size);
}

}  // namespace

ObjectDecoderThread::ObjectDecoderThread(SlotCache* blockCache) : blockCache_(blockCache) {}

ObjectDecoderThread::~ObjectDecoderThread() {
    RequestStop();
    Join();
}

void ObjectDecoderThread::RequestStop() { RequestWorkerStop(*this); }

void ObjectDecoderThread::OnStopRequested() {
    ScopedCriticalSection hold(lock_);
    requestsPending_.Set();
}

bool ObjectDecoderThread::StartDecoding() { return Start(&callback_, false); }

void ObjectDecoderThread::StartOnFirstRequest() {
    ScopedCriticalSection hold(lock_);
    startWanted_ = true;
}

void ObjectDecoderThread::Enqueue(const DecodeRequest& request) {
    bool start = false;
    {
        ScopedCriticalSection hold(lock_);
        const bool wasEmpty = requests_.empty();
        requests_.push_back(request);
        if (wasEmpty) requestsPending_.Set();
        start = startWanted_ && !IsStopRequested();
        startWanted_ = startWanted_ && !start;
    }
    // The request is queued and its event set: the new thread takes it
    // first. Should the start fail, WaitFor decodes it on the caller's
    // thread.
    if (start) StartDecoding();
}

DecodeResults ObjectDecoderThread::DecodeNow(DecodeRequest request) {
    request.result = Decode(request);
    return DecodeResults{request};
}

DecodeResults ObjectDecoderThread::TakeResults() {
    DecodeResults taken;
    // Every object fetched asks first: when nothing was posted the answer
    // costs one load instead of a wait on the event.
    if (!resultsPosted_.load(std::memory_order_acquire)) return taken;
    if (!resultsReady_.Wait(0)) return taken;
    ScopedCriticalSection hold(lock_);
    taken.swap(results_);
    resultsPosted_.store(false, std::memory_order_relaxed);
    resultsReady_.Reset();
    return taken;
}

DecodeResults ObjectDecoderThread::WaitFor(const uint8_t* output) {
    bool queued = false;
    DecodeRequest request;
    {
        ScopedCriticalSection hold(lock_);
        auto it = std::find_if(requests_.begin(), requests_.end(),
                               [output](const DecodeRequest& r) { return r.output == output; });
        if (it != requests_.end()) {
            request = *it;
            requests_.erase(it);
            if (requests_.empty()) requestsPending_.Reset();
            queued = true;
        }
    }
    if (queued) return DecodeNow(request);

    DecodeResults all;
    for (;;) {
        DecodeResults some = TakeResults();
        const bool found = std::any_of(some.begin(), some.end(), [output](const DecodeRequest& r) {
            return r.output == output;
        });
        all.insert(all.end(), some.begin(), some.end());
        if (found) return all;
        // A stopped thread finishes what it took before it ends; after that
        // nothing more can come.
        if (IsStopRequested() && !IsRunning()) {
            DecodeResults last = TakeResults();
            all.insert(all.end(), last.begin(), last.end());
            return all;
        }
        SleepMs(kPollMs);
    }
}

size_t ObjectDecoderThread::PendingCount() {
    ScopedCriticalSection hold(lock_);
    return requests_.size();
}

int ObjectDecoderThread::RunLoop() {
    while (!IsStopRequested()) {
        // A stop request sets the event too: nothing else needs a look.
        requestsPending_.WaitForever();
        DecodeRequest request;
        {
            ScopedCriticalSection hold(lock_);
            if (requests_.empty()) {
                // Taken back by WaitFor between the wake-up and the lock.
                requestsPending_.Reset();
                continue;
            }
            request = requests_.front();
            requests_.pop_front();
            if (requests_.empty()) requestsPending_.Reset();
        }
        request.result = Decode(request);
        {
            ScopedCriticalSection hold(lock_);
            const bool wasEmpty = results_.empty();
            results_.push_back(request);
            resultsPosted_.store(true, std::memory_order_release);
            if (wasEmpty) resultsReady_.Set();
        }
    }
    return 0;
}
