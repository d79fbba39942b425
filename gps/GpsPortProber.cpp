#include "gps/GpsPortProber.h"

#include <algorithm>
#include <cstring>

#include "gps/GpsPortSearch.h"
#include "gps/GpsSource.h"
#include "platform/clock.h"
#include "platform/serial.h"

GpsPortProber::GpsPortProber(NumberedCollection<SentenceTemplate> templates, int32_t readTimeoutMs,
                             int32_t attemptTimeoutMs, int32_t attemptsPerSpeed)
    : readTimeoutMs_(readTimeoutMs),
      attempts_(attemptsPerSpeed),
      attemptTimeoutMs_(attemptTimeoutMs),
      templates_(std::move(templates)) {}

GpsPortProber::~GpsPortProber() { templates_.DeleteAll(); }

std::string GpsPortProber::JoinedErrors() const {
    std::string joined;
    for (const std::string& e : errors_) {
        if (!joined.empty()) joined += "\n";
        joined += e;
    }
    return joined;
}

bool GpsPortProber::Stopping() const { return owner_ != nullptr && owner_->IsStopping(); }

void GpsPortProber::Reset() {
    foundSpeeds_.clear();
    errors_.clear();
    systemError_ = 0;
    Close();
    rateSet_ = true;
    resultCode_ = kProbeNothingRecognised;
}

void GpsPortProber::Configure(const std::string& portName, const std::vector<int32_t>& speeds,
                              int32_t sleepMs) {
    portName_ = portName;
    speeds_ = speeds;
    sleepMs_ = sleepMs;
}

void GpsPortProber::Probe() {
    Reset();
    if (!Stopping()) {
        if (!Open()) {
            errors_.push_back("Blad otwarcia portu " + portName_);
            systemError_ = LastError();
        } else if (Stopping()) {
            Close();
        } else {
            for (auto it = speeds_.rbegin(); it != speeds_.rend(); ++it) {
                if (Stopping()) break;
                TryRate(*it, sleepMs_);
                if (resultCode_ != kProbeNothingRecognised) break;
            }
            Close();
        }
    }
    if (owner_ != nullptr) owner_->OnProbeDone(this, resultCode_, portName_, foundSpeeds_);
}

bool GpsPortProber::TryRate(int32_t speed, int32_t sleepMs) {
    currentSpeed_ = speed;
    rateSet_ = SetRate(speed);
    bool r = false;
    for (int32_t i = 0; i < attempts_ && !r; ++i) {
        if (sleepMs > 0) platform::CurrentClock().Sleep(uint32_t(sleepMs));
        r = ReadAndMatch();
    }
    // A port whose rate cannot be set (a driver's virtual port) counts as
    // running at 4800.
    if (r) foundSpeeds_.push_back(rateSet_ ? speed : 4800);
    return r;
}

bool GpsPortProber::ReadAndMatch() {
    int32_t remaining = kCapacity;
    int32_t collected = 0;
    const uint32_t start = GetTickCountMs();
    bool aborted = false;
    while (collected < kCapacity - 10) {
        if (attemptTimeoutMs_ != 0 && GetTickCountMs() - start > uint32_t(attemptTimeoutMs_)) {
            if (resultCode_ == kProbeNothingRecognised) resultCode_ = kProbeTimedOut;
            break;
        }
        if (Stopping()) {
            aborted = true;
            break;
        }
        const int32_t got = Read(chunk_, remaining);
        if (got <= 0) {
            aborted = true;
            break;
        }
        const int32_t n = std::min(got, remaining);
        std::memcpy(collected_ + collected, chunk_, size_t(n));
        collected += n;
        remaining -= n;
    }
    if (collected == 0 || aborted) return false;
    for (const auto& [key, t] : templates_) {
        if (t->Find(collected_, size_t(collected))) {
            resultCode_ = key;
            return true;
        }
    }
    return false;
}

SerialPortProber::SerialPortProber(NumberedCollection<SentenceTemplate> templates,
                                   int32_t readTimeoutMs, int32_t attemptTimeoutMs,
                                   int32_t attemptsPerSpeed)
    : GpsPortProber(std::move(templates), readTimeoutMs, attemptTimeoutMs, attemptsPerSpeed) {}

SerialPortProber::~SerialPortProber() { Close(); }

int32_t SerialPortProber::Read(uint8_t* buffer, int32_t size) {
    if (!port_) return 0;
    const int n = port_->Read(buffer, size, [this] { return Stopping(); });
    return n < 0 ? 0 : n;
}

void SerialPortProber::Close() { port_.reset(); }

bool SerialPortProber::Open() {
    int32_t error = 0;
    port_ = platform::OpenSerialPort(portName_, error);
    if (!port_) {
        lastError_ = error;
        return false;
    }
    // Some receivers start talking only a while after the port opens.
    platform::CurrentClock().Sleep(1000);
    SetSerialTimeouts(*port_, readTimeoutMs_);
    PurgeSerial(*port_);
    return true;
}

bool SerialPortProber::SetRate(int32_t speed) {
    if (port_ == nullptr || !SetSerialRateChecked(*port_, speed)) return false;
    // What the line holds arrived at the previous rate and says nothing of
    // this one; on a busy system it can fill every attempt at this rate.
    PurgeSerial(*port_);
    return true;
}
