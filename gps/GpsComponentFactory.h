// Assembles a GPS pipeline: the sources, locks, splitter, parsers, threads
// and recognisers that the source manager and the port search use. The two
// factories differ only in their sources: the receiver's has the serial
// port (0), a file (1) and the simulated route (2); the port search's has
// only the serial port.
//
// Threads: a factory is used on the thread that owns its pipeline (the UI
// thread); what it creates carries its own rules.
#pragma once

#include <cstdint>

#include "base/CriticalSection.h"
#include "base/Thread.h"
#include "gps/NumberedCollection.h"

class GpsPortProber;
class GpsSource;
class SentenceParser;
class SentenceSplitter;
class SentenceTemplate;
class RoutePointFeed;

class GpsComponentFactory {
public:
    GpsComponentFactory() = default;
    GpsComponentFactory(const GpsComponentFactory&) = delete;
    GpsComponentFactory& operator=(const GpsComponentFactory&) = delete;
    virtual ~GpsComponentFactory() = default;

    // New sources keyed by source id; the caller deletes them (DeleteAll).
    virtual NumberedCollection<GpsSource> CreateSources() = 0;
    virtual CriticalSection* CreateLock();
    virtual SentenceSplitter* CreateSplitter();
    virtual SentenceParser* CreateNmeaParser();
    virtual SentenceParser* CreateFramedParser();
    virtual SentenceParser* CreateCaretParser();
    virtual Thread* CreateThread();
    // Waits without limit for the thread to end, then deletes it.
    virtual void DeleteThread(Thread* thread);
    // A serial prober over CreateTemplates: 2000 ms read and attempt
    // time-outs, 2 attempts per speed.
    virtual GpsPortProber* CreateProber();
    virtual SentenceTemplate* CreateNmeaTemplate();
    virtual SentenceTemplate* CreateFramedTemplate();
    // {0: framed recogniser, 1: NMEA start}.
    NumberedCollection<SentenceTemplate> CreateTemplates();
    // {0: NMEA, 1: framed, 2: caret}.
    NumberedCollection<SentenceParser> CreateParsers();
    // The route the simulated source walks; the base keeps none.
    virtual void SetPointSource(RoutePointFeed* /*feed*/) {}
};

class GpsReceiverFactory : public GpsComponentFactory {
public:
    // The simulation's step (millionths of a degree) and delay between
    // reads (ms), from the extrapolation settings.
    GpsReceiverFactory(int32_t step, int32_t delayMs) : step_(step), delayMs_(delayMs) {}
    // 0 serial port; 1 file paced at 200 ms; 2 the simulated route paced at
    // the delay (200 when below 1), stepping the step (250 when below 1).
    // The point source must be set first.
    NumberedCollection<GpsSource> CreateSources() override;
    void SetPointSource(RoutePointFeed* feed) override { feed_ = feed; }

private:
    RoutePointFeed* feed_ = nullptr;
    int32_t step_;
    int32_t delayMs_;
};

class GpsDetectionFactory : public GpsComponentFactory {
public:
    // 0 serial port.
    NumberedCollection<GpsSource> CreateSources() override;
};
