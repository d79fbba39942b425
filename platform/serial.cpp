#include "platform/serial.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace platform {

namespace {

constexpr int kSliceMs = 100;

std::mutex openerLock;
SerialOpener opener;

// Devices held open by this process: TIOCEXCL does not stop a privileged
// process, and flock does not stop a second descriptor of the same process
// on every system, so the process keeps its own table as well.
std::mutex openLock;
std::set<std::pair<dev_t, ino_t>> openDevices;

bool RateConstant(int32_t baud, speed_t& out) {
    static const std::pair<int32_t, speed_t> kRates[] = {
        {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
        {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200},
    };
    for (const auto& [rate, constant] : kRates) {
        if (rate == baud) {
            out = constant;
            return true;
        }
    }
    return false;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the descriptor to become readable, in slices that look at the
// stop question: 1 readable (or hung up), 0 time-out or stop, -1 failure.
int WaitReadable(int fd, int64_t deadline, const std::function<bool()>& stopRequested) {
    for (;;) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) return 0;
        if (stopRequested && stopRequested()) return 0;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
        if (r < 0 && errno != EINTR) return -1;
        if (r > 0) return (p.revents & (POLLERR | POLLNVAL)) != 0 ? -1 : 1;
    }
}

class HostSerialPort : public SerialPort {
public:
    HostSerialPort(int fd, std::pair<dev_t, ino_t> key) : fd_(fd), key_(key) {}
    ~HostSerialPort() override {
        close(fd_);
        std::lock_guard<std::mutex> hold(openLock);
        openDevices.erase(key_);
    }

    int Read(uint8_t* buffer, int size, const std::function<bool()>& stopRequested) override {
        if (size <= 0) return 0;
        const int64_t deadline = NowMs() + timeoutMs_;
        for (;;) {
            const ssize_t n = read(fd_, buffer, static_cast<size_t>(size));
            if (n > 0) return static_cast<int>(n);
            // A pseudo-terminal whose other end closed reads EIO; a vanished
            // device the same, or nothing with a hang-up pending.
            if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
            if (n == 0 && Vanished()) return -1;
            const int r = WaitReadable(fd_, deadline, stopRequested);
            if (r <= 0) return r;
        }
    }

    bool SetRate(int32_t baud) override {
        speed_t speed;
        if (!RateConstant(baud, speed)) return false;
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return false;
        cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
        return tcsetattr(fd_, TCSANOW, &t) == 0;
    }

    bool SetReadTimeout(uint32_t ms) override {
        timeoutMs_ = ms;
        return true;
    }

    bool Purge() override { return tcflush(fd_, TCIOFLUSH) == 0; }

private:
    bool Vanished() {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    int fd_;
    std::pair<dev_t, ino_t> key_;
    uint32_t timeoutMs_ = 0;
};

// gpsd's NMEA stream: a TCP connection to gpsd, which is asked to pass on
// the receivers' sentences. gpsd's own JSON reports (lines opening with
// '{') are left out, so that only NMEA reaches the reader. The rate is the
// daemon's business: setting one is refused, as on a driver's virtual port.
class GpsdPort : public SerialPort {
public:
    explicit GpsdPort(int fd) : fd_(fd) {}
    ~GpsdPort() override { close(fd_); }

    int Read(uint8_t* buffer, int size, const std::function<bool()>& stopRequested) override {
        if (size <= 0) return 0;
        const int64_t deadline = NowMs() + timeoutMs_;
        for (;;) {
            const ssize_t n = recv(fd_, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
            if (n == 0) return -1;  // gpsd closed the connection
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
            if (n > 0) {
                const int kept = Filter(buffer, static_cast<int>(n));
                if (kept > 0) return kept;
                continue;
            }
            const int r = WaitReadable(fd_, deadline, stopRequested);
            if (r <= 0) return r;
        }
    }
    bool SetRate(int32_t) override { return false; }
    bool SetReadTimeout(uint32_t ms) override {
        timeoutMs_ = ms;
        return true;
    }
    bool Purge() override { return true; }

private:
    // Drops the lines that open with '{' in place; returns what is left.
    int Filter(uint8_t* bytes, int count) {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t b = bytes[i];
            if (lineStart_) skipping_ = b == '{';
            lineStart_ = b == '\n';
            if (!skipping_) bytes[kept++] = b;
        }
        return kept;
    }

    int fd_;
    uint32_t timeoutMs_ = 0;
    bool lineStart_ = true;
    bool skipping_ = false;
};

std::unique_ptr<SerialPort> OpenGpsdPort(int32_t& error) {
    error = kSerialNoDevice;
    const char* configured = std::getenv("TROVIKA_GPSD");
    std::string address = configured != nullptr && *configured != 0 ? configured : "127.0.0.1:2947";
    const size_t colon = address.rfind(':');
    const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
    const std::string service = colon == std::string::npos ? "2947" : address.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return nullptr;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return nullptr;
    static const char kWatch[] = "?WATCH={\"enable\":true,\"nmea\":true}\n";
    if (send(fd, kWatch, sizeof kWatch - 1, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof kWatch - 1)) {
        close(fd);
        return nullptr;
    }
    error = 0;
    return std::make_unique<GpsdPort>(fd);
}

std::unique_ptr<SerialPort> OpenHostPort(std::string_view name, int32_t& error) {
    if (name.size() >= 5 && name.substr(0, 3) == "GPD" && name.back() == ':')
        return OpenGpsdPort(error);
    const std::string path = SerialDevicePath(name);
    error = kSerialNoDevice;
    if (path.empty()) return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = (errno == EACCES || errno == EBUSY || errno == EPERM) ? kSerialAccessDenied
                                                                      : kSerialNoDevice;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    const std::pair<dev_t, ino_t> key{st.st_rdev, st.st_ino};
    {
        std::lock_guard<std::mutex> hold(openLock);
        if (!openDevices.insert(key).second) {
            close(fd);
            error = kSerialAccessDenied;
            return nullptr;
        }
    }
    auto port = std::make_unique<HostSerialPort>(fd, key);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        error = kSerialAccessDenied;
        return nullptr;
    }
    if (isatty(fd)) {
        if (ioctl(fd, TIOCEXCL) != 0) {
            error = kSerialAccessDenied;
            return nullptr;
        }
        // Raw from the first byte on, so that no line discipline turns a CR
        // into a newline before the rate is set.
        termios t{};
        if (tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            t.c_cflag |= CLOCAL | CREAD;
            t.c_cc[VMIN] = 0;
            t.c_cc[VTIME] = 0;
            tcsetattr(fd, TCSANOW, &t);
        }
    }
    error = 0;
    return port;
}

}  // namespace

std::string SerialDevicePath(std::string_view name) {
    if (name.size() < 5 || name.substr(0, 3) != "COM" || name.back() != ':') return {};
    const std::string_view digits = name.substr(3, name.size() - 4);
    for (char c : digits) {
        if (c < '0' || c > '9') return {};
    }
    const std::string variable = "TROVIKA_COM" + std::string(digits);
    const char* path = std::getenv(variable.c_str());
    return path != nullptr ? std::string(path) : std::string();
}

std::unique_ptr<SerialPort> OpenSerialPort(std::string_view name, int32_t& error) {
    SerialOpener current;
    {
        std::lock_guard<std::mutex> hold(openerLock);
        current = opener;
    }
    if (current) return current(name, error);
    return OpenHostPort(name, error);
}

void SetSerialOpener(SerialOpener replacement) {
    std::lock_guard<std::mutex> hold(openerLock);
    opener = std::move(replacement);
}

}  // namespace platform
