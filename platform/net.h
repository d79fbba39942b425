#pragma once
// TCP sockets of the remote-control server: a listening socket on the
// loopback address only (127.0.0.1), so only programs on this machine can
// connect, and the connections it accepts. Nothing here waits: the listening
// socket is non-blocking, receiving takes only what has already arrived and
// sending never blocks. Failures are values: a null socket and a constant
// error text ("INVALID_SOCKET" when the listening socket cannot be made or
// bound, "Invalid Socket" when accepting fails for another reason than an
// empty queue). One thread uses a socket at a time; the remote server calls
// everything from the UI thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A connected TCP socket; closed by Close or the destructor. Not copied: one
// object per connection.
class Socket {
public:
    // Takes over a connected socket descriptor.
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // What ReceiveAvailable found.
    struct Received {
        std::string bytes;
        // The peer closed its end (or the connection broke) and nothing was
        // left to read.
        bool closed = false;
        // More than maxBytes had arrived; the rest is still unread.
        bool overflow = false;
    };
    // Every byte that has arrived, read 4096 bytes at a time, up to maxBytes.
    // Returns at once when nothing is there.
    Received ReceiveAvailable(size_t maxBytes);
    // One send of the whole text, without waiting; a partial send is not
    // repeated. The bytes sent, or -1 (closed socket, full buffer, peer gone:
    // never a signal).
    long Send(std::string_view text);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Waits up to timeoutMs until bytes or the peer's close can be read; for
    // clients (tests, tools), never on the UI thread. False on time-out.
    bool WaitReadable(int timeoutMs);
    // Whether bytes have arrived that were not read yet.
    bool HasUnread() const;
    // Ends the sending side (the peer reads what was sent, then the end);
    // the receiving side stays open.
    void ShutdownSending();
    // Reads and drops up to maxBytes of what has arrived; the bytes dropped.
    // Returns at once when nothing is there.
    size_t Discard(size_t maxBytes);
    // The user that owns the other end of this connection, as the kernel's
    // socket diagnostics (sock_diag) tell it, else its table in
    // /proc/net/tcp: only for a peer on this machine, whose socket the
    // kernel can find. False when it cannot be learned (closed socket, peer
    // gone).
    bool PeerUserId(uint32_t& uid) const;

    static constexpr size_t kReadChunk = 4096;

private:
    int fd_;
};

class ServerSocket {
public:
    ~ServerSocket();
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

    // A non-blocking socket listening on 127.0.0.1:port with the backlog
    // (port 0: a free port the system chooses). Null with *error set to
    // "INVALID_SOCKET" when it cannot be made, bound (port taken, or below
    // 1024 without the right) or made to listen.
    static std::unique_ptr<ServerSocket> Listen(uint16_t port, int backlog, const char** error);
    // The port it listens on.
    uint16_t Port() const { return port_; }
    // One pending connection, or null: with *error null when none is
    // pending, kNoDescriptors when the process has no descriptor left for
    // it or for the check of its peer (it stays pending), else "Invalid
    // Socket". One descriptor is held in reserve for PeerUserId.
    std::unique_ptr<Socket> Accept(const char** error);
    // Whether a connection waits to be accepted.
    bool HasPending() const;
    // The peer's user of a connection this socket accepted, as
    // Socket::PeerUserId tells it, with the reserved descriptor lent to the
    // look-up, so that a process out of descriptors still tells its own
    // user's clients from others.
    bool PeerUserId(const Socket& connection, uint32_t& uid);
    static constexpr const char* kNoDescriptors = "No descriptors";

private:
    friend class PendingWatch;
    ServerSocket(int fd, uint16_t port) : fd_(fd), port_(port) {}
    // Opens the reserved descriptor when it is not held; false when it
    // cannot be had.
    bool HoldReserve();

    int fd_;
    uint16_t port_;
    int reserve_ = -1;
};

// Tells of a connection waiting on a listening socket as it arrives: a
// thread of its own waits on the socket (no polling) and, once per Arm,
// calls `arrived` there when one waits. The UI thread's loop, asleep while
// the program is in the background, is woken that way to accept at once.
// The listener is borrowed and outlives the watch.
class PendingWatch {
public:
    // Null when no thread can be had (the caller then finds newcomers at its
    // next step, as without a watch).
    static std::unique_ptr<PendingWatch> Start(const ServerSocket& listener,
                                               std::function<void()> arrived);
    // Stops the thread and waits for it.
    ~PendingWatch();
    PendingWatch(const PendingWatch&) = delete;
    PendingWatch& operator=(const PendingWatch&) = delete;
    // Calls `arrived` once, as soon as a connection waits (at once when one
    // waits already); a second Arm before that call changes nothing.
    void Arm();

private:
    struct State;
    explicit PendingWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A blocking connection to 127.0.0.1:port; null when refused. For clients
// (the tests, tools) rather than the program.
std::unique_ptr<Socket> ConnectLoopback(uint16_t port);

// The effective user id of this process.
uint32_t ProcessUserId();

}  // namespace platform
