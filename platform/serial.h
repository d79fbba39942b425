// Serial ports for the GPS receiver, read only. "COMn:" names a host device
// through the environment variable TROVIKA_COMn (e.g. TROVIKA_COM3=/dev/ttyUSB0);
// "GPDn:" is gpsd's NMEA stream, on which no rate can be set.
// A port is opened exclusively, raw 8N1 without flow control, and its reads
// follow one time-out rule: bytes already waiting are returned at once; else
// the first byte to arrive within the time-out is returned with whatever came
// with it; else 0 bytes. A read waits in slices of about 100 ms and gives up
// early (0 bytes) as soon as its stop question answers true, so that a reader
// can be stopped without waiting out a long time-out.
//
// Refused: rates without a termios constant (14400, 28800, 56000, 128000,
// 256000): SetRate answers false and the port keeps its previous rate.
//
// Threads: a port object belongs to one thread at a time (its reader); the
// opener and the table of open devices are safe to use from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Error numbers of a failed open, as the device's system gives them.
inline constexpr int32_t kSerialNoDevice = 2;      // no such port or device
inline constexpr int32_t kSerialAccessDenied = 5;  // already open, or no permission

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Reads up to `size` bytes by the time-out rule above. -1 when the
    // device failed or vanished (the port is of no further use), else the
    // count (0: nothing within the time-out, or stopRequested said true).
    virtual int Read(uint8_t* buffer, int size, const std::function<bool()>& stopRequested) = 0;
    // 8N1, raw, no flow control, at `baud`. False, with the port unchanged,
    // when the rate has no constant or the device refuses it.
    virtual bool SetRate(int32_t baud) = 0;
    // The read time-out in milliseconds (0: return at once).
    virtual bool SetReadTimeout(uint32_t ms) = 0;
    // Throws away what is queued in both directions.
    virtual bool Purge() = 0;
};

// Opens a port by its device name ("COM3:", or "GPD1:" for gpsd's NMEA
// stream at TROVIKA_GPSD, host:port, 127.0.0.1:2947 by default). Null with `error` set
// (kSerialNoDevice, kSerialAccessDenied) when it cannot be opened.
std::unique_ptr<SerialPort> OpenSerialPort(std::string_view name, int32_t& error);

// The host device that a port name maps to; empty when none.
std::string SerialDevicePath(std::string_view name);

// Tests: replaces how OpenSerialPort opens a port (an empty function puts
// the host ports back).
using SerialOpener =
    std::function<std::unique_ptr<SerialPort>(std::string_view name, int32_t& error)>;
void SetSerialOpener(SerialOpener opener);

}  // namespace platform
