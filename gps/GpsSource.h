// Byte sources of the GPS pipeline: a source delivers chunks of at most 230
// bytes to its sink (the source manager), either from a reading thread that
// runs RunReadLoop or one chunk at a time through ReadOnce. A file source
// ends at the first short read; a serial source reads on through empty reads
// and ends only when the port fails or vanishes.
//
// Threads: a source belongs to the thread that opened it until its reading
// thread starts; from then on only that thread touches it (reads, close),
// and the owner touches it again only after joining the thread. The sink's
// methods are called on the reading thread and must be safe there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Callback.h"
#include "base/File.h"

namespace platform {
class SerialPort;
}

// What a source hands its data to.
class GpsSourceSink {
public:
    virtual ~GpsSourceSink() = default;
    // Whether the owner wants source `id` to stop; asked before every read
    // and while a read waits.
    virtual bool IsStopRequested(int32_t id) = 0;
    // A chunk of `count` bytes (0 after an empty read); bytes[count] is 0.
    virtual void OnData(int32_t id, const uint8_t* bytes, int32_t count) = 0;
    // The source ended by itself (end of file, failed read).
    virtual void OnSourceEnd(int32_t id) = 0;
};

class GpsSource {
public:
    static constexpr int32_t kBufferSize = 230;

    GpsSource() = default;
    GpsSource(const GpsSource&) = delete;
    GpsSource& operator=(const GpsSource&) = delete;
    virtual ~GpsSource() = default;

    // Records the name and speed, clears the errors and the stopped flag,
    // then opens (DoOpen). False when the open failed; Errors() says why.
    bool Open(const std::string& name, int32_t speed);
    // Paces the reading loop to one read per `ms` (0: unpaced).
    void SetPeriod(int32_t ms);
    // One read handed to the sink. False (and no read) once stopped.
    bool ReadOnce();
    // The reading loop: reads and hands over until stopped or the sink asks
    // for a stop; see the .cpp for the order of events.
    void RunReadLoop();

    // Bytes placed in the buffer (0: none; a failure sets the stopped flag).
    virtual int32_t Read() = 0;
    virtual bool Close() = 0;

    void SetSink(GpsSourceSink* sink, int32_t id) {
        sink_ = sink;
        id_ = id;
    }
    void SetReadTimeout(int32_t ms) { readTimeoutMs_ = ms; }
    int32_t ReadTimeout() const { return readTimeoutMs_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    int32_t LastSystemError() const { return lastSystemError_; }
    const std::string& Name() const { return name_; }
    int32_t Speed() const { return speed_; }
    bool IsStopped() const { return stopped_; }
    int32_t Period() const { return period_; }

protected:
    virtual void AfterRead(int32_t /*count*/) {}
    virtual bool DoOpen() { return true; }

    std::vector<std::string> errors_;
    int32_t lastSystemError_ = 0;
    int32_t readTimeoutMs_ = 2000;
    // One byte more than a full read, for the terminating zero.
    uint8_t buffer_[kBufferSize + 1] = {};
    std::string name_;
    int32_t speed_ = 0;
    bool stopped_ = false;
    GpsSourceSink* sink_ = nullptr;
    int32_t id_ = -1;
    int32_t period_ = 0;
    uint32_t lastReadTick_ = 0;
};

// A recorded NMEA log read in 230-byte chunks; a short read is its end.
class GpsFileSource : public GpsSource {
public:
    int32_t Read() override;
    bool Close() override;

protected:
    void AfterRead(int32_t count) override;
    bool DoOpen() override;

private:
    File file_;
};

// A serial port by its device name ("COM3:"), at the source's speed and
// read time-out. A rate or time-out the port refuses is recorded as an
// error and the port is read with its previous settings.
class GpsSerialSource : public GpsSource {
public:
    GpsSerialSource();
    ~GpsSerialSource() override;
    int32_t Read() override;
    bool Close() override;

protected:
    bool DoOpen() override;

private:
    std::unique_ptr<platform::SerialPort> port_;
};

// The serial settings: the line format at `rate`; the checked form refuses a
// rate outside AllowedBaudRates without touching the port.
bool SetSerialRate(platform::SerialPort& port, int32_t rate);
bool SetSerialRateChecked(platform::SerialPort& port, int32_t rate);
bool SetSerialTimeouts(platform::SerialPort& port, int32_t ms);
bool PurgeSerial(platform::SerialPort& port);

// What a reading thread runs: the source's reading loop. Deletes the source
// with itself only when it owns it.
class GpsReadThread : public Callback {
public:
    GpsReadThread(GpsSource* source, bool ownsSource) : source_(source), owns_(ownsSource) {}
    ~GpsReadThread() override;
    GpsReadThread(const GpsReadThread&) = delete;
    GpsReadThread& operator=(const GpsReadThread&) = delete;
    int Invoke() override;

private:
    GpsSource* source_;
    bool owns_;
};
