// A recording "xdg-open" in a temporary folder: each run appends its
// arguments, each followed by "|", and a newline to a record file. Put
// Path() first on PATH (ScopedEnv) to catch what the program opens. The
// opener runs in the background, so WaitForLines polls with a deadline.
// Header-only.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class RecordingOpener {
public:
    RecordingOpener() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "recording-opener-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        record_ = dir_ + "/record";
        const std::string script = dir_ + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> '"
                              << record_ << "'\necho >> '" << record_ << "'\n";
        chmod(script.c_str(), 0755);
        const char* old = std::getenv("PATH");
        path_ = dir_ + ":" + (old ? old : "/usr/bin:/bin");
    }
    ~RecordingOpener() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    // PATH with the opener's folder first.
    const char* Path() const { return path_.c_str(); }
    std::string Record() const {
        std::ifstream in(record_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The record once it holds that many lines, or what it holds after ten
    // seconds.
    std::string WaitForLines(size_t lines) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string text = Record();
        while (size_t(std::count(text.begin(), text.end(), '\n')) < lines &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            text = Record();
        }
        return text;
    }

private:
    std::string dir_, record_, path_;
};
