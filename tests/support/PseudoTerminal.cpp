#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    // Offer must never wait for room; Write waits in poll instead.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname(master_) == nullptr) {
        close(master_);
        master_ = -1;
        return;
    }
    slavePath_ = ptsname(master_);
    // Raw on both sides from the start: no echo back into the master and no
    // line discipline touching CR before the port under test sets its mode.
    slaveHold_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ >= 0) {
        termios t{};
        if (tcgetattr(slaveHold_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slaveHold_, TCSANOW, &t);
        }
    }
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
    if (slaveHold_ >= 0) close(slaveHold_);
}

bool PseudoTerminal::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int PseudoTerminal::Offer(std::string_view bytes) {
    for (;;) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

void PseudoTerminal::CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

int PseudoTerminal::Baud() const {
    termios t{};
    if (master_ < 0 || tcgetattr(master_, &t) != 0) return 0;
    switch (cfgetospeed(&t)) {
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

int PseudoTerminal::Pending() const {
    int n = 0;
    if (slaveHold_ < 0 || ioctl(slaveHold_, FIONREAD, &n) != 0) return 0;
    return n;
}
