/*
 * Wraps loopback TCP descriptors in owning objects, finds the user behind the far end of a
 * connection, and runs a thread that reports newcomers. Listen makes the listener and Accept hands
 * out its connections; the listener's PeerUserId then identifies a connection's owner through
 * netlink or, failing that, /proc/net/tcp. The listener's spare descriptor links the two steps:
 * Accept takes nothing unless it is held, and the look-up closes it to free a slot. PendingWatch
 * borrows the listener's descriptor and shares a locked State with its thread, so it must be
 * destroyed before the listener.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

constexpr const char* kCannotListen = "INVALID_SOCKET";
constexpr const char* kCannotAccept = "Invalid Socket";

// Takes the port in host order and stores port and address in network order. Port 0 stays 0, which
// leaves the choice to bind.
sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The kernel's table of IPv4 TCP sockets in /proc, for a kernel without
// socket diagnostics: the line whose local end is the peer's and whose
// remote end is ours holds the owner's user id (addresses and ports in hex,
// the address as the 32-bit word in memory order).
bool PeerUserIdFromProc(const sockaddr_in& local, const sockaddr_in& peer, uint32_t& uid) {
    FILE* table = std::fopen("/proc/net/tcp", "re");
    if (table == nullptr) return false;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, table) != nullptr) {
        unsigned slot, localAddress, localPort, remoteAddress, remotePort, state, txQueue, rxQueue,
            timer, retransmits, owner;
        unsigned long when;
        if (std::sscanf(line, " %u: %x:%x %x:%x %x %x:%x %x:%lx %x %u", &slot, &localAddress,
                        &localPort, &remoteAddress, &remotePort, &state, &txQueue, &rxQueue, &timer,
                        &when, &retransmits, &owner) != 12) {
            continue;
        }
        if (localAddress == peer.sin_addr.s_addr && localPort == ntohs(peer.sin_port) &&
            remoteAddress == local.sin_addr.s_addr && remotePort == ntohs(local.sin_port)) {
            uid = owner;
            found = true;
        }
    }
    std::fclose(table);
    return found;
}

}  // namespace

Socket::~Socket() { Close(); }

// The -1 makes a second Close, or the destructor after Close, do nothing, and the other methods
// test for it before they use the descriptor.
void Socket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Asks for the waiting byte count before each read, so overflow is set only when bytes really
// remain. With maxBytes 5000 and 6000 arrived, it reads 4096, then 904, then sees 1000 left and
// sets overflow; with exactly 5000 arrived the count is 0 and the loop just ends. A peer that sent
// data and then closed is reported closed by a later call, once nothing is left to read.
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
        // The subtraction cannot wrap, because the check above has left the loop once the limit is
        // reached.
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
    // Accepted connections are blocking sockets, so MSG_DONTWAIT is what keeps this from waiting.
    // MSG_NOSIGNAL turns the SIGPIPE of a vanished peer into a plain -1.
    return long(send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL));
}

bool Socket::WaitReadable(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A hang-up or socket error also counts as readable, so true does not promise bytes. A wait
    // cut short by a signal gives false, like a time-out.
    return poll(&p, 1, timeoutMs) > 0;
}

bool Socket::HasUnread() const {
    int available = 0;
    return fd_ >= 0 && ioctl(fd_, FIONREAD, &available) == 0 && available > 0;
}

void Socket::ShutdownSending() {
    if (fd_ >= 0) shutdown(fd_, SHUT_WR);
}

// Stops alike on an empty queue, a closed peer and an error, so the count does not tell them
// apart. The limit also ends the loop when a peer sends as fast as it is drained.
size_t Socket::Discard(size_t maxBytes) {
    size_t dropped = 0;
    char buffer[kReadChunk];
    while (fd_ >= 0 && dropped < maxBytes) {
        const ssize_t got =
            recv(fd_, buffer, std::min(sizeof buffer, maxBytes - dropped), MSG_DONTWAIT);
        if (got < 1) break;
        dropped += size_t(got);
    }
    return dropped;
}

// Writes uid only when it returns true. Both ends are needed, since the pair of addresses and
// ports is what identifies the connection.
bool Socket::PeerUserId(uint32_t& uid) const {
    if (fd_ < 0) return false;
    sockaddr_in local, peer;
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        local.sin_family != AF_INET || peer.sin_family != AF_INET) {
        return false;
    }
    const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) return PeerUserIdFromProc(local, peer, uid);
    // One exact look-up of the peer's socket: seen from it, its source is
    // our peer address and its destination our own.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask;
    std::memset(&ask, 0, sizeof ask);
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    // Ports and addresses are copied as they stand: sockaddr_in and the request both hold them in
    // network order.
    ask.request.id.idiag_sport = peer.sin_port;
    ask.request.id.idiag_dport = local.sin_port;
    ask.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    ask.request.id.idiag_dst[0] = local.sin_addr.s_addr;
    // The socket's cookie is not known here; this value has the kernel match by addresses and
    // ports alone.
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel;
    std::memset(&kernel, 0, sizeof kernel);
    kernel.nl_family = AF_NETLINK;
    bool found = false;
    if (sendto(diag, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel),
               sizeof kernel) == ssize_t(sizeof ask)) {
        // The kernel answers at once; a time-out only guards a broken one.
        const timeval wait{1, 0};
        setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        alignas(nlmsghdr) char answer[8192];
        const ssize_t got = recv(diag, answer, sizeof answer, 0);
        if (got > 0) {
            int left = int(got);
            // NLMSG_OK spelled out: the macro compares the header's unsigned
            // length with the signed count left, which clang warns about.
            const auto fits = [](const nlmsghdr* h, int count) {
                // The order matters: count must cover a whole header before nlmsg_len may be read.
                // A length shorter than the header is refused because a zero length would keep
                // NLMSG_NEXT on the same message for ever.
                return count >= int(sizeof(nlmsghdr)) && h->nlmsg_len >= sizeof(nlmsghdr) &&
                       h->nlmsg_len <= unsigned(count);
            };
            for (const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(answer); fits(h, left);
                 h = NLMSG_NEXT(h, left)) {
                // An error reply, such as for a socket not found, has another type and ends the
                // walk with found still false.
                if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                    h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                    break;
                }
                const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
                // The user id is taken only from a reply that names the same two ends, so the
                // owner of some other socket, such as a listening one on that port, is not
                // mistaken for the peer.
                if (msg->id.idiag_sport == peer.sin_port && msg->id.idiag_dport == local.sin_port &&
                    msg->id.idiag_src[0] == peer.sin_addr.s_addr &&
                    msg->id.idiag_dst[0] == local.sin_addr.s_addr) {
                    uid = msg->idiag_uid;
                    found = true;
                    break;
                }
            }
        }
    }
    ::close(diag);
    // The table is also tried when netlink worked but gave no match. The netlink socket is closed
    // by then, so one free descriptor is enough for both ways.
    return found || PeerUserIdFromProc(local, peer, uid);
}

ServerSocket::~ServerSocket() {
    ::close(fd_);
    if (reserve_ >= 0) ::close(reserve_);
}

// The open file serves only to occupy a descriptor slot. Calling this while the slot is held
// changes nothing.
bool ServerSocket::HoldReserve() {
    if (reserve_ < 0) reserve_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return reserve_ >= 0;
}

bool ServerSocket::HasPending() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool ServerSocket::PeerUserId(const Socket& connection, uint32_t& uid) {
    // The look-up needs one descriptor at a time (its netlink socket, else
    // the /proc table): the reserve is lent to it and taken back after.
    if (reserve_ >= 0) {
        ::close(reserve_);
        reserve_ = -1;
    }
    const bool known = connection.PeerUserId(uid);
    // Taking the slot back may fail if something else used it meanwhile; the result can be ignored
    // because Accept tries again before it takes another connection.
    HoldReserve();
    return known;
}

std::unique_ptr<ServerSocket> ServerSocket::Listen(uint16_t port, int backlog, const char** error) {
    *error = kCannotListen;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return nullptr;
    // A restarted program may bind again while old connections linger.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = LoopbackAddress(port);
    socklen_t length = sizeof address;
    // On success getsockname overwrites address, so a request for port 0 ends with the port the
    // system chose.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return nullptr;
    }
    *error = nullptr;
    std::unique_ptr<ServerSocket> server(new ServerSocket(fd, ntohs(address.sin_port)));
    server->HoldReserve();
    return server;
}

std::unique_ptr<Socket> ServerSocket::Accept(const char** error) {
    *error = nullptr;
    // Without the reserve the peer could not be checked: the connection
    // waits until a descriptor is free again.
    if (!HoldReserve()) {
        // Shortage is reported only when a connection really waits; an empty queue looks the same
        // as usual.
        if (HasPending()) *error = kNoDescriptors;
        return nullptr;
    }
    // The reserve is taken before this call on purpose. With a single free descriptor left,
    // HoldReserve gets it, accept4 fails with EMFILE and the connection stays queued, rather than
    // being accepted with no slot left to check its peer.
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return std::make_unique<Socket>(fd);
    if (errno == EMFILE || errno == ENFILE) {
        *error = kNoDescriptors;
        return nullptr;
    }
    // A connection that went away before it was taken, or a signal, is as
    // good as none pending.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR) {
        *error = kCannotAccept;
    }
    return nullptr;
}

// Lives on the heap so that its address, which the thread keeps as a raw pointer, stays the same
// when ownership moves into the PendingWatch. The lock guards armed and stop; the descriptors and
// the callback are set before the thread starts.
struct PendingWatch::State {
    int listenFd = -1;
    // Written once to end the thread's wait on the socket.
    int stopFd = -1;
    std::function<void()> arrived;
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    bool stop = false;
    std::thread thread;

    // Sleeps on the condition variable while disarmed and in poll while armed. Polling while
    // disarmed would spin, since the listening socket stays readable until the waiting connection
    // is accepted.
    void Run() {
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [this] { return armed || stop; });
                if (stop) return;
            }
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
            const int ready = poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // Tested before the listener, so a stop wins over a connection that arrives at the
            // same moment.
            if (fds[1].revents != 0) return;
            if (ready < 0 || fds[0].revents == 0) {
                // A failing wait tells nothing: it is tried again at the
                // next Arm rather than in a loop.
                std::lock_guard<std::mutex> guard(lock);
                armed = false;
                continue;
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                if (stop) return;
                // Cleared before the callback runs, so an Arm made during the call is kept and
                // leads to another round.
                armed = false;
            }
            // Runs on this thread without the lock, so the callback may call Arm. It must not
            // destroy the watch, whose destructor joins this very thread.
            arrived();
        }
    }
};

std::unique_ptr<PendingWatch> PendingWatch::Start(const ServerSocket& listener,
                                                  std::function<void()> arrived) {
    auto state = std::make_unique<State>();
    state->listenFd = listener.fd_;
    state->arrived = std::move(arrived);
    state->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->stopFd < 0) return nullptr;
    State* raw = state.get();
    try {
        state->thread = std::thread([raw] { raw->Run(); });
    } catch (const std::system_error&) {
        ::close(state->stopFd);
        return nullptr;
    }
    return std::unique_ptr<PendingWatch>(new PendingWatch(std::move(state)));
}

PendingWatch::PendingWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The thread may be in either of its two waits, so both are woken: the notify ends the wait for
// Arm, the eventfd write ends poll. The descriptor is closed only after the join, when the thread
// can no longer be polling it.
PendingWatch::~PendingWatch() {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->stop = true;
    }
    state_->changed.notify_one();
    const uint64_t one = 1;
    while (write(state_->stopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    state_->thread.join();
    ::close(state_->stopFd);
}

void PendingWatch::Arm() {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->armed) return;
        // Set under the lock so that the thread cannot miss it between testing the flag and
        // falling asleep.
        state_->armed = true;
    }
    state_->changed.notify_one();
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

// The effective id, not the real one, is what the kernel normally records as the owner of a socket
// a process makes, so it can be compared with what PeerUserId gives.
uint32_t ProcessUserId() { return uint32_t(geteuid()); }

}  // namespace platform
