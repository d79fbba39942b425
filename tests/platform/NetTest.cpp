#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net.h"

namespace {

using platform::ServerSocket;
using platform::Socket;

std::unique_ptr<ServerSocket> ListenAnywhere() {
    const char* error = "not called";
    auto server = ServerSocket::Listen(0, 5, &error);
    EXPECT_EQ(error, nullptr);
    return server;
}

// Accepts the connection a client just made: connect returns before the
// server's queue necessarily shows it, so poll with a deadline.
std::unique_ptr<Socket> AcceptWithin(ServerSocket& server, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* error = nullptr;
    for (;;) {
        auto socket = server.Accept(&error);
        if (socket || error != nullptr || std::chrono::steady_clock::now() > deadline)
            return socket;
    }
}

// A listening socket, a client connected to it and the server's side of
// that connection.
struct Connected {
    Connected() : server(ListenAnywhere()) {
        if (!server) return;
        client = platform::ConnectLoopback(server->Port());
        connection = AcceptWithin(*server, 5000);
    }
    bool Ready() const { return server && client && connection; }

    std::unique_ptr<ServerSocket> server;
    std::unique_ptr<Socket> client;
    std::unique_ptr<Socket> connection;
};

// Reads on the server side until `size` bytes arrived or the deadline passed.
Socket::Received ReceiveAtLeast(Socket& socket, size_t size, size_t maxBytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Socket::Received all;
    while (all.bytes.size() < size && std::chrono::steady_clock::now() < deadline) {
        Socket::Received part = socket.ReceiveAvailable(maxBytes - all.bytes.size());
        all.bytes += part.bytes;
        all.overflow = part.overflow;
        if (part.overflow) break;
    }
    return all;
}

TEST(NetTest, AcceptWithNothingPendingAnswersNullWithoutError) {
    auto server = ListenAnywhere();
    ASSERT_NE(server, nullptr);
    EXPECT_NE(server->Port(), 0);
    const char* error = "not called";
    EXPECT_EQ(server->Accept(&error), nullptr);
    EXPECT_EQ(error, nullptr);
}

// Counts the calls of a watch and lets a test wait for the next one.
struct Arrivals {
    void Arrived() {
        std::lock_guard<std::mutex> guard(lock);
        ++count;
        changed.notify_all();
    }
    // Whether `count` calls came within timeoutMs.
    bool Reached(int wanted, int timeoutMs) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [&] { return count >= wanted; });
    }
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
};

// The watch tells of a connection as it arrives, once per Arm, and of one
// that waits already at once; it ends without one.
TEST(NetTest, APendingWatchTellsOfEachArrivalOncePerArm) {
    auto server = ListenAnywhere();
    ASSERT_NE(server, nullptr);
    Arrivals arrivals;
    auto watch = platform::PendingWatch::Start(*server, [&] { arrivals.Arrived(); });
    ASSERT_NE(watch, nullptr);
    // Not armed: nothing is told.
    auto first = platform::ConnectLoopback(server->Port());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(arrivals.Reached(1, 100));
    // Armed while one waits: told at once.
    watch->Arm();
    EXPECT_TRUE(arrivals.Reached(1, 5000));
    ASSERT_NE(AcceptWithin(*server, 5000), nullptr);
    // Armed (twice) with none waiting: told once, when the next one
    // connects. A second Arm while one waits could come after the first
    // was told already, and then rightly tells again: none waits here, so
    // the second Arm always finds the first still pending.
    watch->Arm();
    watch->Arm();
    EXPECT_FALSE(arrivals.Reached(2, 100));
    auto second = platform::ConnectLoopback(server->Port());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(arrivals.Reached(2, 5000));
    EXPECT_FALSE(arrivals.Reached(3, 100));
    ASSERT_NE(AcceptWithin(*server, 5000), nullptr);
    // Armed and waiting on the socket, the watch still ends at once.
    watch->Arm();
    const auto before = std::chrono::steady_clock::now();
    watch.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(arrivals.count, 2);
}

TEST(NetTest, ATakenPortIsRefused) {
    auto first = ListenAnywhere();
    ASSERT_NE(first, nullptr);
    const char* error = nullptr;
    EXPECT_EQ(ServerSocket::Listen(first->Port(), 5, &error), nullptr);
    EXPECT_STREQ(error, "INVALID_SOCKET");
}

TEST(NetTest, EverythingThatArrivedIsReadAtOnceAndAReplyGoesBack) {
    Connected c;
    ASSERT_TRUE(c.Ready());
    auto& client = c.client;
    auto& connection = c.connection;

    // More than one 4096-byte read.
    const std::string sent(5000, 'x');
    ASSERT_EQ(client->Send(sent), 5000);
    const Socket::Received got = ReceiveAtLeast(*connection, sent.size(), 1 << 16);
    EXPECT_EQ(got.bytes, sent);
    EXPECT_FALSE(got.overflow);

    // Nothing more: empty, and the peer is still there.
    const Socket::Received quiet = connection->ReceiveAvailable(1 << 16);
    EXPECT_TRUE(quiet.bytes.empty());
    EXPECT_FALSE(quiet.closed);

    EXPECT_EQ(connection->Send("result:int,0;"), 13);
    ASSERT_TRUE(client->WaitReadable(5000));
    EXPECT_EQ(client->ReceiveAvailable(100).bytes, "result:int,0;");
}

TEST(NetTest, MoreThanTheLimitIsReportedAndLeftUnread) {
    Connected c;
    ASSERT_TRUE(c.Ready());
    auto& client = c.client;
    auto& connection = c.connection;
    ASSERT_EQ(client->Send(std::string(300, 'y')), 300);
    // One small send on the loopback arrives as one piece.
    ASSERT_TRUE(connection->WaitReadable(5000));
    const Socket::Received got = connection->ReceiveAvailable(100);
    EXPECT_TRUE(got.overflow);
    EXPECT_EQ(got.bytes, std::string(100, 'y'));
    EXPECT_EQ(ReceiveAtLeast(*connection, 200, 1000).bytes, std::string(200, 'y'));
}

TEST(NetTest, APeerThatClosedIsNoticedAndSendingToItRaisesNoSignal) {
    Connected c;
    ASSERT_TRUE(c.Ready());
    auto& client = c.client;
    auto& connection = c.connection;
    client.reset();
    ASSERT_TRUE(connection->WaitReadable(5000));
    const Socket::Received got = connection->ReceiveAvailable(1000);
    EXPECT_TRUE(got.bytes.empty());
    EXPECT_TRUE(got.closed);
    // The second send to a reset peer would raise SIGPIPE without protection.
    for (int i = 0; i < 3; ++i) connection->Send("result:int,0;");
    connection->Close();
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_EQ(connection->Send("x"), -1);
    EXPECT_TRUE(connection->ReceiveAvailable(10).closed);
}

// Both ends of a loopback connection belong to this process's user, and
// the kernel says so for each; a closed socket tells nothing.
TEST(NetTest, ThePeersUserIsTheOwnerOfItsSocket) {
    Connected c;
    ASSERT_TRUE(c.Ready());
    uint32_t uid = 12345;
    ASSERT_TRUE(c.connection->PeerUserId(uid));
    EXPECT_EQ(uid, platform::ProcessUserId());
    uid = 12345;
    ASSERT_TRUE(c.client->PeerUserId(uid));
    EXPECT_EQ(uid, platform::ProcessUserId());
    c.connection->Close();
    EXPECT_FALSE(c.connection->PeerUserId(uid));
}

}  // namespace
