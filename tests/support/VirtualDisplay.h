// An X server of a test's own (Xvfb), on a display nobody else uses: the
// server takes a free one itself and names it on a pipe once it listens.
// Name() is empty where Xvfb is missing or did not start; the server ends
// with the object. Also the person at it: taps given with xdotool.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class VirtualDisplay {
public:
    VirtualDisplay() {
        int named[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(named) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The reading end first: it may be descriptor 3 itself.
        posix_spawn_file_actions_addclose(&actions, named[0]);
        posix_spawn_file_actions_adddup2(&actions, named[1], 3);
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen",
                              "0", "800x600x24", nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv),
                        environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(named[1]);
        // The number and a newline; nothing when the server gives up.
        std::string number;
        pollfd wait{named[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(named[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(named[0]);
        if (c == '\n' && !number.empty()) display_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return display_; }

    // Whether xdotool is there to give input.
    static bool CanGiveInput() { return access("/usr/bin/xdotool", X_OK) == 0; }

    // Runs xdotool on this display with the arguments after it and waits
    // for it to end; true when it ran through. Its commands may name the
    // window with "%1" after a "search" among them.
    bool XdoTool(const std::vector<std::string>& arguments) const {
        if (display_.empty()) return false;
        std::vector<std::string> words = {"/usr/bin/env", "DISPLAY=" + display_,
                                          "/usr/bin/xdotool"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};
