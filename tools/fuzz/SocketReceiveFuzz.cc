// Fuzz target of the remote-control receive path: the input's first two
// bytes (little-endian) cap what one read may take, the rest is what a
// client sends over a loopback connection. Read in steps as the server
// does, the pieces must give back exactly the bytes sent, none longer than
// the cap, and an overflow only when the cap was reached.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net.h"
#include "tools/RemoteRequestWriter.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // One connection for the whole run: a new one per input would use up
    // the ports of the loopback address.
    struct Pair {
        std::unique_ptr<platform::ServerSocket> listener;
        std::unique_ptr<platform::Socket> client;
        std::unique_ptr<platform::Socket> server;
        Pair() {
            const char* error = nullptr;
            listener = platform::ServerSocket::Listen(0, 8, &error);
            Check(listener != nullptr);
            client = platform::ConnectLoopback(listener->Port());
            Check(client != nullptr);
            for (int i = 0; i < 1000 && !server; ++i) {
                server = listener->Accept(&error);
                Check(error == nullptr);
                if (!server) client->WaitReadable(1);
            }
            Check(server != nullptr);
        }
    };
    static Pair pair;
    const size_t cap = 1 + (size_t(data[0]) | size_t(data[1]) << 8);
    const std::string sent(reinterpret_cast<const char*>(data + 2), size - 2);

    // Sent without waiting, as far as the buffers take it, and read in steps
    // as the server reads.
    std::string received;
    size_t offset = 0;
    for (int steps = 0; steps < 100000 && received.size() < sent.size(); ++steps) {
        if (offset < sent.size()) {
            const long n = pair.client->Send(std::string_view(sent).substr(offset));
            if (n > 0) offset += size_t(n);
        }
        const platform::Socket::Received got = pair.server->ReceiveAvailable(cap);
        Check(got.bytes.size() <= cap);
        Check(!got.overflow || got.bytes.size() == cap);
        Check(!got.closed);
        received += got.bytes;
        if (got.bytes.empty()) pair.server->WaitReadable(1);
    }
    Check(received == sent);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::string request =
        RemoteRequestWriter("set_fav").String("Home").Float(7.42f).Float(43.73f).Int(1).Text();
    std::vector<std::string> seeds;
    for (size_t cap : {size_t(65535), size_t(4095), size_t(9)}) {
        seeds.push_back(std::string{char(cap & 0xFF), char(cap >> 8)} + request);
    }
    seeds.push_back(std::string("\xFF\x1F", 2) + std::string(5000, 'x'));
    seeds.push_back(std::string("\0\0", 2));
    return seeds;
}
