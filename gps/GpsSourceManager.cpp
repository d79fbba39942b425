/*
 * Carries each chunk of bytes from a source to stored results: OnData lets the active source
 * through, the splitter cuts sentences, the current parser fills the collector, and what was
 * collected decides whether a fix or a satellite list is stored. Two watches run around the
 * parsing, one for silence and one for bytes without a position; both end in a cleared fix and
 * data state 2. Parsing runs under the processing lock, which the same thread may enter again,
 * while results are kept under small locks of their own. A source started with a thread must be
 * stopped before its next start.
 */
#include "gps/GpsSourceManager.h"

#include <cstdlib>
#include <set>

#include "base/Thread.h"
#include "gps/SentenceParser.h"
#include "gps/SentenceSplitter.h"
#include "platform/clock.h"

namespace {

// GSA and VTG hand the parser's last fix on again with their own values:
// they are no news of where the receiver is. Every other fix sentence is.
bool CarriesPosition(const std::string& sentence) {
    // Sentences too short for a type, or without the '$', count as bringing a position.
    if (sentence.size() < 6 || sentence[0] != '$') return true;
    // In "$GPGSA,..." the characters at 3 to 5 are "GSA"; the two before them name the talker and
    // do not matter.
    const std::string_view type(sentence.data() + 3, 3);
    return type != "GSA" && type != "VTG";
}

}  // namespace

// The locks are made from the parameter, not from factory_, which is declared after them and so is
// not yet set when they are initialised.
GpsSourceManager::GpsSourceManager(GpsComponentFactory* factory, bool ownsFactory,
                                   int32_t readTimeoutMs)
    : processingLock_(factory->CreateLock()),
      activeLock_(factory->CreateLock()),
      satelliteLock_(factory->CreateLock()),
      callbackLock_(factory->CreateLock()),
      thresholdLock_(factory->CreateLock()),
      dataStateLock_(factory->CreateLock()),
      reportLock_(factory->CreateLock()),
      fixLock_(factory->CreateLock()),
      suppressLock_(factory->CreateLock()),
      readTimeoutMs_(readTimeoutMs),
      factory_(factory),
      ownsFactory_(ownsFactory),
      satellites_(kSatelliteSlots) {
    sources_ = factory_->CreateSources();
    for (const auto& [id, source] : sources_) entries_.push_back(Entry{id, nullptr, source, false});
    splitter_ = factory_->CreateSplitter();
    parsers_ = factory_->CreateParsers();
    // Only the parser is chosen here; the splitter keeps the terminator and length it was created
    // with until SelectParser is called.
    parser_ = parsers_.Find(0);
    // Must come after the splitter is created, because it clears the splitter's remainder.
    SetActiveSource(0);
}

GpsSourceManager::~GpsSourceManager() {
    std::vector<int32_t> ids;
    {
        // The ids are copied first because StopSource has to wait for a reader without this lock;
        // holding it across the loop would block a reader that asks IsStopRequested.
        ScopedCriticalSection hold(*processingLock_);
        for (const Entry& entry : entries_) ids.push_back(entry.id);
    }
    for (int32_t id : ids) StopSource(id);
    sources_.DeleteAll();
    delete splitter_;
    parsers_.DeleteAll();
    // The factory goes last: StopSource still needs it to delete the threads.
    if (ownsFactory_) delete factory_;
}

GpsSourceManager::Entry* GpsSourceManager::FindEntry(int32_t id) {
    for (Entry& entry : entries_) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

void GpsSourceManager::SetEventCallback(GpsEventCallback callback, void* context) {
    // Notify calls the callback under this same lock, so once this returns no call with the old
    // context is still running.
    ScopedCriticalSection hold(*callbackLock_);
    callback_ = callback;
    context_ = context;
}

void GpsSourceManager::SetNmeaLogger(NmeaSentenceLogger* logger) {
    ScopedCriticalSection hold(*callbackLock_);
    logger_ = logger;
}

void GpsSourceManager::SetActiveSource(int32_t id) {
    // Held across both steps, so that no chunk is parsed between the change of id and the
    // clearing.
    ScopedCriticalSection hold(*processingLock_);
    {
        ScopedCriticalSection active(*activeLock_);
        activeId_ = id;
    }
    splitter_->ClearPending();
}

int32_t GpsSourceManager::GetActiveSource() {
    ScopedCriticalSection hold(*activeLock_);
    return activeId_;
}

void GpsSourceManager::SelectParser(int32_t id) {
    ScopedCriticalSection hold(*processingLock_);
    parser_ = parsers_.Find(id);
    // The splitter keeps its settings here, and DeliverSentence drops the sentences until a known
    // parser is selected.
    if (parser_ == nullptr) return;
    splitter_->SetTerminator(parser_->GetTerminator());
    splitter_->SetMaxLength(parser_->GetMaxLength());
}

bool GpsSourceManager::StartSource(int32_t id, const std::string& name, int32_t speed,
                                   bool withThread) {
    processingLock_->Enter();
    Entry* entry = FindEntry(id);
    if (entry == nullptr || entry->source == nullptr) {
        processingLock_->Leave();
        lastFailure_ = Failure::OpenFailed;
        return false;
    }
    // A thread whose source ended by itself still counts as running, since only StopSource clears
    // this pointer.
    if (entry->thread != nullptr) {
        processingLock_->Leave();
        errors_.push_back("Port jest juz otwarty");
        lastFailure_ = Failure::AlreadyRunning;
        return false;
    }
    processingLock_->Leave();
    // No thread exists at this point, so this only clears the parser's data and the latest fix
    // left from an earlier run.
    StopSource(id);
    processingLock_->Enter();
    entry = FindEntry(id);
    GpsSource* source = entry->source;
    source->SetSink(this, id);
    source->SetReadTimeout(readTimeoutMs_);
    if (!source->Open(name, speed)) {
        errors_.insert(errors_.end(), source->Errors().begin(), source->Errors().end());
        lastFailure_ = Failure::OpenFailed;
        processingLock_->Leave();
        return false;
    }
    noDataSince_ = 0;
    noDataRunning_ = false;
    // Gives the new source the full waiting time before missing positions count as a loss.
    lastFixSentenceMs_ = GetTickCountMs();
    processingLock_->Leave();
    // Set before the thread starts, so that it cannot overwrite a state the reader has already
    // reported.
    SetDataState(1);
    if (!withThread) return true;

    ScopedCriticalSection hold(*processingLock_);
    entry = FindEntry(id);
    entry->thread = factory_->CreateThread();
    // The thread does not own the source: sources_ keeps it, so it can be opened again after a
    // stop.
    if (entry->thread->Start(new GpsReadThread(source, false), true)) return true;
    errors_.push_back("Blad startu watku odczytu");
    lastFailure_ = Failure::ThreadFailed;
    return false;
}

int32_t GpsSourceManager::StopSource(int32_t id) {
    processingLock_->Enter();
    Entry* entry = FindEntry(id);
    if (entry == nullptr || entry->thread == nullptr) {
        processingLock_->Leave();
        ClearFix();
        return 1;
    }
    entry->stopRequested = true;
    Thread* thread = entry->thread;
    processingLock_->Leave();
    // Waits for the reader, which needs the processing lock to see the request; that is why the
    // lock was left above.
    factory_->DeleteThread(thread);
    ScopedCriticalSection hold(*processingLock_);
    entry = FindEntry(id);
    entry->thread = nullptr;
    // Without this reset the next reading loop would be told to stop at its first question.
    entry->stopRequested = false;
    return 1;
}

bool GpsSourceManager::IsStopRequested(int32_t id) {
    ScopedCriticalSection hold(*processingLock_);
    const Entry* entry = FindEntry(id);
    const bool requested = entry != nullptr && entry->stopRequested;
    // The reader clears the fix as it learns of the stop, which is why StopSource does not do so
    // when there was a thread.
    if (requested) ClearFix();
    return requested;
}

void GpsSourceManager::OnData(int32_t id, const uint8_t* bytes, int32_t count) {
    if (id != GetActiveSource()) return;
    ScopedCriticalSection hold(*processingLock_);
    ProcessBytes(bytes, count);
}

void GpsSourceManager::OnSourceEnd(int32_t id) {
    if (id == GetActiveSource()) Notify(GpsEventType::SourceState, 0);
}

bool GpsSourceManager::PullActiveSource() {
    {
        ScopedCriticalSection hold(*suppressLock_);
        eventsSuppressed_ = true;
    }
    bool read = false;
    {
        ScopedCriticalSection hold(*processingLock_);
        const Entry* entry = FindEntry(GetActiveSource());
        // The read comes back through OnData on this thread and enters the processing lock a
        // second time.
        if (entry != nullptr && entry->source != nullptr) read = entry->source->ReadOnce();
        ScopedCriticalSection suppress(*suppressLock_);
        eventsSuppressed_ = false;
    }
    return read;
}

void GpsSourceManager::ProcessBytes(const uint8_t* bytes, int32_t count) {
    // The silence watch runs before parsing and the fix watch after it, so that a position in this
    // very chunk is counted before its absence is judged.
    WatchData(count);
    const bool ok = splitter_->Process(sentences_, bytes, count);
    for (const std::string& sentence : sentences_) DeliverSentence(sentence);
    if (!ok) Notify(GpsEventType::Overflow, 0);
    WatchFixes(count);
}

void GpsSourceManager::DeliverSentence(const std::string& sentence) {
    if (parser_ == nullptr) return;
    parser_->Parse(sentence);
    switch (parser_->Status()) {
        case ParseStatus::Empty:
        case ParseStatus::Partial:
        case ParseStatus::Unknown:
            break;
        case ParseStatus::Complete:
            parser_->Accept(collector_);
            Deliver(sentence);
            break;
        default:
            // The parser's messages name the fault; no reader shows them.
            Notify(GpsEventType::Fix, -1);
            break;
    }
}

void GpsSourceManager::Deliver(const std::string& sentence) {
    {
        // The scope ends before anything is stored or reported, so the callback lock is not held
        // when Notify takes it.
        ScopedCriticalSection hold(*callbackLock_);
        if (logger_ != nullptr) logger_->OnSentence(sentence);
    }
    switch (collector_.Collected()) {
        case GpsDataCollector::Kind::Fix:
        case GpsDataCollector::Kind::FixAndUsed:
            // The time is taken even when the jump filter then drops the fix: the receiver is
            // still giving positions.
            if (CarriesPosition(sentence)) lastFixSentenceMs_ = GetTickCountMs();
            StoreFix();
            Notify(GpsEventType::Fix, 0);
            break;
        case GpsDataCollector::Kind::Satellites:
            StoreSatellites();
            break;
        case GpsDataCollector::Kind::Nothing:
            break;
    }
}

void GpsSourceManager::StoreFix() {
    int32_t threshold = 0;
    {
        ScopedCriticalSection hold(*thresholdLock_);
        threshold = jumpThreshold_;
    }
    const GpsFix& fix = collector_.Fix();
    ScopedCriticalSection hold(*fixLock_);
    if (threshold != 0 && latestFix_.longitude != kGpsUnknown &&
        latestFix_.latitude != kGpsUnknown) {
        // The jump is the sum of both differences, in 64 bits so that it cannot overflow. With a
        // threshold of 1000, a move of 700 in latitude and 400 in longitude gives 1100 and is a
        // jump. A fix below the threshold sets the count back to 0.
        const int64_t d = std::llabs(int64_t{fix.latitude} - latestFix_.latitude) +
                          std::llabs(int64_t{fix.longitude} - latestFix_.longitude);
        if (d >= threshold) {
            // Three jumps in a row are dropped; the fourth is believed.
            if (++jumpCount_ <= kJumpLimit) return;
        }
    }
    latestFix_ = fix;
    jumpCount_ = 0;
}

void GpsSourceManager::StoreSatellites() {
    const std::vector<SatelliteKey>& usedList = collector_.UsedSatellites();
    const std::set<SatelliteKey> used(usedList.begin(), usedList.end());
    const std::vector<SatelliteInView>& inView = collector_.Satellites();
    {
        ScopedCriticalSection hold(*satelliteLock_);
        satellites_ = inView;
        // Number and system must both match, so an equal number in another system stays unmarked,
        // while repeated records of one satellite are all marked.
        for (SatelliteInView& satellite : satellites_)
            satellite.used = used.count({satellite.system, satellite.prn}) != 0 ? 1 : 0;
        // Cuts a longer list and fills a shorter one with default records, so there are always 100
        // slots.
        satellites_.resize(kSatelliteSlots);
    }
    Notify(GpsEventType::Satellites, static_cast<int32_t>(inView.size()));
}

void GpsSourceManager::WatchData(int32_t count) {
    // The unsigned difference stays right when the tick counter wraps. With the first empty read
    // at 1000, one at 10999 is still in time (9999) and one at 11000 reports the loss; state 2
    // then keeps it from being reported again.
    const uint32_t now = GetTickCountMs();
    if (count == 0) {
        if (!noDataRunning_) {
            noDataRunning_ = true;
            noDataSince_ = now;
        } else if (now - noDataSince_ > kNoDataMs && DataState() != 2) {
            ClearFix();
            SetDataState(2);
            Notify(GpsEventType::SourceState, 2);
        }
        return;
    }
    if (noDataRunning_) {
        SetDataState(1);
        Notify(GpsEventType::SourceState, 1);
        noDataRunning_ = false;
        // After a silence the watch for a new fix starts afresh.
        lastFixSentenceMs_ = now;
    }
}

void GpsSourceManager::WatchFixes(int32_t count) {
    // Bytes that bring no position (a receiver at another speed than the
    // port's, noise on the line, lines that never end, sentences without a
    // position) keep the no-data watch quiet and would leave the last fix
    // standing as if it were live. Once they have gone on as long as
    // silence may, with a fix still held, they count as silence: the fix is
    // cleared and the loss reported once.
    if (count <= 0 || DataState() == 2) return;
    if (GetTickCountMs() - lastFixSentenceMs_ <= kNoDataMs) return;
    {
        ScopedCriticalSection hold(*fixLock_);
        // Without a valid fix there is nothing to lose, so a receiver still searching is not
        // reported.
        if (latestFix_.fixQuality <= 0) return;
    }
    ClearFix();
    SetDataState(2);
    Notify(GpsEventType::SourceState, 2);
}

void GpsSourceManager::ClearFix() {
    ScopedCriticalSection hold(*processingLock_);
    // The parser's data must go too, or the next GSA or VTG would hand the old position on again.
    if (parser_ != nullptr) parser_->ClearData();
    ScopedCriticalSection fix(*fixLock_);
    latestFix_ = GpsFix{};
}

void GpsSourceManager::SetDataState(int32_t state) {
    ScopedCriticalSection hold(*dataStateLock_);
    dataState_ = state;
}

int32_t GpsSourceManager::DataState() {
    ScopedCriticalSection hold(*dataStateLock_);
    return dataState_;
}

void GpsSourceManager::CopyLatestFix(GpsFix& out) {
    ScopedCriticalSection hold(*fixLock_);
    out = latestFix_;
}

bool GpsSourceManager::GetSatellite(SatelliteInView& out, int32_t index) {
    ScopedCriticalSection hold(*satelliteLock_);
    if (index < 0 || index >= static_cast<int32_t>(satellites_.size())) return false;
    out = satellites_[static_cast<size_t>(index)];
    return true;
}

void GpsSourceManager::SetJumpThreshold(int32_t threshold) {
    ScopedCriticalSection hold(*thresholdLock_);
    jumpThreshold_ = threshold;
}

void GpsSourceManager::SetSatelliteReports(bool enabled) {
    ScopedCriticalSection hold(*reportLock_);
    satelliteReports_ = enabled;
}

void GpsSourceManager::Notify(GpsEventType type, int32_t value) {
    {
        // Left before the callback lock is taken, so the two are never nested here.
        ScopedCriticalSection hold(*suppressLock_);
        if (eventsSuppressed_) return;
    }
    ScopedCriticalSection hold(*callbackLock_);
    if (callback_ != nullptr) callback_(type, value, context_);
}
