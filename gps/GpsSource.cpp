/*
 * Moves raw bytes from a serial port or a file to a sink, block by block, each tagged with the
 * source's id. Open must come first: it resets the shared state and calls the subclass's DoOpen.
 * GpsReadThread then runs RunReadLoop, which calls the subclass's Read until that sets stopped_ or
 * the sink requests a stop.
 */
#include "gps/GpsSource.h"

#include <functional>

#include "base/Thread.h"
#include "gps/BaudRates.h"
#include "platform/clock.h"
#include "platform/serial.h"

bool GpsSource::Open(const std::string& name, int32_t speed) {
    name_ = name;
    speed_ = speed;
    errors_.clear();
    lastSystemError_ = 0;
    // Cleared before DoOpen, which sets it again when opening fails.
    stopped_ = false;
    return DoOpen();
}

void GpsSource::SetPeriod(int32_t ms) {
    period_ = ms;
    lastReadTick_ = 0;
}

bool GpsSource::ReadOnce() {
    if (stopped_) return false;
    const int32_t n = Read();
    // A full read gives n == kBufferSize, so buffer_ needs one byte beyond that for the
    // terminator.
    buffer_[n] = 0;
    if (sink_ != nullptr) sink_->OnData(id_, buffer_, n);
    return true;
}

void GpsSource::RunReadLoop() {
    if (lastReadTick_ == 0) lastReadTick_ = GetTickCountMs();
    while (!stopped_) {
        // A requested stop closes without OnSourceEnd; the sink hears that only when the source
        // ended by itself.
        if (sink_ != nullptr && sink_->IsStopRequested(id_)) {
            Close();
            return;
        }
        const int32_t n = Read();
        // Keeps a source whose empty reads return at once from spinning.
        if (n == 0) SleepMs(10);
        buffer_[n] = 0;
        if (sink_ != nullptr) sink_->OnData(id_, buffer_, n);
        if (period_ != 0) {
            const uint32_t now = GetTickCountMs();
            // Unsigned subtraction stays right when the tick counter wraps. With a period of 1000
            // and 300 ms gone, the loop sleeps 700.
            const uint32_t since = now - lastReadTick_;
            if (since < static_cast<uint32_t>(period_))
                SleepMs(static_cast<uint32_t>(period_) - since);
            lastReadTick_ = GetTickCountMs();
        }
    }
    if (sink_ != nullptr) sink_->OnSourceEnd(id_);
    Close();
}

bool GpsFileSource::DoOpen() {
    errors_.clear();
    lastSystemError_ = 0;
    if (file_.Open(name_, File::kModeRead) != File::kOk) {
        stopped_ = true;
        errors_.push_back("Blad otwarcia pliku " + name_);
        lastSystemError_ = platform::kSerialNoDevice;
        return false;
    }
    return true;
}

int32_t GpsFileSource::Read() {
    const int n = file_.Read(buffer_, kBufferSize);
    if (n == 0 && file_.GetStatus() != File::kOk) {
        stopped_ = true;
        return 0;
    }
    AfterRead(n);
    return n;
}

// A short block marks the end of the file, but the loop still delivers it before testing stopped_.
// A file of exactly two full blocks ends on a third, empty read.
void GpsFileSource::AfterRead(int32_t count) { stopped_ = count != kBufferSize; }

bool GpsFileSource::Close() {
    file_.Close();
    return true;
}

GpsSerialSource::GpsSerialSource() = default;
GpsSerialSource::~GpsSerialSource() = default;

bool GpsSerialSource::DoOpen() {
    errors_.clear();
    lastSystemError_ = 0;
    port_ = platform::OpenSerialPort(name_, lastSystemError_);
    if (port_ == nullptr) {
        stopped_ = true;
        errors_.push_back("Blad otwarcia pliku " + name_);
        return false;
    }
    // A refused rate or time-out is only recorded in errors_; the open still succeeds.
    if (!SetSerialRateChecked(*port_, speed_))
        errors_.push_back("Blad przy ustawianiu predkosci portu");
    if (!SetSerialTimeouts(*port_, readTimeoutMs_))
        errors_.push_back("Blad przy ustawieniu timeouta");
    PurgeSerial(*port_);
    return true;
}

int32_t GpsSerialSource::Read() {
    if (port_ == nullptr) {
        stopped_ = true;
        return 0;
    }
    // The wait for bytes looks at the stop request between slices, so that
    // a stop does not wait out the whole read time-out.
    const std::function<bool()> stopRequested = [this] {
        return sink_ != nullptr && sink_->IsStopRequested(id_);
    };
    const int n = port_->Read(buffer_, kBufferSize, stopRequested);
    if (n < 0) {
        stopped_ = true;
        return 0;
    }
    // A serial port never ends by a short or empty read.
    stopped_ = false;
    return n;
}

bool GpsSerialSource::Close() {
    port_.reset();
    return true;
}

bool SetSerialRate(platform::SerialPort& port, int32_t rate) { return port.SetRate(rate); }

bool SetSerialRateChecked(platform::SerialPort& port, int32_t rate) {
    if (LookupBaudRate(rate) == kBaudRateNotAllowed) return false;
    return SetSerialRate(port, rate);
}

bool SetSerialTimeouts(platform::SerialPort& port, int32_t ms) {
    // Negative values are refused before the cast, which would turn -1 into 4294967295 ms.
    return ms >= 0 && port.SetReadTimeout(static_cast<uint32_t>(ms));
}

bool PurgeSerial(platform::SerialPort& port) { return port.Purge(); }

GpsReadThread::~GpsReadThread() {
    // Without ownership, the source must outlive the read loop.
    if (owns_) delete source_;
}

int GpsReadThread::Invoke() {
    source_->RunReadLoop();
    return 0;
}
