// The GPS pipeline of one receiver: owns the sources (by id), keeps one of
// them active, cuts the active source's bytes into sentences, parses them
// with the parser chosen for that source, filters position jumps, and keeps
// the latest fix and the satellite list. What happens is reported through
// an event callback: (Fix, 0) a fix stored or dropped by the jump filter,
// (Fix, -1) a rejected sentence, (Satellites, n) a satellite list of n,
// (SourceState, 0/1/2) the active source ended / data again / no data for
// ten seconds (or, while a fix is held, ten seconds of bytes without a
// position), (Overflow, 0) an over-long remainder thrown away.
//
// Threads: starting, stopping, selecting and pulling are for the owner's
// thread (the UI thread). Each running source has its own reading thread,
// which calls the sink methods; the event callback and the sentence logger
// run on that thread, under the callback lock, so they must only queue what
// they get and never call back into the manager. Locks, in the order they
// may be nested: processing (source table, splitter, parsers, collector,
// no-data timer, all parsing; recursive), then briefly one of active id,
// latest fix, satellites, data state, suppression, jump threshold,
// satellite reports, callback. StopSource waits for the reading thread
// without holding the processing lock; the reader looks at the stop request
// at least every 100 ms while it waits for bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/CriticalSection.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsDataCollector.h"
#include "gps/GpsSource.h"
#include "gps/NmeaParser.h"
#include "mapscreen/GpsFix.h"

class SentenceParser;
class SentenceSplitter;
class Thread;

// Receives every complete sentence of the active source (the NMEA log).
class NmeaSentenceLogger {
public:
    virtual ~NmeaSentenceLogger() = default;
    virtual void OnSentence(std::string_view sentence) = 0;
};

using GpsEventCallback = void (*)(GpsEventType type, int32_t value, void* context);

class GpsSourceManager : public GpsSourceSink {
public:
    // Twice what the receiver's table holds: a receiver of several systems
    // reports more than 32 satellites, and one that sends each signal in a
    // sequence of its own names a satellite once per signal, so that the
    // table's 50 satellites may take many more records.
    static constexpr int32_t kSatelliteSlots = 100;

    // Why the last StartSource failed.
    enum class Failure : int32_t { None = 0, OpenFailed = 1, ThreadFailed = 2, AlreadyRunning = 3 };

    // Builds the pipeline from the factory (deleted with the manager when
    // owned). Source 0 is active, parser 0 (NMEA) current.
    GpsSourceManager(GpsComponentFactory* factory, bool ownsFactory, int32_t readTimeoutMs);
    // Stops every source, then deletes what it created.
    ~GpsSourceManager() override;
    GpsSourceManager(const GpsSourceManager&) = delete;
    GpsSourceManager& operator=(const GpsSourceManager&) = delete;

    void SetEventCallback(GpsEventCallback callback, void* context);
    void SetNmeaLogger(NmeaSentenceLogger* logger);
    // Only the active source's bytes are processed; switching drops the
    // splitter's remainder.
    void SetActiveSource(int32_t id);
    int32_t GetActiveSource();
    // Parser 0 NMEA, 1 framed, 2 caret: sets the splitter's terminator and
    // maximum length to the parser's; an unknown id leaves no parser.
    void SelectParser(int32_t id);

    // Opens source `id` and, with a thread, starts its reading loop. False
    // with LastFailure() and Errors() telling why (a source whose thread
    // still runs: "Port jest juz otwarty").
    bool StartSource(int32_t id, const std::string& name, int32_t speed, bool withThread);
    // Ends the source's reading thread and waits for it (the loop closes
    // the source); without a thread it only clears the latest fix. 1.
    int32_t StopSource(int32_t id);
    // One read of the active source on this thread, its events suppressed.
    // False when that source is stopped (or absent).
    bool PullActiveSource();

    void CopyLatestFix(GpsFix& out);
    // False when index is outside the 32 slots.
    bool GetSatellite(SatelliteInView& out, int32_t index);
    // 0 switches the jump filter off.
    void SetJumpThreshold(int32_t threshold);
    void SetSatelliteReports(bool enabled);
    // 0 before the first start, 1 data flows, 2 no data for ten seconds.
    int32_t DataState();
    Failure LastFailure() const { return lastFailure_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    // The source with that id, or null (for the owner and tests).
    GpsSource* Source(int32_t id) const { return sources_.Find(id); }

    // Sink of the sources (their reading threads, or PullActiveSource).
    bool IsStopRequested(int32_t id) override;
    void OnData(int32_t id, const uint8_t* bytes, int32_t count) override;
    void OnSourceEnd(int32_t id) override;

private:
    struct Entry {
        int32_t id = 0;
        Thread* thread = nullptr;
        GpsSource* source = nullptr;
        bool stopRequested = false;
    };

    Entry* FindEntry(int32_t id);
    void ProcessBytes(const uint8_t* bytes, int32_t count);
    void DeliverSentence(const std::string& sentence);
    void Deliver(const std::string& sentence);
    void StoreFix();
    void StoreSatellites();
    void WatchData(int32_t count);
    void WatchFixes(int32_t count);
    void ClearFix();
    void SetDataState(int32_t state);
    void Notify(GpsEventType type, int32_t value);

    std::unique_ptr<CriticalSection> processingLock_;
    std::unique_ptr<CriticalSection> activeLock_;
    std::unique_ptr<CriticalSection> satelliteLock_;
    std::unique_ptr<CriticalSection> callbackLock_;
    std::unique_ptr<CriticalSection> thresholdLock_;
    std::unique_ptr<CriticalSection> dataStateLock_;
    std::unique_ptr<CriticalSection> reportLock_;
    std::unique_ptr<CriticalSection> fixLock_;
    std::unique_ptr<CriticalSection> suppressLock_;

    // Owner's thread only.
    std::vector<std::string> errors_;
    Failure lastFailure_ = Failure::None;
    const int32_t readTimeoutMs_;
    GpsComponentFactory* factory_;
    const bool ownsFactory_;

    // Callback lock.
    NmeaSentenceLogger* logger_ = nullptr;
    GpsEventCallback callback_ = nullptr;
    void* context_ = nullptr;

    // Processing lock.
    std::vector<Entry> entries_;
    NumberedCollection<GpsSource> sources_;
    SentenceSplitter* splitter_ = nullptr;
    NumberedCollection<SentenceParser> parsers_;
    SentenceParser* parser_ = nullptr;
    GpsDataCollector collector_;
    std::vector<std::string> sentences_;
    uint32_t noDataSince_ = 0;
    bool noDataRunning_ = false;
    // When the last fix sentence of a kind that gives the position (not GSA
    // or VTG) came, or the source started, or bytes came after a silence.
    uint32_t lastFixSentenceMs_ = 0;
    // Longer than this without bytes, or with bytes but none of those fix
    // sentences while a fix is held, counts as no data.
    static constexpr uint32_t kNoDataMs = 9999;
    int32_t jumpCount_ = 0;
    static constexpr int32_t kJumpLimit = 3;

    int32_t activeId_ = 0;                     // active lock
    std::vector<SatelliteInView> satellites_;  // satellite lock
    int32_t jumpThreshold_ = 0;                // threshold lock
    int32_t dataState_ = 0;                    // data-state lock
    bool satelliteReports_ = true;             // report lock
    GpsFix latestFix_;                         // fix lock
    bool eventsSuppressed_ = false;            // suppression lock
};
