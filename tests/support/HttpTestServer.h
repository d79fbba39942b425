// The tests' own HTTP(S) server (tests/support/http_test_server.py) on a
// free loopback port, serving a host folder; ended by its own id with the
// object. MakeTestCertificates makes, with openssl, a certificate authority
// and a server certificate for 127.0.0.1 and localhost signed by it.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/TestPaths.h"

class HttpTestServer {
public:
    // Serves `root` (a host folder); with cert and key over TLS.
    explicit HttpTestServer(const std::string& root, const std::string& cert = {},
                            const std::string& key = {}) {
        const std::string script =
            std::string(SourceDir()) + "/tests/support/http_test_server.py";
        const std::string portFile = root + "/port";
        pid_ = fork();
        if (pid_ == 0) {
            if (cert.empty()) {
                execlp("python3", "python3", script.c_str(), root.c_str(), portFile.c_str(),
                       static_cast<char*>(nullptr));
            } else {
                execlp("python3", "python3", script.c_str(), root.c_str(), portFile.c_str(),
                       cert.c_str(), key.c_str(), static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (port_ == 0 && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(portFile);
            if (!(in >> port_)) {
                port_ = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    ~HttpTestServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // 0 when the server did not come up.
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Writes folder/ca.pem, folder/server.pem and folder/server.key; false when
// openssl failed.
inline bool MakeTestCertificates(const std::string& folder) {
    std::ofstream(folder + "/san.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string commands[] = {
        "openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 2 -subj /CN=TestRoot",
        "openssl req" + ec + " -keyout server.key -out server.csr -subj /CN=localhost",
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out server.pem -days 2 -extfile san.ext",
    };
    for (const std::string& command : commands) {
        const std::string line = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0) return false;
    }
    return true;
}
