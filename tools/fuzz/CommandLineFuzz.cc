// Fuzz target of the program's command line: the input is the arguments,
// separated by zero bytes, as the start-up joins and reads them. The joined
// line fits the 256-byte buffer or is empty, and silent mode is on exactly
// when "silentmode" occurs in it.
// fuzz-max-len: 1024
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Application.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"trovika4"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    arguments.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string line = ProgramCommandLine(int(arguments.size()), argv.data());
    if (line.size() >= 256) std::abort();
    const bool silent = CommandLineAsksSilence(line);
    if (silent != (line.find("silentmode") != std::string::npos)) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {"", "silentmode", std::string("-x\0silentmode\0y", 15), std::string(300, 'a'),
            "SILENTMODE silentmodeX"};
}
