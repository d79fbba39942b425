// A gpsd of the test's own for the tests of gpsd's NMEA stream ("GPD1:"): the
// program's path when installed, a free loopback port, and the daemon in the
// foreground on one device, ended (by its own id) with the object.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace gpsd_test {

inline std::string FindGpsd() {
    for (const char* path : {"/usr/sbin/gpsd", "/usr/bin/gpsd", "/usr/local/sbin/gpsd"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return {};
}

// A loopback port that nothing listens on right now.
inline int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return ntohs(a.sin_port);
}

inline bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// gpsd in the foreground on one device, ended (by its own id) with the test.
class GpsdProcess {
public:
    GpsdProcess(const std::string& program, const std::string& device, int port) {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string portText = std::to_string(port);
            // Its complaints about a missing system bus are of no interest.
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, 2);
            execl(program.c_str(), program.c_str(), "-N", "-n", "-b", "-S", portText.c_str(),
                  device.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~GpsdProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Waits (polling, with a deadline) until the daemon listens on the port.
inline bool WaitListening(int port, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Listening(port) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Listening(port);
}

}  // namespace gpsd_test
