// A command line run as a user runs it from a shell, for the tests of the
// commands: what it printed, what it said on standard error and how it
// ended. Header-only.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct Outcome {
    int status = -1;  // the exit status; -1 when it did not exit by itself
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the shell's command line with standard error kept in `errFile`.
inline Outcome Shell(const std::string& line, const std::filesystem::path& errFile) {
    const std::string command = line + " 2>'" + errFile.string() + "'";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}
