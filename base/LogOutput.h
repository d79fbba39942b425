// Where a LogChannel's finished lines go. The program itself registers none;
// a test or a debugging build attaches one.
#pragma once

#include <string>

#include "base/CriticalSection.h"

class LogOutput {
public:
    virtual ~LogOutput() = default;
    virtual void Write(const std::string& line) = 0;
    virtual void Flush() = 0;

    // Write unless disabled, inside `lock` when there is one, so that channels
    // written from several threads may share the output.
    void WriteLocked(const std::string& line);
    // Flush inside `lock`; `disabled` is not consulted.
    void FlushLocked();

    bool disabled = false;
    CriticalSection* lock = nullptr;  // not owned; null: no locking
};
