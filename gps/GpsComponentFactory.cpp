/*
 * Creates the parts of a GPS pipeline as plain new objects that the caller then owns. The
 * collections are put together from the virtual single-part methods, so a factory that overrides
 * one of those also changes what CreateTemplates, CreateParsers and CreateProber deliver. Sources
 * are left to the two derived factories.
 */
#include "gps/GpsComponentFactory.h"

#include "gps/CaretSentenceParser.h"
#include "gps/FramedNmeaParser.h"
#include "gps/FramedNmeaRecogniser.h"
#include "gps/GpsPortProber.h"
#include "gps/GpsSource.h"
#include "gps/NmeaParser.h"
#include "gps/PolygonReader.h"
#include "gps/SentenceSplitter.h"
#include "gps/SentenceTemplate.h"

CriticalSection* GpsComponentFactory::CreateLock() { return new CriticalSection; }
SentenceSplitter* GpsComponentFactory::CreateSplitter() { return new SentenceSplitter; }
SentenceParser* GpsComponentFactory::CreateNmeaParser() { return new NmeaParser; }
SentenceParser* GpsComponentFactory::CreateFramedParser() { return new FramedNmeaParser; }
SentenceParser* GpsComponentFactory::CreateCaretParser() { return new CaretSentenceParser; }
Thread* GpsComponentFactory::CreateThread() { return new Thread; }

// The join has to come before the delete, or the thread could still be running on a destroyed
// object. A thread that does not end blocks the caller here.
void GpsComponentFactory::DeleteThread(Thread* thread) {
    if (thread == nullptr) return;
    thread->SetDefaultJoinTimeout(0);
    thread->Join(0);
    delete thread;
}

GpsPortProber* GpsComponentFactory::CreateProber() {
    return new SerialPortProber(CreateTemplates(), 2000, 2000, 2);
}

SentenceTemplate* GpsComponentFactory::CreateNmeaTemplate() { return new NmeaStartTemplate; }
SentenceTemplate* GpsComponentFactory::CreateFramedTemplate() { return new FramedNmeaRecogniser; }

NumberedCollection<SentenceTemplate> GpsComponentFactory::CreateTemplates() {
    NumberedCollection<SentenceTemplate> templates;
    // The order of the Add calls sets the numbers the parts are known by, so a new template
    // belongs at the end.
    templates.Add(CreateFramedTemplate());
    templates.Add(CreateNmeaTemplate());
    return templates;
}

NumberedCollection<SentenceParser> GpsComponentFactory::CreateParsers() {
    NumberedCollection<SentenceParser> parsers;
    parsers.Add(CreateNmeaParser());
    parsers.Add(CreateFramedParser());
    parsers.Add(CreateCaretParser());
    return parsers;
}

NumberedCollection<GpsSource> GpsReceiverFactory::CreateSources() {
    NumberedCollection<GpsSource> sources;
    sources.Add(new GpsSerialSource);
    auto* file = new GpsFileSource;
    file->SetPeriod(200);
    sources.Add(file);
    auto* route = new PolygonReader;
    // A delay of 0 becomes 200 ms, while 50 stays 50.
    route->SetPeriod(delayMs_ < 1 ? 200 : delayMs_);
    // The feed is handed over as it is now; a later SetPointSource changes only the factory's
    // pointer, not a source already created.
    route->SetPointSource(feed_, step_ < 1 ? 250 : step_);
    sources.Add(route);
    return sources;
}

NumberedCollection<GpsSource> GpsDetectionFactory::CreateSources() {
    NumberedCollection<GpsSource> sources;
    sources.Add(new GpsSerialSource);
    return sources;
}
