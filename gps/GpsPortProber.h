// Listens to one port at a list of speeds and tells whether a GPS receiver
// speaks there, by byte templates of NMEA sentences. The speeds are tried
// from the last of the list to the first; at each, a few attempts each
// collect up to 326 bytes (or what comes within the attempt time-out) and
// look for a template in them. A speed the port refuses is still tried at
// the port's current rate, and a match there counts as 4800 baud.
//
// Result codes: -3 nothing recognised, -4 an attempt timed out, 0 or more
// the key of the template that matched.
//
// Threads: a prober runs on its own thread (Probe); its owner's stopping
// flag is the only thing it reads of others, between reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gps/NumberedCollection.h"
#include "gps/SentenceTemplate.h"

namespace platform {
class SerialPort;
}

class GpsPortDetector;

inline constexpr int32_t kProbeNothingRecognised = -3;
inline constexpr int32_t kProbeTimedOut = -4;

class GpsPortProber {
public:
    static constexpr int32_t kCapacity = 336;

    // Takes the templates over (deleted with the prober).
    GpsPortProber(NumberedCollection<SentenceTemplate> templates, int32_t readTimeoutMs,
                  int32_t attemptTimeoutMs, int32_t attemptsPerSpeed);
    virtual ~GpsPortProber();
    GpsPortProber(const GpsPortProber&) = delete;
    GpsPortProber& operator=(const GpsPortProber&) = delete;

    // The system's error of the last failed open; 0 in the base.
    virtual int32_t LastError() { return 0; }
    // Empties the results and closes the port.
    void Reset();
    // One read of up to `size` bytes; 0 when nothing came within the read
    // time-out or the port failed.
    virtual int32_t Read(uint8_t* buffer, int32_t size) = 0;
    virtual void Close() = 0;
    virtual bool Open() = 0;
    virtual bool SetRate(int32_t speed) = 0;

    void Configure(const std::string& portName, const std::vector<int32_t>& speeds,
                   int32_t sleepMs);
    // The whole probe; reports to the owner, when there is one, at the end.
    void Probe();
    bool TryRate(int32_t speed, int32_t sleepMs);
    bool ReadAndMatch();

    void SetOwner(GpsPortDetector* owner) { owner_ = owner; }
    void SetReadTimeout(int32_t ms) { readTimeoutMs_ = ms; }
    void SetAttemptTimeout(int32_t ms) { attemptTimeoutMs_ = ms; }

    const std::string& PortName() const { return portName_; }
    int32_t ResultCode() const { return resultCode_; }
    const std::vector<int32_t>& FoundSpeeds() const { return foundSpeeds_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    int32_t SystemError() const { return systemError_; }
    // The error texts joined with "\n".
    std::string JoinedErrors() const;

protected:
    bool Stopping() const;

    std::vector<std::string> errors_;
    int32_t systemError_ = 0;
    int32_t readTimeoutMs_;
    std::string portName_;
    bool rateSet_ = true;
    int32_t attempts_;
    int32_t attemptTimeoutMs_;
    GpsPortDetector* owner_ = nullptr;
    std::vector<int32_t> speeds_;
    std::vector<int32_t> foundSpeeds_;
    NumberedCollection<SentenceTemplate> templates_;
    int32_t resultCode_ = kProbeNothingRecognised;
    uint8_t chunk_[kCapacity + 1] = {};
    uint8_t collected_[kCapacity + 1] = {};
    int32_t currentSpeed_ = 0;
    int32_t sleepMs_ = 0;
};

// A prober over a serial port by its device name.
class SerialPortProber : public GpsPortProber {
public:
    SerialPortProber(NumberedCollection<SentenceTemplate> templates, int32_t readTimeoutMs,
                     int32_t attemptTimeoutMs, int32_t attemptsPerSpeed);
    ~SerialPortProber() override;

    int32_t LastError() override { return lastError_; }
    int32_t Read(uint8_t* buffer, int32_t size) override;
    void Close() override;
    // Opens the port, then waits 1000 ms on the program's clock before it
    // sets the time-out and throws away what is queued.
    bool Open() override;
    // Sets the rate and throws away what was received before; false (and
    // nothing thrown away) when the rate cannot be set.
    bool SetRate(int32_t speed) override;

private:
    std::unique_ptr<platform::SerialPort> port_;
    int32_t lastError_ = 0;
};
