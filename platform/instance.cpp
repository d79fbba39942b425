#include "platform/instance.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr char kRaise[] = "raise\n";

socklen_t MakeAddress(const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // Abstract namespace: a leading zero byte; the name vanishes with the process.
    size_t n = std::min(name.size(), sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path + 1, name.data(), n);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
}

enum class Holder { None, SameUser, OtherUser };

// Connects to the holder of the name; asks it to raise only when it runs
// under our user id.
Holder AskToRaise(const sockaddr_un& addr, socklen_t len) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Holder::None;
    Holder holder = Holder::None;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
        ucred cred{};
        socklen_t credLen = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) != 0 || cred.uid != getuid()) {
            holder = Holder::OtherUser;
        } else if (send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRaise - 1)) {
            holder = Holder::SameUser;
        }
    }
    close(fd);
    return holder;
}

}  // namespace

std::string InstanceName(const std::string& product) {
    if (const char* n = std::getenv("TROVIKA_INSTANCE_NAME"); n && *n) return n;
    return product + "." + std::to_string(getuid());
}

InstanceGuard::InstanceGuard(const std::string& name, std::function<void()> onRaise)
    : onRaise_(std::move(onRaise)) {
    // The abstract namespace is shared by every user, so another user can hold
    // our name. Such a name is passed over for the next of a short fixed
    // series, which a later start of ours walks the same way.
    for (int slot = 0; slot < kNameSlots; ++slot) {
        sockaddr_un addr;
        socklen_t len = MakeAddress(slot == 0 ? name : name + "." + std::to_string(slot), addr);
        // Two tries: the holder may go away between our bind and our connect.
        for (int attempt = 0; attempt < 2; ++attempt) {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return;
            if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0 && listen(fd, 4) == 0) {
                listenFd_ = fd;
                wakeFd_ = eventfd(0, EFD_CLOEXEC);
                listener_ = std::thread([this] { Listen(); });
                return;
            }
            int err = errno;
            close(fd);
            if (err != EADDRINUSE) return;
            const Holder holder = AskToRaise(addr, len);
            if (holder == Holder::SameUser) {
                asked_ = true;
                return;
            }
            if (holder == Holder::OtherUser) break;
        }
    }
}

InstanceGuard::~InstanceGuard() {
    if (listener_.joinable()) {
        uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) < 0) {
            // The listener also wakes when the socket is shut down below.
        }
        shutdown(listenFd_, SHUT_RDWR);
        listener_.join();
    }
    if (listenFd_ >= 0) close(listenFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

void InstanceGuard::Listen() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, wakeFd_ >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return;
        int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Only the same user may ask for the window.
        ucred cred{};
        socklen_t credLen = sizeof cred;
        bool sameUser =
            getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0 && cred.uid == getuid();
        char buf[16] = {};
        pollfd in = {c, POLLIN, 0};
        ssize_t n = 0;
        if (sameUser && poll(&in, 1, 1000) > 0) n = recv(c, buf, sizeof buf - 1, 0);
        close(c);
        if (n == ssize_t(sizeof kRaise - 1) && std::memcmp(buf, kRaise, size_t(n)) == 0 &&
            onRaise_) {
            onRaise_();
        }
    }
}

}  // namespace platform
