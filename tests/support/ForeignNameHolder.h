#pragma once
// Holds an abstract UNIX socket name from a child process running under
// another user id (nobody), as another user's program would hold the
// instance name. Needs root to change the child's user; Held() tells whether
// it worked.

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

class ForeignNameHolder {
public:
    explicit ForeignNameHolder(const std::string& name) {
        if (geteuid() != 0) return;
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here on: the parent has threads.
            close(ready[0]);
            char ok = 0;
            if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
                int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr = {};
                addr.sun_family = AF_UNIX;
                size_t n = name.size() < sizeof addr.sun_path - 1 ? name.size()
                                                                  : sizeof addr.sun_path - 1;
                std::memcpy(addr.sun_path + 1, name.data(), n);
                socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
                if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
                    listen(fd, 4) == 0) {
                    ok = 1;
                }
            }
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            if (ok) pause();
            _exit(0);
        }
        close(ready[1]);
        char ok = 0;
        held_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
    }
    ~ForeignNameHolder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    ForeignNameHolder(const ForeignNameHolder&) = delete;
    ForeignNameHolder& operator=(const ForeignNameHolder&) = delete;

    bool Held() const { return held_; }

private:
    static constexpr uid_t kNobody = 65534;
    pid_t pid_ = -1;
    bool held_ = false;
};
