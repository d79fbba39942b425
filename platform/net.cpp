#include "platform/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kCannotListen = "INVALID_SOCKET";
constexpr const char* kCannotAccept = "Invalid Socket";

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

Socket::~Socket() { Close(); }

void Socket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Socket::Received Socket::ReceiveAvailable(size_t maxBytes) {
    Received received;
    if (fd_ < 0) {
        received.closed = true;
        return received;
    }
    char buffer[kReadChunk];
    for (;;) {
        int available = 0;
        if (ioctl(fd_, FIONREAD, &available) != 0 || available <= 0) break;
        if (received.bytes.size() >= maxBytes) {
            received.overflow = true;
            break;
        }
        const size_t want =
            std::min({size_t(available), sizeof buffer, maxBytes - received.bytes.size()});
        const ssize_t got = recv(fd_, buffer, want, MSG_DONTWAIT);
        if (got < 1) break;
        received.bytes.append(buffer, size_t(got));
    }
    if (received.bytes.empty()) {
        // Nothing to read: a peek tells a closed peer (0) from a quiet one.
        char probe;
        const ssize_t got = recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        received.closed =
            got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    return received;
}

long Socket::Send(std::string_view text) {
    if (fd_ < 0) return -1;
    return long(send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL));
}

bool Socket::WaitReadable(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

ServerSocket::~ServerSocket() { ::close(fd_); }

std::unique_ptr<ServerSocket> ServerSocket::Listen(uint16_t port, int backlog, const char** error) {
    *error = kCannotListen;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return nullptr;
    // A restarted program may bind again while old connections linger.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = LoopbackAddress(port);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return nullptr;
    }
    *error = nullptr;
    return std::unique_ptr<ServerSocket>(new ServerSocket(fd, ntohs(address.sin_port)));
}

std::unique_ptr<Socket> ServerSocket::Accept(const char** error) {
    *error = nullptr;
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return std::make_unique<Socket>(fd);
    // A connection that went away before it was taken, or a signal, is as
    // good as none pending.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR) {
        *error = kCannotAccept;
    }
    return nullptr;
}

std::unique_ptr<Socket> ConnectLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return nullptr;
    const sockaddr_in address = LoopbackAddress(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<Socket>(fd);
}

}  // namespace platform
